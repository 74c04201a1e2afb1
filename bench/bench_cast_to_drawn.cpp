// From a screen frame cast to the picture the viewer draws, on a real X display. The benchmark
// starts Xvfb, runs `lecture watch` on it (screen only, stretched), puts out 1920 x 1080 frames of
// changing colours through the frame sinks `lecture cast` uses (multicast in 1400-byte datagrams, or
// the HTTP channel's files served by `lecture serve`), and reads the display back every 2 ms along a
// few rows. A frame's latency is
// from the return of the send of its last datagram to the first read-back that shows its colour;
// the read-back period and one X round trip (well under a millisecond) bound the error.
// Needs the private network namespace that scripts/bench gives every program.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QBuffer>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "common/platform/MulticastSender.h"
#include "live/cast/LiveChannelWriter.h"
#include "live/cast/ScreenCaster.h"

// Xlib's macros (Status, Bool) must come after every Qt header.
// clang-format off
#include <X11/Xlib.h>
#include <X11/Xutil.h>
// clang-format on

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;
constexpr const char* Group = "239.255.42.17";
constexpr uint16_t Port = 46917;
constexpr int ScreenWidth = 1280, ScreenHeight = 800;
// A display of its own, so that two runs (two worktrees) do not share one.
const std::string DisplayName = ":" + std::to_string(100 + getpid() % 400);

// Frame k is all colour k % 12 (with a busy stripe, so that its JPEG is of a real size). A frame
// drawn more than 12 frames late would be taken for a later one: the figures hold below that.
const QColor Palette[] = {{220, 30, 30},  {30, 200, 60},  {30, 40, 220},   {230, 220, 40},
                          {200, 40, 200}, {40, 200, 210}, {240, 140, 20},  {120, 40, 120},
                          {20, 110, 110}, {130, 130, 20}, {128, 128, 128}, {20, 20, 110}};
constexpr int PaletteSize = 12;

std::vector<std::uint8_t> FramePicture(int index) {
  QImage image(1920, 1080, QImage::Format_RGB32);
  image.fill(Palette[index]);
  QPainter painter(&image);
  for (int y = 1000; y < 1080; y += 4)
    for (int x = 0; x < 1920; x += 4)
      painter.fillRect(x, y, 4, 4, QColor::fromRgb((x * 7 + y * 13) & 0xFFFFFF));
  painter.end();
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "JPG", 85);
  return {bytes.begin(), bytes.end()};
}

pid_t Spawn(const std::vector<std::string>& args, const std::vector<std::string>& extraEnv,
            const std::string& output = "/dev/null") {
  // The given variables replace this process's own (its QT_QPA_PLATFORM is offscreen).
  std::vector<std::string> env = extraEnv;
  for (char** e = environ; *e; ++e) {
    const std::string entry = *e;
    const std::string name = entry.substr(0, entry.find('='));
    if (std::none_of(extraEnv.begin(), extraEnv.end(),
                     [&](const std::string& x) { return x.rfind(name + "=", 0) == 0; }))
      env.push_back(entry);
  }
  std::vector<char*> argv, envp;
  for (auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  for (auto& e : env) envp.push_back(const_cast<char*>(e.c_str()));
  envp.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  pid_t pid = -1;
  if (posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), envp.data()) != 0) pid = -1;
  posix_spawn_file_actions_destroy(&actions);
  return pid;
}

void Stop(pid_t pid) {
  if (pid <= 0) return;
  kill(pid, SIGTERM);
  waitpid(pid, nullptr, 0);
}

// The palette colour most of the sampled pixels show, or -1.
int ShownColour(Display* display) {
  int votes[PaletteSize] = {};
  int samples = 0;
  for (int y = 150; y < ScreenHeight; y += 150) {
    XImage* row = XGetImage(display, DefaultRootWindow(display), 0, y, ScreenWidth, 1, AllPlanes, ZPixmap);
    if (!row) continue;
    for (int x = 8; x < ScreenWidth; x += 16) {
      unsigned long p = XGetPixel(row, x, 0);
      int r = int((p >> 16) & 0xFF), g = int((p >> 8) & 0xFF), b = int(p & 0xFF);
      ++samples;
      for (int i = 0; i < PaletteSize; ++i)
        if (std::abs(r - Palette[i].red()) < 30 && std::abs(g - Palette[i].green()) < 30 &&
            std::abs(b - Palette[i].blue()) < 30)
          ++votes[i];
    }
    XDestroyImage(row);
  }
  int best = int(std::max_element(votes, votes + PaletteSize) - votes);
  return votes[best] * 5 >= samples ? best : -1;  // a fifth of the screen: the viewer's screen area
}

// Starts Xvfb on the benchmark's display and opens it; nullptr when it does not come up.
Display* StartXvfb(pid_t& server) {
  server =
      Spawn({"Xvfb", DisplayName, "-screen", "0",
             std::to_string(ScreenWidth) + "x" + std::to_string(ScreenHeight) + "x24", "-nolisten", "tcp"},
            {});
  Display* display = nullptr;
  for (int i = 0; i < 3000 && !display; ++i) {
    display = XOpenDisplay(DisplayName.c_str());
    if (!display) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return display;
}

// The screen channel of the viewer: a multicast group, or the HTTP channel's folder served by
// `lecture serve` on 127.0.0.1.
void CastToDrawn(benchmark::State& state, bool http) {
  // Another build's program may be held against this one's.
  const std::string program =
      std::getenv("LECTURE_PROGRAM") ? std::getenv("LECTURE_PROGRAM") : LECTURE_PROGRAM;
  if (!std::getenv("LECTURE_PRIVATE_NETWORK")) {
    state.SkipWithError("run inside a private network namespace (scripts/bench)");
    return;
  }
  const double fps = double(state.range(0));
  const int frames = int(fps * 10);
  std::vector<std::vector<std::uint8_t>> pictures;
  for (int i = 0; i < PaletteSize; ++i) pictures.push_back(FramePicture(i));

  const std::filesystem::path dir =
      std::filesystem::temp_directory_path() / ("cast_to_drawn." + std::to_string(getpid()));
  std::filesystem::create_directories(dir);
  std::filesystem::create_directories(dir / "live");
  pid_t serve = -1;
  std::string screen = std::string(Group) + ":" + std::to_string(Port),
              config = (dir / "LivingBr.xml").string();
  if (http) {
    serve =
        Spawn({program, "serve", (dir / "live").string(), "--port", "0"}, {}, (dir / "serve.txt").string());
    std::string url;
    for (int i = 0; i < 3000 && url.empty(); ++i) {
      std::ifstream in(dir / "serve.txt");
      std::string word;
      while (in >> word)
        if (word.rfind("http://", 0) == 0) url = word;
      if (url.empty()) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    screen = url + "screen.xml";
    config = url + "LivingBr.xml";
  }
  std::ofstream(dir / (http ? "live/LivingBr.xml" : "LivingBr.xml"))
      << "<?xml version=\"1.0\"?>\n<living><item room=\"1\" teacher=\"t\" title=\"l\" started=\"0\" "
         "media=\"none.wmv\" kept=\"\" screen=\""
      << screen << "\"/></living>\n";
  pid_t server = -1;
  Display* display = StartXvfb(server);
  pid_t viewer = -1;
  std::vector<double> millis;
  int seen = 0;
  if (!display) {
    state.SkipWithError("Xvfb did not start");
  } else {
    viewer = Spawn({program, "watch", "--config", config, "--mode", "1", "--stretch", "--seconds", "120"},
                   {std::string("DISPLAY=") + DisplayName, "QT_QPA_PLATFORM=xcb"});
    lecture::TMulticastSender sender(Group, Port);
    tovik::TDatagramFrameSink datagrams([&](const std::uint8_t* d, std::size_t n) { sender.Send(d, n); },
                                        1400);
    tovik::TLiveChannelWriter writer(dir / "live", 100);
    tovik::TChannelFileSink files(writer);
    tovik::IFrameSink& sink = http ? static_cast<tovik::IFrameSink&>(files) : datagrams;
    // Until the viewer shows a frame: its window is up and its group joined.
    bool ready = false;
    for (int i = 0; i < 600 && !ready; ++i) {
      sink.SendFrame(std::uint32_t(i), pictures[0]);
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
      ready = ShownColour(display) == 0;
    }
    if (!ready) state.SkipWithError("the viewer showed no frame");
    for (auto _ : state) {
      if (!ready) break;
      std::vector<Clock::time_point> sentAt(std::size_t(frames + 1));
      std::vector<double> latency(std::size_t(frames + 1), -1);
      std::atomic<int> sent{0};
      std::thread caster([&] {
        const auto start = Clock::now();
        for (int k = 1; k <= frames; ++k) {
          std::this_thread::sleep_until(start + std::chrono::microseconds(std::int64_t(k * 1e6 / fps)));
          // Stamped with the cast's own clock, as lecture cast does: the HTTP viewer keeps to it.
          sink.SendFrame(std::uint32_t(100000 + k * 1000 / fps), pictures[std::size_t(k % PaletteSize)]);
          sentAt[std::size_t(k)] = Clock::now();
          sent = k;
        }
      });
      // The newest frame sent whose colour shows, not seen before, is the one drawn now.
      const auto end = Clock::now() + std::chrono::seconds(int(frames / fps) + 3);
      int last = 0;
      while (Clock::now() < end) {
        const int colour = ShownColour(display);
        const auto now = Clock::now();
        const int newest = sent;
        for (int k = newest; k > last; --k) {
          if (k % PaletteSize != colour) continue;
          latency[std::size_t(k)] =
              std::chrono::duration<double, std::milli>(now - sentAt[std::size_t(k)]).count();
          last = k;
          break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
      }
      caster.join();
      for (int k = 1; k <= frames; ++k)
        if (latency[std::size_t(k)] >= 0) {
          millis.push_back(latency[std::size_t(k)]);
          ++seen;
        }
    }
  }
  Stop(viewer);
  Stop(serve);
  if (display) XCloseDisplay(display);
  Stop(server);
  std::filesystem::remove_all(dir);
  if (millis.empty()) return;
  std::sort(millis.begin(), millis.end());
  state.counters["median_ms"] = millis[millis.size() / 2];
  state.counters["p99_ms"] = millis[std::min(millis.size() - 1, millis.size() * 99 / 100)];
  state.counters["frames_drawn_%"] = 100.0 * seen / (frames * double(state.iterations()));
  state.counters["jpeg_kB"] = double(pictures[1].size()) / 1024;
}

// The viewer's resident memory in kB, or 0.
double ResidentKb(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/status");
  std::string word;
  while (in >> word)
    if (word == "VmRSS:") {
      double kb = 0;
      in >> kb;
      return kb;
    }
  return 0;
}

// A long multicast cast of 1080p frames at 10 a second over a bad network: a few datagrams lost,
// some sent twice, some out of order, and junk between frames. Each second the display is read
// back: it must show the newest frame that came whole (or one that came whole after it), and the
// viewer's resident memory is sampled. The argument is the cast's length in seconds.
void BM_LiveSoakMulticast(benchmark::State& state) {
  const std::string program =
      std::getenv("LECTURE_PROGRAM") ? std::getenv("LECTURE_PROGRAM") : LECTURE_PROGRAM;
  if (!std::getenv("LECTURE_PRIVATE_NETWORK")) {
    state.SkipWithError("run inside a private network namespace (scripts/bench)");
    return;
  }
  const int seconds = int(state.range(0)), fps = 10, frames = seconds * fps;
  std::vector<std::vector<std::uint8_t>> pictures;
  for (int i = 0; i < PaletteSize; ++i) pictures.push_back(FramePicture(i));
  const std::filesystem::path dir =
      std::filesystem::temp_directory_path() / ("live_soak." + std::to_string(getpid()));
  std::filesystem::create_directories(dir);
  std::ofstream(dir / "LivingBr.xml") << "<?xml version=\"1.0\"?>\n<living><item room=\"1\" teacher=\"t\" "
                                         "title=\"l\" started=\"0\" media=\"none.wmv\" kept=\"\" screen=\""
                                      << Group << ":" << Port << "\"/></living>\n";
  pid_t server = -1;
  Display* display = StartXvfb(server);
  pid_t viewer = -1;
  std::vector<double> rss;
  int shots = 0, newestShown = 0, complete = 0;
  if (!display) {
    state.SkipWithError("Xvfb did not start");
  } else {
    viewer = Spawn({program, "watch", "--config", (dir / "LivingBr.xml").string(), "--mode", "1", "--stretch",
                    "--seconds", std::to_string(seconds + 120)},
                   {std::string("DISPLAY=") + DisplayName, "QT_QPA_PLATFORM=xcb"});
    lecture::TMulticastSender sender(Group, Port);
    // The network's faults, the same in every run.
    std::mt19937 random(42);
    std::uniform_real_distribution<double> chance(0, 1);
    std::vector<std::uint8_t> held, junk(1400);
    bool lost = false;  // a datagram of the frame being sent was dropped
    tovik::TDatagramFrameSink datagrams(
        [&](const std::uint8_t* d, std::size_t n) {
          const double c = chance(random);
          if (c < 0.002) {
            lost = true;
            return;
          }
          if (c < 0.012 && held.empty()) {
            held.assign(d, d + n);  // goes after the next one
            return;
          }
          sender.Send(d, n);
          if (c < 0.022) sender.Send(d, n);
          if (!held.empty()) {
            sender.Send(held.data(), held.size());
            held.clear();
          }
        },
        1400);
    const auto sendFrame = [&](std::uint32_t stamp, const std::vector<std::uint8_t>& jpeg) {
      lost = false;
      datagrams.SendFrame(stamp, jpeg);
      if (!held.empty()) {
        sender.Send(held.data(), held.size());
        held.clear();
      }
      if (chance(random) < 0.3) {
        for (auto& b : junk) b = std::uint8_t(random());
        sender.Send(junk.data(), std::size_t(1 + random() % junk.size()));
      }
      return !lost;
    };
    bool ready = false;
    for (int i = 0; i < 600 && !ready; ++i) {
      sendFrame(std::uint32_t(i), pictures[0]);
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
      ready = ShownColour(display) == 0;
    }
    if (!ready) state.SkipWithError("the viewer showed no frame");
    for (auto _ : state) {
      if (!ready) break;
      // The frames that came whole, and when their last datagram went.
      std::vector<std::pair<int, Clock::time_point>> whole;
      const auto start = Clock::now();
      for (int k = 1; k <= frames; ++k) {
        std::this_thread::sleep_until(start + std::chrono::milliseconds(k * 1000 / fps));
        if (sendFrame(std::uint32_t(100000 + k * 1000 / fps), pictures[std::size_t(k % PaletteSize)])) {
          whole.emplace_back(k, Clock::now());
          ++complete;
        }
        if (k % fps != 0 || whole.empty()) continue;
        // A frame that came whole a fifth of a second ago has had the time to be drawn.
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        const int shown = ShownColour(display);
        const auto settled = Clock::now() - std::chrono::milliseconds(200);
        auto newest = whole.rbegin();
        while (newest != whole.rend() && newest->second > settled) ++newest;
        bool ok = false;
        for (auto w = whole.rbegin(); w != whole.rend() && !ok; ++w) {
          ok = w->first % PaletteSize == shown;
          if (newest != whole.rend() && w->first == newest->first) break;
        }
        ++shots;
        if (ok) ++newestShown;
        rss.push_back(ResidentKb(viewer));
      }
    }
  }
  Stop(viewer);
  if (display) XCloseDisplay(display);
  Stop(server);
  std::filesystem::remove_all(dir);
  if (rss.size() < 40) return;
  // After the first half minute, which fills the caches.
  state.counters["rss_MB_at_30s"] = rss[29] / 1024;
  state.counters["rss_MB_at_90s"] = rss[std::min<std::size_t>(89, rss.size() - 1)] / 1024;
  state.counters["rss_MB_end"] = rss.back() / 1024;
  state.counters["rss_MB_most"] = *std::max_element(rss.begin() + 29, rss.end()) / 1024;
  state.counters["newest_shown_%"] = 100.0 * newestShown / shots;
  state.counters["frames_whole_%"] = 100.0 * complete / frames;
}

// The argument is the cast's frames per second.
void BM_CastToDrawnMulticast(benchmark::State& state) {
  CastToDrawn(state, false);
}
void BM_CastToDrawnHttpServe(benchmark::State& state) {
  CastToDrawn(state, true);
}
BENCHMARK(BM_CastToDrawnMulticast)->Arg(10)->Arg(30)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CastToDrawnHttpServe)->Arg(10)->Arg(30)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LiveSoakMulticast)->Arg(150)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  // Only for encoding the frames' pictures; nothing is shown by this process.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
