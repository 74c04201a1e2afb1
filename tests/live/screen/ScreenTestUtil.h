#pragma once
// What the screen channel tests share: an application object for posted events and a window that
// counts the redraws posted to it.
#include <QCoreApplication>
#include <QEvent>
#include <QObject>
#include <string>

#include "live/screen/Picture.h"
#include "live/screen/global.h"

namespace tovik::test {

inline void EnsureCoreApp() {
  static int argc = 1;
  static char arg0[] = "test";
  static char* argv[] = {arg0, nullptr};
  if (!QCoreApplication::instance()) new QCoreApplication(argc, argv);
}

struct TPostCounter : QObject {
  int Posted = 0;
  bool event(QEvent* e) override {
    if (e->type() == WM_SHOWRESOURCE) ++Posted;
    return QObject::event(e);
  }
  // Delivers what was posted so far and tells how many redraws that was.
  int Take() {
    QCoreApplication::processEvents();
    int n = Posted;
    Posted = 0;
    return n;
  }
};

inline std::string AsString(const std::vector<std::uint8_t>& bytes) {
  return std::string(bytes.begin(), bytes.end());
}

inline QImage Shown() {
  std::lock_guard lock(PictureLock);
  return ScreenPicture;
}

}  // namespace tovik::test
