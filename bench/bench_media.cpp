// The media engine against GStreamer's playbin alone, on the same 1080p 30 fps H.264 file with the
// same sinks (pictures as 32-bit RGB into an appsink, sound into a silent sink that keeps time):
//   - open to the first picture ready to draw,
//   - seek (paused, accurate) to the picture of that time ready to draw,
//   - CPU per second of playing, against `gst-launch-1.0 playbin` run as a process of its own.
// The file is made once with ffmpeg into the system's temporary folder.
#include <benchmark/benchmark.h>
#include <gst/app/gstappsink.h>
#include <gst/gst.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>

#include "common/components/gst/GstMediaEngine.h"
#include "common/components/gst/GstSetup.h"

namespace {

using namespace lecture;
namespace fs = std::filesystem;

constexpr double PlaySeconds = 6;
const char* const PictureCaps = "video/x-raw,format=BGRx,pixel-aspect-ratio=1/1";

std::string MediaFile(const char* Name, double Seconds) {
  const fs::path folder = fs::temp_directory_path() / "lecture-bench-media";
  const fs::path file = folder / Name;
  if (fs::exists(file)) return file.string();
  fs::create_directories(folder);
  const std::string tmp = (folder / (std::string(".making-") + Name)).string();
  const std::string command =
      "ffmpeg -hide_banner -loglevel error -nostdin -y -f lavfi -i "
      "testsrc2=size=1920x1080:rate=30:duration=" +
      std::to_string(Seconds) + " -f lavfi -i sine=frequency=440:duration=" + std::to_string(Seconds) +
      " -c:v libx264 -preset veryfast -pix_fmt yuv420p -g 60 -c:a aac -b:a 96k -movflags +faststart -f mp4 "
      "'" +
      tmp + "'";
  if (std::system(command.c_str()) != 0) return {};
  fs::rename(tmp, file);
  return file.string();
}

std::string Uri(const std::string& Path) {
  gchar* uri = gst_filename_to_uri(Path.c_str(), nullptr);
  std::string text(uri);
  g_free(uri);
  return text;
}

double CpuSeconds(int Who) {
  rusage usage{};
  getrusage(Who, &usage);
  return usage.ru_utime.tv_sec + usage.ru_stime.tv_sec +
         (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// Runs the event loop until Done holds (or 30 s pass).
template <class F>
void Pump(F Done) {
  // Sleeps between events, as a program's event loop does: a busy loop would take the cores the
  // decoders need.
  QElapsedTimer waited;
  waited.start();
  QEventLoop loop;
  QTimer tick;
  QObject::connect(&tick, &QTimer::timeout, &loop, [] {});
  tick.start(50);
  while (!Done() && waited.elapsed() < 30000)
    loop.processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
}

// The peer: playbin with the same sinks, driven by nothing but GStreamer.
struct TBarePlaybin {
  GstElement* Playbin;
  GstElement* Pictures;
  explicit TBarePlaybin(const std::string& Path) {
    Playbin = gst_element_factory_make("playbin", nullptr);
    Pictures = gst_element_factory_make("appsink", nullptr);
    GstCaps* caps = gst_caps_from_string(PictureCaps);
    g_object_set(Pictures, "caps", caps, "max-buffers", 1u, "drop", TRUE, nullptr);
    gst_caps_unref(caps);
    g_object_set(Playbin, "uri", Uri(Path).c_str(), "video-sink", Pictures, "audio-sink",
                 gst_element_factory_make("fakesink", nullptr), nullptr);
  }
  ~TBarePlaybin() {
    gst_element_set_state(Playbin, GST_STATE_NULL);
    gst_object_unref(Playbin);
  }
  void Preroll() {
    gst_element_set_state(Playbin, GST_STATE_PAUSED);
    gst_element_get_state(Playbin, nullptr, nullptr, GST_CLOCK_TIME_NONE);
  }
};

void BM_OpenToFirstPictureEngine(benchmark::State& state) {
  const std::string file = MediaFile("bench-1080p.mp4", 20);
  // Once before timing: the plugins load and the sound output is chosen once per process.
  {
    TGstMediaEngine engine;
    engine.Open(file);
    Pump([&] { return !engine.CurrentFrame().isNull(); });
  }
  for (auto _ : state) {
    QElapsedTimer timer;
    timer.start();
    TGstMediaEngine engine;
    engine.SetMuted(true);
    engine.Open(file);
    Pump([&] { return !engine.CurrentFrame().isNull(); });
    state.SetIterationTime(timer.nsecsElapsed() / 1e9);
  }
  state.SetLabel("peer=BM_OpenToFirstPicturePlaybin");
}
BENCHMARK(BM_OpenToFirstPictureEngine)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

void BM_OpenToFirstPicturePlaybin(benchmark::State& state) {
  const std::string file = MediaFile("bench-1080p.mp4", 20);
  {
    TBarePlaybin bare(file);
    bare.Preroll();
  }
  for (auto _ : state) {
    QElapsedTimer timer;
    timer.start();
    TBarePlaybin bare(file);
    gst_element_set_state(bare.Playbin, GST_STATE_PLAYING);
    GstSample* sample = gst_app_sink_try_pull_preroll(GST_APP_SINK(bare.Pictures), 30 * GST_SECOND);
    state.SetIterationTime(timer.nsecsElapsed() / 1e9);
    if (sample) gst_sample_unref(sample);
  }
}
BENCHMARK(BM_OpenToFirstPicturePlaybin)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

void BM_SeekToPictureEngine(benchmark::State& state) {
  const std::string file = MediaFile("bench-1080p.mp4", 20);
  TGstMediaEngine engine;
  int pictures = 0;
  engine.Callbacks().Frame = [&] { ++pictures; };
  engine.SetAutoStart(false);
  engine.Open(file);
  Pump([&] { return pictures > 0; });
  std::mt19937 random(7);
  for (auto _ : state) {
    const double to = std::uniform_real_distribution<double>(1, 18)(random);
    const int before = pictures;
    QElapsedTimer timer;
    timer.start();
    engine.Seek(to);
    Pump([&] { return pictures > before; });
    state.SetIterationTime(timer.nsecsElapsed() / 1e9);
  }
  state.SetLabel("peer=BM_SeekToPicturePlaybin");
}
BENCHMARK(BM_SeekToPictureEngine)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);

void BM_SeekToPicturePlaybin(benchmark::State& state) {
  const std::string file = MediaFile("bench-1080p.mp4", 20);
  TBarePlaybin bare(file);
  bare.Preroll();
  std::mt19937 random(7);
  for (auto _ : state) {
    const double to = std::uniform_real_distribution<double>(1, 18)(random);
    QElapsedTimer timer;
    timer.start();
    gst_element_seek_simple(bare.Playbin, GST_FORMAT_TIME,
                            static_cast<GstSeekFlags>(GST_SEEK_FLAG_FLUSH | GST_SEEK_FLAG_ACCURATE),
                            static_cast<gint64>(to * GST_SECOND));
    GstSample* sample = gst_app_sink_try_pull_preroll(GST_APP_SINK(bare.Pictures), 30 * GST_SECOND);
    state.SetIterationTime(timer.nsecsElapsed() / 1e9);
    if (sample) gst_sample_unref(sample);
  }
}
BENCHMARK(BM_SeekToPicturePlaybin)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);

// CPU seconds per second of media played to its end; the figure is that share of one core.
void BM_CpuPerPlayingSecondEngine(benchmark::State& state) {
  const std::string file = MediaFile("bench-1080p-short.mp4", PlaySeconds);
  for (auto _ : state) {
    TGstMediaEngine engine;
    engine.SetMuted(true);
    bool played = false;
    engine.Callbacks().StateChange = [&](TGstMediaEngine::EState, TGstMediaEngine::EState New) {
      played = played || New == TGstMediaEngine::EState::Playing;
    };
    const double before = CpuSeconds(RUSAGE_SELF);
    engine.Open(file);
    Pump([&] { return played && engine.State() == TGstMediaEngine::EState::Stopped; });
    state.SetIterationTime((CpuSeconds(RUSAGE_SELF) - before) / PlaySeconds);
  }
  state.SetLabel("peer=BM_CpuPerPlayingSecondGstLaunch");
}
BENCHMARK(BM_CpuPerPlayingSecondEngine)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_CpuPerPlayingSecondGstLaunch(benchmark::State& state) {
  const std::string file = MediaFile("bench-1080p-short.mp4", PlaySeconds);
  // gst-launch joins its arguments into one description, so the sinks' own descriptions are quoted.
  const std::string sink =
      std::string("video-sink=\"appsink caps=") + PictureCaps + " max-buffers=1 drop=true wait-on-eos=false\"";
  for (auto _ : state) {
    const pid_t child = fork();
    if (child == 0) {
      execlp("gst-launch-1.0", "gst-launch-1.0", "-q", "playbin", ("uri=" + Uri(file)).c_str(), sink.c_str(),
             "audio-sink=\"fakesink sync=true\"", nullptr);
      _exit(127);
    }
    int status = 0;
    rusage usage{};
    wait4(child, &status, 0, &usage);
    const double cpu = usage.ru_utime.tv_sec + usage.ru_stime.tv_sec +
                       (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
    state.SetIterationTime(cpu / PlaySeconds);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) state.SkipWithError("gst-launch-1.0 failed");
  }
}
BENCHMARK(BM_CpuPerPlayingSecondGstLaunch)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

int main(int argc, char** argv) {
  EnsureGstreamer();
  QCoreApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
