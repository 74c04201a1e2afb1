#pragma once
// For test programs that drive real Qt widgets, pages and media: one QApplication for the whole
// program, and waiting on the event loop for a condition with a generous deadline (never a fixed
// sleep: a loaded machine only makes the wait longer).
//
// Include in exactly one .cpp of the program: LECTURE_QT_TEST_APPLICATION();
#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>
#include <cstdlib>
#include <functional>
#include <string>

#include "common/platform/EventWait.h"

namespace lecture {

class TQtTestEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    // Web views share their GL context with the application's; it must be asked for first.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    FApp = new QApplication(FArgc, FArgv);
  }
  void TearDown() override {
    delete FApp;
    FApp = nullptr;
  }

 private:
  int FArgc = 1;
  char FName[8] = "test";
  char* FArgv[2] = {FName, nullptr};
  QApplication* FApp = nullptr;
};

#define LECTURE_QT_TEST_APPLICATION()                                              \
  [[maybe_unused]] static ::testing::Environment* const LectureQtTestEnvironment = \
      ::testing::AddGlobalTestEnvironment(new ::lecture::TQtTestEnvironment)

// Runs the event loop until Done() holds or DeadlineMs has passed; returns Done().
inline bool WaitFor(const std::function<bool()>& Done, int DeadlineMs = 60000) {
  return RunEventsUntil(Done, DeadlineMs);
}

// Where the build put the generated test media and pages.
inline std::string TestMediaPath(const std::string& Name) {
  const char* dir = std::getenv("LECTURE_BINARY_DIR");
  return std::string(dir ? dir : ".") + "/test-media/" + Name;
}

}  // namespace lecture
