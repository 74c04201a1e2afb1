#include "apps/lecture/Translations.h"

#include <QCoreApplication>
#include <QLocale>
#include <QTranslator>

#include "apps/lecture/ComponentLibraries.h"

namespace lecture {

QString InstallTranslations() {
  auto* translator = new QTranslator(QCoreApplication::instance());
  for (const std::string& folder : ComponentFolders()) {
    const QString where = QString::fromStdString(folder) + "/translations";
    // Tries lecture_en_US.qm, lecture_en.qm and so on for each of the locale's languages; the C
    // locale names none.
    if (translator->load(QLocale(), "lecture", "_", where) && QCoreApplication::installTranslator(translator))
      return translator->filePath();
  }
  delete translator;
  return {};
}

}  // namespace lecture
