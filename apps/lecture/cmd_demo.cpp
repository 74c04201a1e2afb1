// lecture demo: the whole system on one machine. It makes sample content once (a recorded lesson
// and a broadcast lesson with its video), serves it on 127.0.0.1 and opens the matching viewer in
// the same process; the live mode also plays the teacher, writing the screen channel as it goes.
// Nothing leaves the loopback interface.
#include <QElapsedTimer>
#include <QSocketNotifier>
#include <QTemporaryDir>
#include <QTimer>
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
#include "common/platform/EventWait.h"
#include "common/platform/QtScheduler.h"
#include "common/platform/StaticHttpServer.h"
#include "live/cast/SessionRecorder.h"
#include "live/cast/media/MediaCaster.h"

namespace lecture {
namespace {

namespace fs = std::filesystem;

struct RDemoArgs {
  std::string Mode = "recorded";
  double Seconds = -1;
  std::string Screenshot;
  std::string Script;
  bool Recording = false;
};

RDemoArgs Parse(const std::vector<std::string>& args) {
  RDemoArgs a;
  bool modeGiven = false;
  TOptionReader reader;
  AddRunOptions(reader, a.Seconds, a.Screenshot, a.Script);
  reader.Flag("--recording", a.Recording);
  reader.Words([&](const std::string& word) {
    if (modeGiven) throw EUsage("unexpected argument " + word);
    if (word != "recorded" && word != "live" && word != "ondemand")
      throw EUsage("no demonstration called \"" + word + "\" (recorded, live or ondemand)");
    a.Mode = word;
    modeGiven = true;
  });
  reader.Read(args);
  CheckRunOptions(a.Seconds, a.Screenshot, a.Script);
  if (a.Recording && a.Mode != "ondemand") throw EUsage("--recording is for demo ondemand");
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
  bool interrupted = false;
  // A stop that comes while the viewer is still being made, before its event loop runs, is asked
  // again until a loop takes it.
  QTimer quitting;
  QObject::connect(&quitting, &QTimer::timeout, [&] { program.App().quit(); });
  QObject::connect(&notifier, &QSocketNotifier::activated, [&] {
    stop.Take();
    interrupted = true;
    program.App().quit();
    quitting.start(100);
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
  // What the last live demonstration recorded.
  const fs::path recording = DemoRecordingFolder();
  if (a.Mode == "ondemand" && a.Recording) {
    watch.Media = (recording / "video.ts").string();
    watch.Index = (recording / tovik::TSessionRecorder::XmlIndexName).string();
    if (!fs::exists(watch.Media) || !fs::exists(watch.Index))
      throw std::runtime_error("no recording of a live demonstration in " + recording.string() +
                               " (lecture demo live makes one)");
    std::fprintf(stderr,
                 "lecture demo: showing the recording of the last live demonstration: video %s, index %s\n",
                 watch.Media.c_str(), watch.Index.c_str());
    return RunWatch(program, watch, "demo");
  }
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
    // The lesson is kept for demo ondemand --recording; the last live run's replaces the one before.
    std::error_code ec;
    fs::remove_all(recording, ec);
    TDemoBroadcast broadcast(scheduler, liveFolder.path().toStdString(), 1, recording);
    TStaticHttpServer liveServer(liveFolder.path().toStdString());
    std::optional<std::string> failure;
    broadcast.OnFailed([&](const std::string& error) {
      failure = error;
      program.App().quit();
    });
    // The teacher: lecture cast's own video and sound, from a test camera (moving bars with the
    // time written on them) and a test tone, as live HLS beside the screen channel.
    tovik::RMediaOptions camera;
    camera.VideoSource = "videotestsrc is-live=true pattern=smpte horizontal-speed=2";
    if (tovik::TMediaCaster::Installed("timeoverlay"))
      camera.VideoSource += " ! timeoverlay font-desc=\"Sans 36\" halignment=center valignment=center";
    camera.AudioSource = "audiotestsrc is-live=true wave=sine freq=440 volume=0.2";
    camera.Width = 640;
    camera.Height = 360;
    camera.SegmentSeconds = 1;
    camera.HlsDir = liveFolder.path().toStdString();
    camera.RecordFile = (recording / "video.ts").string();
    tovik::TMediaCaster media(camera, [&] { return broadcast.Elapsed(); });
    broadcast.SetRecordOrigin([&] { return media.RecordOrigin(); });
    media.OnFailed([&](const std::string& error) {
      failure = "the video stopped: " + error;
      program.App().quit();
    });
    media.OnRecordFailed([&](const std::string& error) {
      std::fprintf(stderr, "lecture demo: %s; the broadcast goes on\n", error.c_str());
    });
    const std::string video = liveServer.Url() + tovik::kHlsPlaylist;
    broadcast.Start(video, liveServer.Url());
    media.Start();
    // A viewer opens the playlist once it names a segment.
    const fs::path playlist = liveFolder.path().toStdString() + "/" + tovik::kHlsPlaylist;
    RunEventsUntil([&] { return failure || interrupted || fs::exists(playlist); }, 60000);
    if (failure) throw std::runtime_error(*failure);
    if (interrupted) {
      // Ctrl+C before the viewer opened ends the run as cleanly as after.
      broadcast.Stop();
      media.Stop();
      return 0;
    }
    watch.Config = liveServer.Url() + TDemoBroadcast::ConfigName;
    std::fprintf(stderr,
                 "lecture demo: showing a live broadcast of the lesson \"Lenses\" in the TovikProj viewer: "
                 "configuration %s, video %s, screen %sscreen.xml (written in %s); recording into %s\n",
                 watch.Config.c_str(), video.c_str(), liveServer.Url().c_str(),
                 liveFolder.path().toStdString().c_str(), recording.c_str());
    int status = RunWatch(program, watch, "demo");
    broadcast.Stop();
    media.Stop();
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
    {"demo", "[recorded|live|ondemand [--recording]] [--seconds S [--screenshot FILE.png]] [--script FILE]",
     "show the viewers at work on sample content served on this machine: a recorded lesson (default), a "
     "live broadcast or a lesson on demand",
     Demo,
     "recorded   the courseware \"Light and Refraction\" in the KalvoraPlayer viewer\n"
     "live       the lesson \"Lenses\" broadcast over the HTTP screen channel, in the TovikProj viewer,\n"
     "           with lecture cast's video and sound from a test camera and tone; the lesson is recorded\n"
     "ondemand   the same lesson on demand: its slides follow the video; --recording shows what the last\n"
     "           demo live recorded instead\n"
     "--seconds  end S seconds (0 to 86400) after the viewer opens; --screenshot saves the window just "
     "before\n"
     "--script   run a host script (see lecture help script) once the viewer plays; the run\n"
     "           ends after it\n"
     "The content is made once, with ffmpeg, into $XDG_CACHE_HOME/lecture/demo (~/.cache/lecture/demo), and\n"
     "served on 127.0.0.1 only; the addresses are printed on standard error. Exits 1 when the content\n"
     "cannot be made (ffmpeg missing) or the viewer cannot start."});

}  // namespace
}  // namespace lecture
