#include "apps/lecture/PlayProgram.h"

#include <QCoreApplication>
#include <algorithm>
#include <cstdio>
#include <memory>

#include "apps/lecture/CoursewareInput.h"
#include "apps/lecture/HostScript.h"
#include "apps/lecture/ViewerWindow.h"
#include "common/com/ComError.h"
#include "recorded/model/KelUtils.h"
#include "recorded/userdata/UserData.h"

namespace lecture {

namespace {

// The courseware's name as a person reads it: the file's name, or the last piece of the address.
std::string CoursewareName(const std::string& in) {
  std::string name = in.substr(0, in.find_first_of("?#"));
  while (!name.empty() && name.back() == '/') name.pop_back();
  const auto slash = name.find_last_of('/');
  name = slash == std::string::npos ? name : name.substr(slash + 1);
  return name.empty() ? in : name;
}

// Opens the courseware the options name in the control.
void Open(IDispatch* player, const RPlayOptions& o, const std::string& local) {
  if (!o.Live.empty()) {
    CallMethod(player, u"SetLiveCourseware", {TVariant::FromUtf8(o.In), TVariant::FromUtf8(o.Live)});
  } else if (IsHttpAddress(o.In)) {
    // Without a media root the media lie beside the courseware.
    const std::string media = o.Media.empty() ? kalvora::UrlFolder(o.In) : o.Media;
    CallMethod(player, u"SetHttpCourseware", {TVariant::FromUtf8(o.In), TVariant::FromUtf8(media)});
  } else {
    PutProperty(player, u"CourseWare", TVariant::FromUtf8(local));
  }
}

// Starts where the viewer stopped last time, unless that was near the end.
void Resume(TViewerActions& actions) {
  IViewerControl* viewer = actions.Viewer();
  std::int32_t stored = 0;
  if (!viewer || viewer->GetResumePosition(&stored) != S_OK) return;
  const RViewerStatus status = actions.Status();
  const std::uint32_t start = kalvora::ResumeStart(static_cast<std::uint32_t>(std::max(stored, 0)),
                                                   static_cast<std::uint32_t>(std::max(status.Length, 0)));
  if (start > 0) actions.SeekTo(static_cast<std::int32_t>(start));
}

// Keeps the place to come back to; a place that cannot be kept is said, the run stands.
void KeepPlace(TViewerActions& actions, const char* command) {
  IViewerControl* viewer = actions.Viewer();
  RExcepInfo error;
  if (viewer && Failed(viewer->StoreResumePosition(&error)))
    std::fprintf(stderr, "lecture %s: the place to come back to was not kept: %s\n", command,
                 ToUtf8(error.Description).c_str());
}

}  // namespace

int RunPlay(TQtProgram& program, const RPlayOptions& o, const std::string& local,
            const std::string& command) {
  const char* name = command.c_str();
  // Read before anything shows: a script that cannot be had ends the run at once.
  std::unique_ptr<TInputFile> script;
  if (!o.Script.empty()) script = std::make_unique<TInputFile>(o.Script, kMaxScriptBytes);
  int status = 0;
  {
    TComPtr<IDispatch> player;
    try {
      player = CreateFromLibrary("KalvoraPlayer", "KalvoraPlayerForm");
      if (o.ShowMode != 0)
        PutProperty(player.Get(), u"ShowMode", TVariant(static_cast<std::int32_t>(o.ShowMode)));
    } catch (const EComError& e) {
      std::fprintf(stderr, "lecture %s: %s\n", name, e.what());
      return 1;
    }
    const std::string title = CoursewareName(o.In);
    TControlWindow window(QString::fromStdString(title));
    window.Embed(player.Get());
    TViewerWindow viewer(window, player.Get(), true, command);
    window.show();
    // Armed before the opening, which may wait on the network with the window alive.
    TTimedRun run(program.App(), window, o.Seconds, o.Screenshot, command);
    bool opened = false;
    try {
      viewer.SetBusy(QCoreApplication::translate("lecture", "Opening %1 ...")
                         .arg(QString::fromStdString(title))
                         .toStdString());
      Open(player.Get(), o, local);
      opened = true;
      viewer.SetBusy("");
      CallMethod(player.Get(), u"Play");
      if (!o.FromStart) Resume(viewer.Actions());
    } catch (const EComError& e) {
      viewer.SetBusy("");
      std::fprintf(stderr, "lecture %s: cannot play %s: %s\n", name, o.In.c_str(), e.what());
      status = 1;
    }
    if (status == 0 && !RunStartedProgram(run, script.get(), player.Get(), window, command)) status = 1;
    if (opened && o.KeepPlace) KeepPlace(viewer.Actions(), name);
    try {
      CallMethod(player.Get(), u"Close");
    } catch (const EComError&) {
      // Closing is only tidying up; the run's answer stands.
    }
    // The player goes before the window that holds its form.
    window.Release();
    player = nullptr;
  }
  return status;
}

}  // namespace lecture
