#pragma once
// The interface's language: the controls' captions are written in Chinese, and a translation for
// the user's locale (lecture_<language>.qm) replaces them where one ships. The program's own
// command-line output is not translated.
#include <QString>

namespace lecture {

// Installs the translation for the locale's languages, looked for in the folder "translations"
// beside the control libraries (see ComponentFolders). Returns the file loaded, empty when the
// captions stay as written (a Chinese or unset locale, or no translation for the language).
QString InstallTranslations();

}  // namespace lecture
