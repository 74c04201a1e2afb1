// lecture watch: the broadcast viewer as a ready program. It loads the TovikProj control library,
// makes the control, sets it up from the arguments, shows it and starts the viewing; with --seconds
// it stops after that long (taking a screenshot first when asked) and exits.
#include "apps/lecture/Command.h"
#include "apps/lecture/ReadyProgram.h"
#include "apps/lecture/WatchProgram.h"

namespace lecture {
namespace {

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
      o.Mode = ParseInt(a, value(), -2147483647 - 1, 2147483647);
    else if (a == "--skin")
      o.Skin = ParseInt(a, value(), 0, 1);
    else if (a == "--video-align")
      o.VideoAlign = ParseInt(a, value(), 0, 1);
    else if (a == "--stretch")
      o.Stretch = true;
    else if (a == "--screenshot")
      o.Screenshot = value();
    else if (a == "--seconds")
      o.Seconds = ParseSeconds(a, value());
    else
      throw EUsage("unknown argument " + a);
  }
  if (o.Config.empty() == (o.Media.empty() && o.Index.empty()))
    throw EUsage("give either --config for a live broadcast or --media and --index for on demand");
  if (o.Config.empty() && (o.Media.empty() || o.Index.empty()))
    throw EUsage("on demand needs --media and --index");
  if (!o.Screenshot.empty() && o.Seconds < 0) throw EUsage("--screenshot needs --seconds");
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
     "[--video-align 0|1] [--stretch] [--seconds S [--screenshot FILE.png]]",
     "watch a live broadcast or an on-demand lecture in the TovikProj viewer", Watch,
     "--config    the live configuration document: an http:// address or a file\n"
     "--mode      0 video only, 1 screen only, anything else both (the default)\n"
     "--media, --index  the recorded media and its index, for on demand: file paths, file:///\n"
     "            or http:// addresses\n"
     "--seconds   end after S seconds (0 to 86400), whatever the network does;\n"
     "            --screenshot saves the window just before\n"
     "Exits 1 when the viewing cannot start (its configuration cannot be had or used)."});

}  // namespace
}  // namespace lecture
