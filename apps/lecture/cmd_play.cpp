// lecture play: the recorded player as a ready program. It loads the KalvoraPlayer control library,
// shows the control in a window titled with the courseware's name, opens the courseware (a file, an
// XML document packed on the fly, or an http:// address) and plays it; closing the window ends it.
// With --seconds it runs that long, saves a screenshot when asked, and exits.
#include <cstdio>
#include <filesystem>
#include <memory>
#include <optional>

#include "apps/lecture/Command.h"
#include "apps/lecture/CoursewareInput.h"
#include "apps/lecture/ReadyProgram.h"
#include "common/com/ComError.h"
#include "recorded/model/KelUtils.h"

namespace lecture {
namespace {

struct RPlayOptions {
  std::string In;
  std::string Live;   // the live media address: a live courseware
  std::string Media;  // the media root of an on-demand courseware
  std::string Screenshot;
  int ShowMode = 0;
  double Seconds = -1;
};

bool IsHttpAddress(const std::string& s) {
  return s.rfind("http://", 0) == 0 || s.rfind("https://", 0) == 0;
}

RPlayOptions Parse(const std::vector<std::string>& args) {
  RPlayOptions o;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    auto value = [&]() -> const std::string& {
      if (i + 1 >= args.size()) throw EUsage(a + " needs a value");
      return args[++i];
    };
    if (a == "--live")
      o.Live = value();
    else if (a == "--media")
      o.Media = value();
    else if (a == "--show-mode")
      o.ShowMode = ParseInt(a, value(), 0, 2147483647);
    else if (a == "--seconds")
      o.Seconds = ParseSeconds(a, value());
    else if (a == "--screenshot")
      o.Screenshot = value();
    else if (!a.empty() && a[0] == '-')
      throw EUsage("unknown option " + a);
    else if (o.In.empty())
      o.In = a;
    else
      throw EUsage("more than one courseware");
  }
  if (o.In.empty()) throw EUsage("no courseware");
  const bool http = IsHttpAddress(o.In);
  if (!o.Live.empty() && !http) throw EUsage("--live needs an http:// courseware address");
  if (!o.Media.empty() && (!http || !o.Live.empty()))
    throw EUsage("--media is for an http:// courseware on demand");
  if (!o.Screenshot.empty() && o.Seconds < 0) throw EUsage("--screenshot needs --seconds");
  return o;
}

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

int Play(const std::vector<std::string>& args) {
  RPlayOptions o = Parse(args);
  std::string local = o.In;
  std::optional<TPackedDocument> packed;
  if (!IsHttpAddress(o.In)) {
    if (!std::filesystem::is_regular_file(o.In)) {
      std::fprintf(stderr, "lecture play: %s: no such courseware file\n", o.In.c_str());
      return 1;
    }
    // The container of a document lies beside it, where the document's resource names lead; a
    // folder that cannot take it leaves those resources unfound, which is said.
    const auto folder = std::filesystem::absolute(o.In).parent_path();
    try {
      packed.emplace(local, folder);
    } catch (const std::exception&) {
      std::fprintf(stderr,
                   "lecture play: %s cannot take a packed copy; its pages and media will not be found\n",
                   folder.c_str());
      packed.emplace(local);
    }
  }

  TQtProgram program;
  int status = 0;
  {
    TComPtr<IDispatch> player;
    try {
      player = CreateFromLibrary("KalvoraPlayer", "KalvoraPlayerForm");
      if (o.ShowMode != 0)
        PutProperty(player.Get(), u"ShowMode", TVariant(static_cast<std::int32_t>(o.ShowMode)));
    } catch (const EComError& e) {
      std::fprintf(stderr, "lecture play: %s\n", e.what());
      return 1;
    }
    TControlWindow window(QString::fromStdString(CoursewareName(o.In)));
    window.Embed(player.Get());
    window.show();
    // Armed before the opening, which may wait on the network with the window alive.
    TTimedRun run(program.App(), window, o.Seconds, o.Screenshot, "play");
    try {
      Open(player.Get(), o, local);
      CallMethod(player.Get(), u"Play");
    } catch (const EComError& e) {
      std::fprintf(stderr, "lecture play: cannot play %s: %s\n", o.In.c_str(), e.what());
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

static TRegisterCommand reg(
    {"play", "IN [--media ROOT | --live MEDIA] [--show-mode N] [--seconds S [--screenshot FILE.png]]",
     "watch a recorded lecture (courseware file, XML document or http:// address) in the "
     "KalvoraPlayer player",
     Play});

}  // namespace
}  // namespace lecture
