// lecture timeline: plays a courseware in virtual time with views that only record, and prints
// every view notification. It shows an author when each resource of each stream comes up.
#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "apps/lecture/Command.h"
#include "apps/lecture/CoursewareInput.h"
#include "apps/lecture/OptionReader.h"
#include "apps/lecture/ReadyProgram.h"
#include "common/platform/VirtualScheduler.h"
#include "recorded/playback/KelPlayer.h"
#include "recorded/playback/RecordingViews.h"

namespace lecture {
namespace {

struct RHostCommand {
  std::uint64_t Ms;
  std::string Name;      // play, pause, stop, seek
  std::int32_t Arg = 0;  // seek target
};

// Times on the play clock: whole milliseconds that a player position holds.
std::uint64_t ParseMs(const std::string& text, const char* what) {
  return static_cast<std::uint64_t>(ParseInt(what, text, 0, INT32_MAX));
}

RHostCommand ParseAt(const std::string& text) {
  auto colon = text.find(':');
  if (colon == std::string::npos) throw EUsage("--at wants MS:command, got '" + text + "'");
  RHostCommand c{ParseMs(text.substr(0, colon), "--at time"), text.substr(colon + 1)};
  if (c.Name.rfind("seek=", 0) == 0) {
    c.Arg = static_cast<std::int32_t>(ParseMs(c.Name.substr(5), "seek="));
    c.Name = "seek";
  } else if (c.Name != "play" && c.Name != "pause" && c.Name != "stop") {
    throw EUsage("unknown command '" + c.Name + "' (play, pause, stop, seek=MS)");
  }
  return c;
}

int Run(const std::vector<std::string>& args) {
  std::string in, live;
  std::int64_t until = -1;
  std::vector<RHostCommand> commands;
  TOptionReader()
      .Custom("--until",
              [&](const std::string& v) { until = static_cast<std::int64_t>(ParseMs(v, "--until")); })
      .Custom("--at", [&](const std::string& v) { commands.push_back(ParseAt(v)); })
      .Text("--live", live)
      .Word(in)
      .Read(args);
  if (in.empty()) throw EUsage("no courseware");
  kalvora::RCoursewareSpec spec;
  spec.CoursewareUrl = in;
  if (!live.empty()) {
    if (!IsHttpAddress(in)) throw EUsage("--live needs an http:// courseware address");
    spec.DataTransferType = kalvora::DT_HTTP_LIVE;
    spec.MmsRoot = live;
  } else {
    spec.DataTransferType = IsHttpAddress(in) ? kalvora::DT_HTTP_COD : kalvora::DT_LOCAL;
  }
  std::optional<TPackedDocument> packed;
  if (spec.DataTransferType == kalvora::DT_LOCAL) {
    // Packed beside the document, as lecture play does, so that its videos are found there and
    // the length counts them as the player's does.
    spec.CoursewareUrl = std::filesystem::absolute(spec.CoursewareUrl).string();
    try {
      packed.emplace(spec.CoursewareUrl, std::filesystem::path(CoursewareFolder(spec.CoursewareUrl)));
    } catch (const std::exception&) {
      packed.emplace(spec.CoursewareUrl);
    }
  }
  CountMediaLengths();

  TVirtualScheduler scheduler;
  // A failed live reload is reported and the play goes on, as in the viewer.
  scheduler.SetExceptionHandler([&](const std::string& message) {
    std::fflush(stdout);
    std::fprintf(stderr, "lecture timeline: at %llu ms: %s\n",
                 static_cast<unsigned long long>(scheduler.Elapsed()), message.c_str());
  });
  kalvora::TRecordingViewFactory views([&] { return static_cast<std::int64_t>(scheduler.Elapsed()); },
                                       [](const kalvora::RViewEvent& e) {
                                         std::printf("%lld\t%s\t%s\t%d\t%d\n", static_cast<long long>(e.Ms),
                                                     e.Stream.c_str(), kalvora::PlayStateName(e.State),
                                                     e.Index, e.Offset);
                                       });
  kalvora::TKelPlayer player(spec, views, scheduler);
  player.Initialize();

  std::stable_sort(commands.begin(), commands.end(), [](auto& a, auto& b) { return a.Ms < b.Ms; });
  player.Play();
  for (auto& c : commands) {
    if (until >= 0 && static_cast<std::int64_t>(c.Ms) > until) break;
    scheduler.Advance(c.Ms - scheduler.Elapsed());
    if (c.Name == "play") {
      player.Play();
    } else if (c.Name == "pause") {
      player.Pause();
    } else if (c.Name == "stop") {
      player.Stop();
    } else {
      player.SetPosition(c.Arg);
    }
  }
  if (until >= 0) {
    scheduler.Advance(static_cast<std::uint64_t>(until) - scheduler.Elapsed());
  } else if (spec.DataTransferType == kalvora::DT_HTTP_LIVE) {
    // A live courseware never ends: play its present length and one reload more.
    auto length = static_cast<std::uint64_t>(static_cast<std::uint32_t>(player.GetLength()));
    scheduler.Advance(length + kalvora::kLiveRefreshInterval);
  } else {
    // Until every stream has shown its last resource: then no timer is left armed.
    for (std::int64_t due; (due = scheduler.NextDue()) >= 0;)
      scheduler.Advance(static_cast<std::uint64_t>(due));
  }
  return 0;
}

TRegisterCommand reg({"timeline", "IN [--live MEDIA] [--until MS] [--at \"MS:play|pause|stop|seek=MS\"]...",
                      "play a courseware in virtual time and print each view update", Run,
                      "IN is a container, an XML document or an http:// address (--live MEDIA: a live one,\n"
                      "reloaded every 15 s). Each line is: ms, stream, state, resource index, offset.\n"
                      "Play runs at 0; --at runs a host command at a virtual time. Without --until it runs\n"
                      "until every stream has shown its last resource (a live courseware: its present\n"
                      "length and one reload more)."});

}  // namespace
}  // namespace lecture
