/*
 * Builds the playback view test program with the shared Qt test-application macro.
 */
#include "tests/support/QtTestApp.h"

LECTURE_QT_TEST_APPLICATION();
