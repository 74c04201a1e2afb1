#include "apps/lecture/WatchProgram.h"

#include <QCoreApplication>
#include <cstdio>
#include <memory>
#include <optional>

#include "apps/lecture/HostScript.h"
#include "apps/lecture/ModalAnswers.h"
#include "apps/lecture/ViewerWindow.h"
#include "common/com/ComError.h"
#include "common/platform/QtScheduler.h"

namespace lecture {

namespace {
// A live start takes both addresses from the configuration; one whose address says neither where
// they are leaves both empty and the viewer shows nothing.
bool NamesMediaOrScreen(IDispatch* viewer) {
  return !GetProperty(viewer, u"URLMedia").AsUtf8().empty() ||
         !GetProperty(viewer, u"URLKel").AsUtf8().empty();
}
}  // namespace

int RunWatch(TQtProgram& program, const RWatchOptions& o, const std::string& command) {
  const char* name = command.c_str();
  // Read before anything shows: a script that cannot be had ends the run at once.
  std::unique_ptr<TInputFile> script;
  if (!o.Script.empty()) script = std::make_unique<TInputFile>(o.Script, kMaxScriptBytes);
  int status = 0;
  TComPtr<IDispatch> viewer;
  try {
    // The control straight from its library, so that watching needs no registration.
    viewer = CreateFromLibrary("TovikProj", "Tovik");
    PutProperty(viewer.Get(), u"SkinType", TVariant(int32_t(o.Skin)));
    PutProperty(viewer.Get(), u"VideoAlign", TVariant(int32_t(o.VideoAlign)));
    PutProperty(viewer.Get(), u"ScrStretch", TVariant(o.Stretch));
    if (!o.Config.empty()) {
      PutProperty(viewer.Get(), u"BroadCastType", TVariant(int32_t(0)));
      PutProperty(viewer.Get(), u"FLivingBr", TVariant::FromUtf8(o.Config));
      PutProperty(viewer.Get(), u"mode", TVariant(int32_t(o.Mode)));
      if (o.RewindMinutes > 0) {
        RExcepInfo error;
        auto look = TComPtr<IDispatch>(viewer).As<IViewerControl>(IID_IViewerControl);
        if (!look || Failed(look->SetRewindMinutes(o.RewindMinutes, &error)))
          std::fprintf(stderr, "lecture %s: the screen cannot be kept to look back at\n", name);
      }
    } else {
      PutProperty(viewer.Get(), u"BroadCastType", TVariant(int32_t(1)));
      PutProperty(viewer.Get(), u"URLMedia", TVariant::FromUtf8(o.Media));
      PutProperty(viewer.Get(), u"URLKel", TVariant::FromUtf8(o.Index));
    }
  } catch (const EComError& e) {
    std::fprintf(stderr, "lecture %s: %s\n", name, e.what());
    return 1;
  }

  TControlWindow window(QString::fromStdString("lecture " + command));
  window.Embed(viewer.Get());
  std::optional<TViewerWindow> around(std::in_place, window, viewer.Get(), false, command);
  window.show();

  // Armed before the start, which may wait on the network with the window alive.
  TTimedRun run(program.App(), window, o.Seconds, o.Screenshot, command);
  // A scripted run has nobody to read a box the start opens (the configuration cannot be had):
  // it is printed and closed, so that the run ends instead of waiting for a person.
  std::optional<TModalAnswers> unattended;
  if (script) unattended.emplace([] { return std::string(); });
  try {
    around->SetBusy(QCoreApplication::translate("lecture", "Starting").toStdString());
    CallMethod(viewer.Get(), u"Start");
    around->SetBusy("");
    if (!o.Config.empty() && !NamesMediaOrScreen(viewer.Get())) {
      std::fprintf(stderr,
                   "lecture %s: %s names no media and no screen: a live configuration's address must "
                   "end in \"xml\" or contain \".asp\"\n",
                   name, o.Config.c_str());
      status = 1;
    }
  } catch (const EComError& e) {
    around->SetBusy("");
    std::fprintf(stderr, "lecture %s: the viewing could not start: %s\n", name, e.what());
    status = 1;
  }
  unattended.reset();
  if (status == 0) {
    if (!RunStartedProgram(run, script.get(), viewer.Get(), window, command)) status = 1;
    // The script's last line ran or the window was closed: nothing the control still waits on
    // from the network holds the end.
    AbandonFetchesEverywhere();
    try {
      CallMethod(viewer.Get(), u"Stop");
    } catch (const EComError& e) {
      std::fprintf(stderr, "lecture %s: Stop failed: %s\n", name, e.what());
    }
  }
  // The viewer goes before the window that holds its form.
  around.reset();
  window.Release();
  viewer = nullptr;
  return status;
}

}  // namespace lecture
