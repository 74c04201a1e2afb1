#include "apps/lecture/ReadyProgram.h"

#include <QEvent>
#include <QPainter>
#include <QTimer>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>

#include "apps/lecture/Command.h"
#include "apps/lecture/ComponentLibraries.h"
#include "apps/lecture/Translations.h"
#include "common/com/ComCreate.h"
#include "common/com/ComError.h"
#include "common/com/ComServer.h"
#include "common/platform/QtScheduler.h"

namespace lecture {

TQtProgram::TQtProgram() {
  if (!std::getenv("QT_QPA_PLATFORM") && !std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY"))
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
  QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
  static int argc = 1;
  static char name[] = "lecture";
  static char* argv[] = {name, nullptr};
  FApp = std::make_unique<QApplication>(argc, argv);
  InstallTranslations();
}

TComPtr<IDispatch> CreateFromLibrary(const std::string& libraryName, const std::string& className) {
  std::string path = FindComponentLibrary(libraryName);
  if (path.empty())
    throw EComError(
        CO_E_DLLNOTFOUND,
        "lib" + libraryName + ".so not found: build it, or set LECTURE_LIBRARY_PATH to its folder");
  const RComModule& module = LoadComModule(path);
  const TTypeInfo* coclass = module.GetTypeLib ? module.GetTypeLib()->Find(className) : nullptr;
  if (!coclass) throw EComError(CO_E_ERRORINDLL, path + " describes no " + className + " class");
  void* out = nullptr;
  HRESULT hr = module.GetClassObject(coclass->Guid, IID_IClassFactory, &out);
  if (Failed(hr)) throw EComError(hr, "no class factory for " + className);
  auto factory = TComPtr<IClassFactory>::Attach(static_cast<IClassFactory*>(out));
  void* object = nullptr;
  hr = factory->CreateInstance(nullptr, IID_IDispatch, &object);
  if (Failed(hr)) throw EComError(hr, "the " + className + " control could not be created");
  return TComPtr<IDispatch>::Attach(static_cast<IDispatch*>(object));
}

TControlWindow::TControlWindow(const QString& title) : FLayout(new QVBoxLayout(this)) {
  setWindowTitle(title);
  FLayout->setContentsMargins(0, 0, 0, 0);
  FLayout->setSpacing(0);
}

TControlWindow::~TControlWindow() {
  Release();
}

bool TControlWindow::Embed(IDispatch* control) {
  auto widgetControl = TComPtr<IDispatch>(control).As<IWidgetControl>(IID_IWidgetControl);
  if (!widgetControl) return false;
  void* w = nullptr;
  if (Failed(widgetControl->GetWidget(&w)) || !w) return false;
  FForm = static_cast<QWidget*>(w);
  FLayout->insertWidget(0, FForm, 1);
  resize(FForm->size());
  return true;
}

void TControlWindow::AddBar(QWidget* bar) {
  FLayout->addWidget(bar);
  resize(width(), height() + bar->sizeHint().height());
}

void TControlWindow::Release() {
  if (!FForm) return;
  FLayout->removeWidget(FForm);
  FForm->setParent(nullptr);
  FForm = nullptr;
}

QWidget* CoveringWindow(const QWidget& window) {
  // A full-screen window of the program (the lecture full screen, a video full screen) covers the
  // screen, and with it the window. The window manager may hold back the full-screen state while
  // the window already covers the screen, so covering counts as well, and so does a window that
  // says it covers the screen ("coversScreen") while a compositor has yet to confirm it.
  QWidget* covering = nullptr;
  for (QWidget* top : QApplication::topLevelWidgets())
    if (top != &window && top->isVisible() &&
        (top->isFullScreen() || top->property("coversScreen").toBool() ||
         top->frameGeometry().contains(window.frameGeometry())))
      covering = top;
  return covering;
}

QImage GrabWindow(QWidget& window) {
  QWidget* shown = &window;
  if (window.isWindow())
    if (QWidget* covering = CoveringWindow(window)) shown = covering;
  // The video is painted by an ordinary widget, so the window's own picture holds its frame.
  return shown->grab().toImage();
}

bool SaveScreenshot(QWidget& window, const std::string& path) {
  return GrabWindow(window).save(QString::fromStdString(path), "PNG");
}

namespace {
// Tells of the window's close; the window itself closes as ever.
class TCloseWatch : public QObject {
 public:
  explicit TCloseWatch(std::function<void()> Closed) : FClosed(std::move(Closed)) {}
  bool eventFilter(QObject* Watched, QEvent* Event) override {
    if (Event->type() == QEvent::Close && FClosed) FClosed();
    return QObject::eventFilter(Watched, Event);
  }

 private:
  std::function<void()> FClosed;
};
}  // namespace

TTimedRun::TTimedRun(QApplication& app, QWidget& window, double seconds, std::string screenshot,
                     std::string program)
    : FApp(app), FCloseWatch(std::make_unique<TCloseWatch>([this] { End(); })) {
  window.installEventFilter(FCloseWatch.get());
  QObject::connect(&FBoxCloser, &QTimer::timeout, &app, [] {
    if (QWidget* box = QApplication::activeModalWidget()) box->close();
  });
  if (seconds < 0) return;
  FTimer.setSingleShot(true);
  QObject::connect(&FTimer, &QTimer::timeout, &app,
                   [this, &window, screenshot = std::move(screenshot), program = std::move(program)] {
                     if (!screenshot.empty() && !SaveScreenshot(window, screenshot)) {
                       std::fprintf(stderr, "lecture %s: cannot write %s\n", program.c_str(),
                                    screenshot.c_str());
                       FSaved = false;
                     }
                     End();
                   });
  FTimer.start(int(std::lround(seconds * 1000)));
}

void TTimedRun::End() {
  FEnded = true;
  // A wait for the network inside the control ends now, and so does the loop.
  AbandonFetchesEverywhere();
  FBoxCloser.start(20);
  FApp.quit();
}

bool TTimedRun::Exec() {
  if (!FEnded) FApp.exec();
  return FSaved;
}

bool RunWindow(QApplication& app, QWidget& window, double seconds, const std::string& screenshot,
               const std::string& program) {
  return TTimedRun(app, window, seconds, screenshot, program).Exec();
}

}  // namespace lecture
