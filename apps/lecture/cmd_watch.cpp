// lecture watch: the broadcast viewer as a ready program. It loads the TovikProj control library,
// makes the control, sets it up from the arguments, shows it and starts the viewing; the viewer's
// keys work in its window. With --seconds it stops after that long (taking a screenshot first when
// asked) and exits; with --script it runs a host script against the control and exits after its
// last line.
#include "apps/lecture/Command.h"
#include "apps/lecture/OptionReader.h"
#include "apps/lecture/ReadyProgram.h"
#include "apps/lecture/WatchProgram.h"
#include "apps/lecture/viewer/ViewerKeys.h"

namespace lecture {
namespace {

RWatchOptions Parse(const std::vector<std::string>& args) {
  RWatchOptions o;
  TOptionReader reader;
  reader.Text("--config", o.Config)
      .Text("--media", o.Media)
      .Text("--index", o.Index)
      .Whole("--mode", o.Mode, -2147483647 - 1, 2147483647)
      .Whole("--skin", o.Skin, 0, 1)
      .Whole("--video-align", o.VideoAlign, 0, 1)
      .Flag("--stretch", o.Stretch)
      .Whole("--rewind", o.RewindMinutes, 0, 120);
  AddRunOptions(reader, o.Seconds, o.Screenshot, o.Script);
  reader.Read(args);
  if (o.Config.empty() == (o.Media.empty() && o.Index.empty()))
    throw EUsage("give either --config for a live broadcast or --media and --index for on demand");
  if (o.Config.empty() && (o.Media.empty() || o.Index.empty()))
    throw EUsage("on demand needs --media and --index");
  CheckRunOptions(o.Seconds, o.Screenshot, o.Script);
  return o;
}

int Watch(const std::vector<std::string>& args) {
  RWatchOptions o = Parse(args);
  TQtProgram program;
  return RunWatch(program, o, "watch");
}

static TRegisterCommand reg(
    {"watch",
     "--config ADDRESS [--mode N] | --media ADDRESS --index ADDRESS  [--skin 0|1] "
     "[--video-align 0|1] [--stretch] [--rewind MINUTES] [--seconds S [--screenshot FILE.png]] [--script "
     "FILE]",
     "watch a live broadcast or an on-demand lecture in the TovikProj viewer", Watch,
     "--config    the live configuration document: an http:// address or a file\n"
     "--mode      0 video only, 1 screen only, anything else both (the default)\n"
     "--rewind    live: keep the screen of the last MINUTES (up to 120) to look back at with the\n"
     "            slider under the video; \"back to live\" or End returns, Backspace goes 10 s back\n"
     "--media, --index  the recorded media and its index, for on demand: file paths, file:///\n"
     "            or http:// addresses\n"
     "--stretch   stretch the teacher's screen over its area; without it a picture is shown at\n"
     "            its own size, or shrunk with its aspect kept when it is larger than the area\n"
     "--seconds   end after S seconds (0 to 86400), whatever the network does;\n"
     "            --screenshot saves the window just before\n"
     "--script    run a host script (see lecture help script) against the control\n"
     "            once the viewing started, then end: exit 1 when a line failed\n"
     "Exits 1 when the viewing cannot start (its configuration cannot be had or used).\n\n" +
         std::string(TViewerKeys::Help) +
         "\nOnly a lecture on demand pauses, jumps, steps through its index and changes speed."});

}  // namespace
}  // namespace lecture
