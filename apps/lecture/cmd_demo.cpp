// lecture demo: the whole system on one machine. It makes sample content once (a recorded lesson
// and a broadcast lesson with its video), serves it on 127.0.0.1 and opens the matching viewer in
// the same process; the live mode also plays the teacher, writing the screen channel as it goes.
// Nothing leaves the loopback interface.
#include <QElapsedTimer>
#include <QSocketNotifier>
#include <QTemporaryDir>
#include <cstdio>
#include <filesystem>
#include <optional>

#include "apps/lecture/Command.h"
#include "apps/lecture/OptionReader.h"
#include "apps/lecture/PlayProgram.h"
#include "apps/lecture/ReadyProgram.h"
#include "apps/lecture/StopSignals.h"
#include "apps/lecture/WatchProgram.h"
#include "apps/lecture/demo/DemoBroadcast.h"
#include "apps/lecture/demo/DemoCache.h"
#include "apps/lecture/demo/DemoContent.h"
#include "common/platform/QtScheduler.h"
#include "common/platform/StaticHttpServer.h"

namespace lecture {
namespace {

namespace fs = std::filesystem;

struct RDemoArgs {
  std::string Mode = "recorded";
  double Seconds = -1;
  std::string Screenshot;
  std::string Script;
};

RDemoArgs Parse(const std::vector<std::string>& args) {
  RDemoArgs a;
  bool modeGiven = false;
  TOptionReader reader;
  AddRunOptions(reader, a.Seconds, a.Screenshot, a.Script);
  reader.Words([&](const std::string& word) {
    if (modeGiven) throw EUsage("unexpected argument " + word);
    if (word != "recorded" && word != "live" && word != "ondemand")
      throw EUsage("no demonstration called \"" + word + "\" (recorded, live or ondemand)");
    a.Mode = word;
    modeGiven = true;
  });
  reader.Read(args);
  CheckRunOptions(a.Seconds, a.Screenshot, a.Script);
  return a;
}

// The content of this program's version, made now when the cache does not hold it yet; a stop
// signal ends the making.
fs::path PrepareContent(TStopSignals& stop) {
  TDemoCache cache(DemoCacheRoot());
  const std::string version = DemoContentVersion();
  QElapsedTimer clock;
  clock.start();
  return cache.Prepare(version, [&](const fs::path& folder) {
    FindFfmpeg();  // before saying that it makes anything
    std::fprintf(stderr,
                 "lecture demo: making the sample content in %s (once: ffmpeg encodes a two-minute video)\n",
                 (cache.Root() / version).c_str());
    try {
      MakeDemoContent(folder, {}, [&] { return stop.Take() != 0; });
    } catch (const EDemoTool&) {
      // ffmpeg ended by the same Ctrl+C is a stop, not a failure of ffmpeg.
      if (stop.Take() != 0) throw EDemoStopped("stopped while the content was being made");
      throw;
    }
    std::fprintf(stderr, "lecture demo: made in %.0f s\n", clock.elapsed() / 1000.0);
  });
}

int Demo(const std::vector<std::string>& args) {
  RDemoArgs a = Parse(args);
  // Before Qt starts any thread, so that Ctrl+C ends the run through the event loop and the live
  // channel's folder is removed.
  TStopSignals stop;
  TQtProgram program;
  QSocketNotifier notifier(stop.Fd(), QSocketNotifier::Read);
  QObject::connect(&notifier, &QSocketNotifier::activated, [&] {
    stop.Take();
    program.App().quit();
  });

  const fs::path content = PrepareContent(stop);
  TStaticHttpServer server(content);
  const std::string url = server.Url();
  std::fprintf(stderr, "lecture demo: serving %s at %s (this machine only)\n", content.c_str(), url.c_str());

  RWatchOptions watch;
  watch.Seconds = a.Seconds;
  watch.Screenshot = a.Screenshot;
  watch.Script = a.Script;
  // The slides fill the screen area whatever its size.
  watch.Stretch = true;
  if (a.Mode == "ondemand") {
    watch.Media = url + RDemoFiles::Video;
    watch.Index = url + RDemoFiles::OnDemandIndex;
    std::fprintf(
        stderr,
        "lecture demo: showing the lesson \"Lenses\" on demand in the TovikProj viewer: video %s, index %s\n",
        watch.Media.c_str(), watch.Index.c_str());
    return RunWatch(program, watch, "demo");
  }
  if (a.Mode == "live") {
    // The live channel belongs to this run: written into a folder of its own, served beside the
    // content, removed at the end.
    QTemporaryDir liveFolder(QDir::tempPath() + "/lecture-demo-live-XXXXXX");
    if (!liveFolder.isValid())
      throw std::runtime_error("cannot make a folder for the live channel: " +
                               liveFolder.errorString().toStdString());
    TQtScheduler scheduler;
    TDemoBroadcast broadcast(scheduler, liveFolder.path().toStdString());
    TStaticHttpServer liveServer(liveFolder.path().toStdString());
    std::optional<std::string> failure;
    broadcast.OnFailed([&](const std::string& error) {
      failure = error;
      program.App().quit();
    });
    broadcast.Start(url + RDemoFiles::Video, liveServer.Url());
    watch.Config = liveServer.Url() + TDemoBroadcast::ConfigName;
    std::fprintf(stderr,
                 "lecture demo: showing a live broadcast of the lesson \"Lenses\" in the TovikProj viewer: "
                 "configuration %s, video %s, screen %sscreen.xml (written in %s)\n",
                 watch.Config.c_str(), (url + RDemoFiles::Video).c_str(), liveServer.Url().c_str(),
                 liveFolder.path().toStdString().c_str());
    int status = RunWatch(program, watch, "demo");
    broadcast.Stop();
    if (failure) {
      std::fprintf(stderr, "lecture demo: the live screen stopped: %s\n", failure->c_str());
      return 1;
    }
    return status;
  }
  RPlayOptions play;
  play.In = url + RDemoFiles::Courseware;
  play.Seconds = a.Seconds;
  play.Screenshot = a.Screenshot;
  play.Script = a.Script;
  // A demonstration shows the lesson from its beginning every time, and keeps no place.
  play.FromStart = true;
  play.KeepPlace = false;
  std::fprintf(
      stderr,
      "lecture demo: showing the recorded lesson \"Light and Refraction\" in the KalvoraPlayer viewer: "
      "courseware %s, its pages and video beside it\n",
      play.In.c_str());
  return RunPlay(program, play, play.In, "demo");
}

TRegisterCommand reg(
    {"demo", "[recorded|live|ondemand] [--seconds S [--screenshot FILE.png]] [--script FILE]",
     "show the viewers at work on sample content served on this machine: a recorded lesson (default), a "
     "live broadcast or a lesson on demand",
     Demo,
     "recorded   the courseware \"Light and Refraction\" in the KalvoraPlayer viewer\n"
     "live       the lesson \"Lenses\" broadcast over the HTTP screen channel, in the TovikProj viewer\n"
     "ondemand   the same lesson on demand: its slides follow the video\n"
     "--seconds  end S seconds (0 to 86400) after the viewer opens; --screenshot saves the window just "
     "before\n"
     "--script   run a host script (see lecture help host; also key NAME) once the viewer plays; the run\n"
     "           ends after it\n"
     "The content is made once, with ffmpeg, into $XDG_CACHE_HOME/lecture/demo (~/.cache/lecture/demo), and\n"
     "served on 127.0.0.1 only; the addresses are printed on standard error. Exits 1 when the content\n"
     "cannot be made (ffmpeg missing) or the viewer cannot start."});

}  // namespace
}  // namespace lecture
