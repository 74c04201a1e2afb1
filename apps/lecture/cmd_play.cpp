// lecture play: the recorded player as a ready program. It loads the KalvoraPlayer control library,
// shows the control in a window titled with the courseware's name with a transport bar under it,
// opens the courseware (a file, an XML document packed on the fly, or an http:// address) and
// plays it from where the viewer stopped last time; closing the window ends it and keeps that
// place. With --seconds it runs that long, saves a screenshot when asked, and exits; with --script
// it runs a host script against the control and exits after its last line.
#include <cstdio>
#include <filesystem>
#include <optional>

#include "apps/lecture/Command.h"
#include "apps/lecture/CoursewareInput.h"
#include "apps/lecture/OptionReader.h"
#include "apps/lecture/PlayProgram.h"
#include "apps/lecture/ReadyProgram.h"
#include "apps/lecture/viewer/ViewerKeys.h"

namespace lecture {
namespace {

RPlayOptions Parse(const std::vector<std::string>& args) {
  RPlayOptions o;
  TOptionReader reader;
  reader.Text("--live", o.Live)
      .Text("--media", o.Media)
      .Whole("--show-mode", o.ShowMode, 0, 2147483647)
      .Flag("--from-start", o.FromStart)
      .Word(o.In);
  AddRunOptions(reader, o.Seconds, o.Screenshot, o.Script);
  reader.Read(args);
  if (o.In.empty()) throw EUsage("no courseware");
  const bool http = IsHttpAddress(o.In);
  if (!o.Live.empty() && !http) throw EUsage("--live needs an http:// courseware address");
  if (!o.Media.empty() && (!http || !o.Live.empty()))
    throw EUsage("--media is for an http:// courseware on demand");
  CheckRunOptions(o.Seconds, o.Screenshot, o.Script);
  return o;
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
    // The pages and media of a courseware lie beside it: a name relative to the current folder
    // must lead there too.
    local = std::filesystem::absolute(o.In).string();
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
  return RunPlay(program, o, local, "play");
}

static TRegisterCommand reg(
    {"play",
     "IN [--media ROOT | --live MEDIA] [--show-mode N] [--from-start] "
     "[--seconds S [--screenshot FILE.png]] [--script FILE]",
     "watch a recorded lecture (courseware file, XML document or http:// address) in the "
     "KalvoraPlayer player",
     Play,
     std::string(
         "--media       where the media of an http:// courseware on demand lie (beside it by default)\n"
         "--live        the live video's address: IN is then a live courseware\n"
         "--show-mode   the control's ShowMode: 1 shows the lecture full screen at every Play\n"
         "--from-start  start at the beginning; otherwise a recorded lecture starts where it was\n"
         "              closed last time (unless that was in its last 5 % or 10 s), a place kept\n"
         "              in the courseware's user-data file\n"
         "--seconds     end after S seconds (0 to 86400); --screenshot saves the window just before\n"
         "--script      run a host script (see lecture help script) against the\n"
         "              control once it plays, then end: exit 1 when a line failed\n\n") +
         TViewerKeys::Help});

}  // namespace
}  // namespace lecture
