// lecture watch: the broadcast viewer as a ready program. It loads the TovikProj control library,
// makes the control, sets it up from the arguments, shows it and starts the viewing; with --seconds
// it stops after that long (taking a screenshot first when asked) and exits.
#include <QApplication>
#include <QTimer>
#include <QVBoxLayout>
#include <QWidget>
#include <cstdio>
#include <cstdlib>

#include "apps/lecture/Command.h"
#include "apps/lecture/ComponentLibraries.h"
#include "common/com/ComCreate.h"
#include "common/com/ComError.h"

namespace lecture {
namespace {

struct RWatchOptions {
  std::string Config, Media, Index, Screenshot;
  int Mode = 2;
  int Skin = 0;
  int VideoAlign = 1;
  bool Stretch = false;
  double Seconds = -1;
};

int ToInt(const std::string& option, const std::string& text) {
  try {
    std::size_t used = 0;
    int v = std::stoi(text, &used);
    if (used == text.size()) return v;
  } catch (...) {
  }
  throw EUsage(option + " needs a whole number, not \"" + text + "\"");
}

RWatchOptions Parse(const std::vector<std::string>& args) {
  RWatchOptions o;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    auto value = [&]() -> const std::string& {
      if (i + 1 >= args.size()) throw EUsage(a + " needs a value");
      return args[++i];
    };
    if (a == "--config")
      o.Config = value();
    else if (a == "--media")
      o.Media = value();
    else if (a == "--index")
      o.Index = value();
    else if (a == "--mode")
      o.Mode = ToInt(a, value());
    else if (a == "--skin")
      o.Skin = ToInt(a, value());
    else if (a == "--video-align")
      o.VideoAlign = ToInt(a, value());
    else if (a == "--stretch")
      o.Stretch = true;
    else if (a == "--screenshot")
      o.Screenshot = value();
    else if (a == "--seconds") {
      const std::string& s = value();
      try {
        o.Seconds = std::stod(s);
      } catch (...) {
        throw EUsage("--seconds needs a number, not \"" + s + "\"");
      }
      if (o.Seconds < 0) throw EUsage("--seconds cannot be negative");
    } else
      throw EUsage("unknown argument " + a);
  }
  if (o.Config.empty() == (o.Media.empty() && o.Index.empty()))
    throw EUsage("give either --config for a live broadcast or --media and --index for on demand");
  if (o.Config.empty() && (o.Media.empty() || o.Index.empty()))
    throw EUsage("on demand needs --media and --index");
  if (!o.Screenshot.empty() && o.Seconds < 0) throw EUsage("--screenshot needs --seconds");
  return o;
}

// The control straight from its library, so that watching needs no registration.
TComPtr<IDispatch> MakeViewer() {
  std::string path = FindComponentLibrary("TovikProj");
  if (path.empty()) throw EComError(CO_E_DLLNOTFOUND, "libTovikProj.so not found (set LECTURE_LIBRARY_PATH)");
  const RComModule& module = LoadComModule(path);
  const TTypeInfo* coclass = module.GetTypeLib ? module.GetTypeLib()->Find("Tovik") : nullptr;
  if (!coclass) throw EComError(CO_E_ERRORINDLL, path + " describes no Tovik class");
  void* out = nullptr;
  HRESULT hr = module.GetClassObject(coclass->Guid, IID_IClassFactory, &out);
  if (Failed(hr)) throw EComError(hr, "no class factory for Tovik");
  TComPtr<IClassFactory> factory(static_cast<IClassFactory*>(out));
  factory->Release();
  void* object = nullptr;
  hr = factory->CreateInstance(nullptr, IID_IDispatch, &object);
  if (Failed(hr)) throw EComError(hr, "the viewer could not be created");
  TComPtr<IDispatch> viewer(static_cast<IDispatch*>(object));
  viewer->Release();
  return viewer;
}

int Watch(const std::vector<std::string>& args) {
  RWatchOptions o = Parse(args);
  if (!std::getenv("QT_QPA_PLATFORM") && !std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY"))
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
  // A web view inside a control library needs contexts shared from the start.
  QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
  static int argc = 1;
  static char name[] = "lecture";
  static char* argv[] = {name, nullptr};
  QApplication app(argc, argv);

  int status = 0;
  {
    TComPtr<IDispatch> viewer;
    try {
      viewer = MakeViewer();
      PutProperty(viewer.Get(), u"SkinType", TVariant(int32_t(o.Skin)));
      PutProperty(viewer.Get(), u"VideoAlign", TVariant(int32_t(o.VideoAlign)));
      PutProperty(viewer.Get(), u"ScrStretch", TVariant(o.Stretch));
      if (!o.Config.empty()) {
        PutProperty(viewer.Get(), u"BroadCastType", TVariant(int32_t(0)));
        PutProperty(viewer.Get(), u"FLivingBr", TVariant::FromUtf8(o.Config));
        PutProperty(viewer.Get(), u"mode", TVariant(int32_t(o.Mode)));
      } else {
        PutProperty(viewer.Get(), u"BroadCastType", TVariant(int32_t(1)));
        PutProperty(viewer.Get(), u"URLMedia", TVariant::FromUtf8(o.Media));
        PutProperty(viewer.Get(), u"URLKel", TVariant::FromUtf8(o.Index));
      }
    } catch (const EComError& e) {
      std::fprintf(stderr, "lecture watch: %s\n", e.what());
      return 1;
    }

    QWidget window;
    window.setWindowTitle("lecture watch");
    auto* layout = new QVBoxLayout(&window);
    layout->setContentsMargins(0, 0, 0, 0);
    QWidget* surface = nullptr;
    if (auto control = viewer.As<IWidgetControl>(IID_IWidgetControl)) {
      void* w = nullptr;
      if (Succeeded(control->GetWidget(&w)) && w) {
        surface = static_cast<QWidget*>(w);
        layout->addWidget(surface);
        window.resize(surface->size());
      }
    }
    window.show();

    try {
      CallMethod(viewer.Get(), u"Start");
    } catch (const EComError& e) {
      std::fprintf(stderr, "lecture watch: Start failed: %s\n", e.what());
      status = 1;
    }
    if (status == 0) {
      if (o.Seconds >= 0) {
        QTimer::singleShot(int(o.Seconds * 1000), &app, [&] {
          if (!o.Screenshot.empty() && !window.grab().save(QString::fromStdString(o.Screenshot))) {
            std::fprintf(stderr, "lecture watch: cannot write %s\n", o.Screenshot.c_str());
            status = 1;
          }
          app.quit();
        });
      }
      app.exec();
      try {
        CallMethod(viewer.Get(), u"Stop");
      } catch (const EComError& e) {
        std::fprintf(stderr, "lecture watch: Stop failed: %s\n", e.what());
      }
    }
    // The viewer goes before the window that holds its form.
    if (surface) layout->removeWidget(surface), surface->setParent(nullptr);
    viewer = nullptr;
  }
  return status;
}

static TRegisterCommand reg({"watch",
                             "--config ADDRESS [--mode N] | --media ADDRESS --index ADDRESS  [--skin 0|1] "
                             "[--video-align 0|1] [--stretch] [--seconds S [--screenshot FILE.png]]",
                             "watch a live broadcast or an on-demand lecture in the TovikProj viewer",
                             Watch});

}  // namespace
}  // namespace lecture
