#include "apps/lecture/PlayProgram.h"

#include <cstdio>

#include "common/com/ComError.h"
#include "recorded/model/KelUtils.h"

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

}  // namespace

bool IsHttpAddress(const std::string& s) {
  return s.rfind("http://", 0) == 0 || s.rfind("https://", 0) == 0;
}

int RunPlay(TQtProgram& program, const RPlayOptions& o, const std::string& local,
            const std::string& command) {
  const char* name = command.c_str();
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
    TControlWindow window(QString::fromStdString(CoursewareName(o.In)));
    window.Embed(player.Get());
    window.show();
    // Armed before the opening, which may wait on the network with the window alive.
    TTimedRun run(program.App(), window, o.Seconds, o.Screenshot, command);
    try {
      Open(player.Get(), o, local);
      CallMethod(player.Get(), u"Play");
    } catch (const EComError& e) {
      std::fprintf(stderr, "lecture %s: cannot play %s: %s\n", name, o.In.c_str(), e.what());
      status = 1;
    }
    if (status == 0 && !run.Exec()) status = 1;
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
