// What a broadcast costs the teacher's machine: casting a 1080p screen at 2 frames a second (each
// picture JPEG-encoded, as the desktop is) with a 720p camera at 25 frames a second and its sound,
// as a share of one core, held against the same encoding done by gst-launch-1.0 alone (the floor):
// the same sources, encoders and MPEG-TS muxer to the same multicast group, and the screen's 1080p
// pictures JPEG-encoded at the same pace. The cast's own share adds its screen channel's datagrams,
// the time track and its event loop. Run inside a private network namespace (scripts/bench).
#include <benchmark/benchmark.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <QCoreApplication>
#include <QTimer>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "bench/DesktopPicture.h"
#include "common/platform/MulticastSender.h"
#include "common/platform/QtScheduler.h"
#include "live/cast/JpegEncoder.h"
#include "live/cast/ScreenCaster.h"
#include "live/cast/media/MediaCaster.h"

extern char** environ;

namespace {

constexpr double kSeconds = 10;
const char* const kCamera = "videotestsrc is-live=true pattern=ball";
const char* const kVoice = "audiotestsrc is-live=true wave=sine";

double CpuSeconds(const rusage& r) {
  return static_cast<double>(r.ru_utime.tv_sec + r.ru_stime.tv_sec) +
         static_cast<double>(r.ru_utime.tv_usec + r.ru_stime.tv_usec) / 1e6;
}

QCoreApplication& App() {
  static int argc = 1;
  static char name[] = "bench";
  static char* argv[] = {name, nullptr};
  static QCoreApplication app(argc, argv);
  return app;
}

// The floor: gst-launch-1.0 running the same encoding for kSeconds, its CPU time from the kernel.
// Both report their CPU seconds as their time, and the share of one core as core_share.
void CastFloor(benchmark::State& state) {
  tovik::RMediaOptions options;
  options.VideoSource = kCamera;
  options.AudioSource = kVoice;
  options.Group = "239.255.61.1";
  options.Port = 46610;
  tovik::TMediaCaster caster(options, [] { return 0u; });
  // The floor has no time track: that is the cast's own.
  std::string description = caster.Description();
  const std::string cues = "appsrc name=cues ";
  const auto from = description.find(cues);
  if (from != std::string::npos) description.erase(from, description.find("mux. ", from) + 5 - from);
  description +=
      " videotestsrc is-live=true pattern=smpte ! video/x-raw,width=1920,height=1080,framerate=2/1 ! "
      "jpegenc quality=85 ! fakesink sync=false";
  for (auto _ : state) {
    std::vector<std::string> args = {
        "timeout",        "-k", "5", "-s", "INT", std::to_string(static_cast<int>(kSeconds)),
        "gst-launch-1.0", "-q", "-e"};
    // gst-launch takes the description as separate words.
    std::string word;
    for (char c : description + " ") {
      if (c == ' ') {
        if (!word.empty()) args.push_back(word);
        word.clear();
      } else {
        word += c;
      }
    }
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = -1;
    const auto start = std::chrono::steady_clock::now();
    if (posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) {
      state.SkipWithError("gst-launch-1.0 cannot be started");
      return;
    }
    int status = 0;
    rusage usage{};
    wait4(pid, &status, 0, &usage);
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    // The time reported is the CPU time of the run, so that the table's ratio is the CPU ratio.
    state.SetIterationTime(CpuSeconds(usage));
    state.counters["core_share"] = CpuSeconds(usage) / wall;
  }
}

// The cast: lecture cast's own units in this process, for kSeconds.
void CastMedia(benchmark::State& state) {
  QCoreApplication& app = App();
  for (auto _ : state) {
    lecture::TQtScheduler scheduler;
    lecture::TMulticastSender sender("239.255.61.2", 46612, 1);
    tovik::TDatagramFrameSink sink([&](const std::uint8_t* d, std::size_t n) { sender.Send(d, n); }, 1400);
    tovik::RCastOptions cast;
    cast.Fps = 2;
    // Each picture encoded anew, as a grabbed desktop is.
    const QImage desktop = tovik::bench::Desktop();
    tovik::TScreenCaster caster(
        scheduler, cast, [&] { return tovik::EncodeJpeg(desktop, 85); }, sink);
    tovik::RMediaOptions options;
    options.VideoSource = kCamera;
    options.AudioSource = kVoice;
    options.Group = "239.255.61.1";
    options.Port = 46610;
    const lecture::TTick start = scheduler.Now();
    tovik::TMediaCaster media(options, [&] { return scheduler.Now() - start; });
    rusage before{}, after{};
    getrusage(RUSAGE_SELF, &before);
    const auto wallStart = std::chrono::steady_clock::now();
    media.Start();
    caster.Start();
    QTimer::singleShot(static_cast<int>(kSeconds * 1000), &app, [&] { app.quit(); });
    app.exec();
    caster.Stop();
    media.Stop();
    getrusage(RUSAGE_SELF, &after);
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - wallStart).count();
    state.SetIterationTime(CpuSeconds(after) - CpuSeconds(before));
    state.counters["core_share"] = (CpuSeconds(after) - CpuSeconds(before)) / wall;
  }
  state.SetLabel("floor=CastFloor");
}

BENCHMARK(CastFloor)->UseManualTime()->Iterations(1)->Unit(benchmark::kSecond);
BENCHMARK(CastMedia)->UseManualTime()->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace

BENCHMARK_MAIN();
