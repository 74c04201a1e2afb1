// The same JPEG screen frames (a 1920 x 1080 desktop, ten a second, in 1400-byte datagrams) received
// on loopback multicast by ours and by a GStreamer pipeline a user could pick instead:
//   ours       the multicast client, the intake, the viewer's frame handler, the copy out of the
//              resource list and the decode into the screen picture, at the scale that covers the
//              size lecture watch's default window shows it at (the drawing that follows on the UI
//              thread is not counted here);
//   GStreamer  udpsrc ! rtpjpegdepay ! jpegdec ! fakesink, fed RTP/JPEG by a GStreamer sender.
// Each receiver runs in its own process; the figure is the CPU it spends per frame (user and system,
// all its threads, from the moment it listens to the last frame), the counters the latency from the
// socket handing over a frame's last datagram to the decoded picture. Run inside a private network
// namespace (scripts/bench does): nothing leaves loopback.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QGuiApplication>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "bench/DesktopPicture.h"
#include "common/platform/MulticastClient.h"
#include "common/platform/MulticastSender.h"
#include "live/intake/FrameSplitter.h"
#include "live/intake/Unpack.h"
#include "live/screen/Picture.h"
#include "live/screen/ScreenChannel.h"
#include "live/screen/global.h"
#include "tests/live/screen/PictureFiles.h"

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;
constexpr const char* OurGroup = "239.255.40.2";
constexpr const char* PeerGroup = "239.255.40.3";
constexpr uint16_t Port = 46400;
constexpr int Frames = 60;
constexpr auto FrameInterval = std::chrono::milliseconds(100);
constexpr size_t Payload = 1400;
constexpr int Width = 1920, Height = 1080;
// The screen area of lecture watch's default window (its place as `ui where DBufPaintBoxScreen`
// prints it): a 1920 x 1080 picture is shown there shrunk to 692 x 389.
constexpr QSize ViewerScreenArea(692, 640);

const tovik::TPictureBytes& Jpeg() {
  static const tovik::TPictureBytes bytes = tovik::test::EncodeJpeg(tovik::bench::Desktop(), 85);
  return bytes;
}

// ---------------------------------------------------------------------------------------------
// Child processes

struct RChild {
  pid_t Pid = -1;
  int In = -1;   // its standard input, or -1
  int Out = -1;  // its standard output, or -1
};

// Starts argv[0] (found on PATH) with extra environment entries; standard error goes to errPath.
RChild Spawn(const std::vector<std::string>& args, const std::vector<std::string>& env, bool pipeIn,
             bool pipeOut, const std::string& errPath = "/dev/null") {
  int in[2] = {-1, -1}, out[2] = {-1, -1};
  if ((pipeIn && pipe(in) != 0) || (pipeOut && pipe(out) != 0)) return {};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (pipeIn) {
    posix_spawn_file_actions_adddup2(&actions, in[0], 0);
    posix_spawn_file_actions_addclose(&actions, in[1]);
  } else {
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  }
  if (pipeOut) {
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_addclose(&actions, out[0]);
  } else {
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  }
  posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  std::vector<char*> argv, envp;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  for (char** e = environ; *e; ++e) envp.push_back(*e);
  for (const std::string& e : env) envp.push_back(const_cast<char*>(e.c_str()));
  envp.push_back(nullptr);
  RChild child;
  if (posix_spawnp(&child.Pid, argv[0], &actions, nullptr, argv.data(), envp.data()) != 0) child.Pid = -1;
  posix_spawn_file_actions_destroy(&actions);
  if (pipeIn) {
    close(in[0]);
    child.In = in[1];
  }
  if (pipeOut) {
    close(out[1]);
    child.Out = out[0];
  }
  return child;
}

// Waits for the child to end, asking it with SIGINT and then forcing it after a while.
void End(RChild& child, bool ask) {
  if (child.In >= 0) close(child.In);
  child.In = -1;
  if (child.Pid <= 0) return;
  if (ask) kill(child.Pid, SIGINT);
  for (int i = 0; i < 100; ++i) {
    if (waitpid(child.Pid, nullptr, WNOHANG) == child.Pid) {
      child.Pid = -1;
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  if (child.Pid > 0) {
    kill(child.Pid, SIGKILL);
    waitpid(child.Pid, nullptr, 0);
    child.Pid = -1;
  }
  if (child.Out >= 0) close(child.Out);
  child.Out = -1;
}

// A line of the child's output, or "" when none comes within the time.
std::string ReadLine(int fd, std::chrono::milliseconds timeout) {
  std::string line;
  auto until = Clock::now() + timeout;
  char c;
  while (Clock::now() < until) {
    pollfd p{fd, POLLIN, 0};
    int ms = int(std::chrono::duration_cast<std::chrono::milliseconds>(until - Clock::now()).count());
    if (poll(&p, 1, std::max(ms, 0)) <= 0) break;
    if (read(fd, &c, 1) != 1) break;
    if (c == '\n') return line;
    line += c;
  }
  return line;
}

// User and system CPU of a process and all its threads so far, in seconds.
double ProcessCpuSeconds(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string stat((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  size_t name = stat.rfind(')');  // the program name may hold blanks
  if (name == std::string::npos) return 0;
  std::istringstream fields(stat.substr(name + 2));
  std::string skip;
  unsigned long long utime = 0, stime = 0;
  for (int i = 3; i < 14; ++i) fields >> skip;  // state .. cmajflt
  fields >> utime >> stime;
  return double(utime + stime) / double(sysconf(_SC_CLK_TCK));
}

double Median(std::vector<double> v) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

double P99(std::vector<double> v) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  return v[std::min(v.size() - 1, v.size() * 99 / 100)];
}

// Calls send(i) for every frame, one every FrameInterval.
template <typename Send>
void Paced(Send send) {
  auto due = Clock::now();
  for (int i = 0; i < Frames; ++i) {
    std::this_thread::sleep_until(due);
    send(i);
    due += FrameInterval;
  }
}

// ---------------------------------------------------------------------------------------------
// Ours, in a child process started as "bench_jpeg_peer --receive-ours": it prints "ready" once it
// listens, then, after the frames (or two quiet seconds), the CPU it spent from "ready" on and the
// latency of each frame in microseconds.

double OwnCpuSeconds() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
         double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

int ReceiveOurs() {
  tovik::CreateScreenResources(nullptr);
  tovik::MulticastMode = true;
  // What the viewer's screen area asks of the live decoders once it has drawn the first picture.
  tovik::SetPictureDrawnSize(QSize(Width, Height).scaled(ViewerScreenArea, Qt::KeepAspectRatio));
  std::atomic<int64_t> lastArrival{0};
  std::mutex lock;
  std::condition_variable arrived;
  std::vector<double> latencies;
  tovik::TUnpack unpack;
  unpack.SetFrameHandler([&](const uint8_t* data, int32_t size) {
    // As the viewer does: the handler files the frame, the live step copies it out and decodes it.
    tovik::ScreenFrameReceived(data, size);
    tovik::TPictureBytes picture;
    {
      std::lock_guard list(tovik::ResourceListLock);
      picture = tovik::ResourceList[tovik::ResourceList.Count() - 1].Buffer;
    }
    bool shown = tovik::DecodePicture(picture.data(), picture.size(), nullptr, tovik::PictureDrawnSize());
    double us = double(Clock::now().time_since_epoch().count() - lastArrival.load()) / 1000.0;
    std::lock_guard guard(lock);
    if (shown) latencies.push_back(us);
    arrived.notify_all();
  });
  lecture::TMulticastClient client;
  client.Open(OurGroup, Port, [&](const uint8_t* data, size_t size) {
    lastArrival.store(Clock::now().time_since_epoch().count());
    unpack.Receive(data, size);
  });
  std::printf("ready\n");
  std::fflush(stdout);
  double start = OwnCpuSeconds();
  {
    std::unique_lock guard(lock);
    size_t seen = 0;
    // Two quiet seconds end the wait for frames that were lost.
    while (latencies.size() < size_t(Frames) &&
           (arrived.wait_for(guard, std::chrono::seconds(2)) != std::cv_status::timeout ||
            latencies.size() != seen))
      seen = latencies.size();
  }
  double cpu = OwnCpuSeconds() - start;
  client.Close();
  unpack.WaitIdle();
  std::printf("cpu %.6f\n", cpu);
  for (double us : latencies) std::printf("%.1f\n", us);
  std::fflush(stdout);
  return 0;
}

void BM_JpegFramesOurs(benchmark::State& state) {
  const tovik::TPictureBytes& jpeg = Jpeg();
  for (auto _ : state) {
    RChild child = Spawn({"/proc/self/exe", "--receive-ours"}, {}, false, true);
    if (child.Pid <= 0 || ReadLine(child.Out, std::chrono::seconds(10)) != "ready") {
      End(child, false);
      state.SkipWithError("our receiver did not start");
      return;
    }
    lecture::TMulticastSender sender(OurGroup, Port);
    tovik::TPictureBytes frame(4);
    frame.insert(frame.end(), jpeg.begin(), jpeg.end());
    Paced([&](int i) {
      uint32_t stamp = uint32_t(i + 1);
      std::memcpy(frame.data(), &stamp, 4);
      for (const auto& d : tovik::SplitFrame(frame.data(), frame.size(), stamp, Payload))
        sender.Send(d.data(), d.size());
    });
    std::vector<double> latencies;
    double cpu = 0;
    std::string line = ReadLine(child.Out, std::chrono::seconds(15));
    if (std::sscanf(line.c_str(), "cpu %lf", &cpu) != 1) {
      End(child, false);
      state.SkipWithError("our receiver gave no result");
      return;
    }
    while (!(line = ReadLine(child.Out, std::chrono::seconds(5))).empty())
      latencies.push_back(std::atof(line.c_str()));
    End(child, false);
    size_t frames = latencies.size();
    state.SetIterationTime(frames ? cpu / double(frames) : 0);
    state.counters["frames"] = double(frames);
    state.counters["latency_median_us"] = Median(latencies);
    state.counters["latency_p99_us"] = P99(latencies);
  }
  state.SetLabel("peer=BM_JpegFramesGStreamer");
}

// ---------------------------------------------------------------------------------------------
// GStreamer: one run measures the receiver's CPU, a second one, with the receive and render steps
// logged, its latency (the logging costs time, so it is kept out of the CPU run).

std::vector<std::string> PeerReceiver() {
  return {"gst-launch-1.0",
          "-q",
          "udpsrc",
          std::string("address=") + PeerGroup,
          "port=" + std::to_string(Port),
          "auto-multicast=true",
          "buffer-size=16777216",
          "caps=application/x-rtp,media=video,clock-rate=90000,encoding-name=JPEG,payload=26",
          "!",
          "rtpjpegdepay",
          "!",
          "jpegdec",
          "!",
          "fakesink",
          "sync=false"};
}

// Sends the frames as RTP/JPEG through a GStreamer sender that reads them from a pipe as a
// multipart stream, paced here like ours.
bool SendThroughGStreamer() {
  std::string caps = "caps=image/jpeg,width=" + std::to_string(Width) + ",height=" + std::to_string(Height) +
                     ",framerate=10/1";
  RChild sender =
      Spawn({"gst-launch-1.0", "-q", "fdsrc", "fd=0", "!", "multipartdemux", "!", "capssetter", caps, "!",
             "rtpjpegpay", "mtu=" + std::to_string(Payload), "!", "udpsink", std::string("host=") + PeerGroup,
             "port=" + std::to_string(Port), "auto-multicast=true", "sync=false"},
            {}, true, false);
  if (sender.Pid <= 0) return false;
  signal(SIGPIPE, SIG_IGN);
  const tovik::TPictureBytes& jpeg = Jpeg();
  bool ok = true;
  auto put = [&](const std::string& s, const void* data = nullptr, size_t size = 0) {
    ok = ok && write(sender.In, s.data(), s.size()) == ssize_t(s.size());
    ok = ok && (size == 0 || write(sender.In, data, size) == ssize_t(size));
  };
  Paced([&](int) {
    put("--frame\r\nContent-Type: image/jpeg\r\nContent-Length: " + std::to_string(jpeg.size()) + "\r\n\r\n",
        jpeg.data(), jpeg.size());
    put("\r\n");
  });
  put("--frame--\r\n");
  close(sender.In);
  sender.In = -1;
  End(sender, false);
  return ok;
}

// "0:00:06.046879834" at the start of a debug line, in microseconds.
bool LogTime(const std::string& line, double& us) {
  unsigned h = 0, m = 0;
  double s = 0;
  if (std::sscanf(line.c_str(), "%u:%u:%lf", &h, &m, &s) != 3) return false;
  us = (h * 3600.0 + m * 60.0 + s) * 1e6;
  return true;
}

void BM_JpegFramesGStreamer(benchmark::State& state) {
  namespace fs = std::filesystem;
  const fs::path log = fs::temp_directory_path() / ("bench_jpeg_peer." + std::to_string(getpid()) + ".log");
  for (auto _ : state) {
    // The CPU run.
    RChild receiver = Spawn(PeerReceiver(), {}, false, false);
    if (receiver.Pid <= 0) {
      state.SkipWithError("gst-launch-1.0 cannot be started (package gstreamer1.0-tools)");
      return;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));  // loads its plugins and joins
    double start = ProcessCpuSeconds(receiver.Pid);
    bool sent = SendThroughGStreamer();
    std::this_thread::sleep_for(std::chrono::seconds(1));
    double cpu = ProcessCpuSeconds(receiver.Pid) - start;
    End(receiver, true);

    // The latency run: the last "read packet" before each "rendering object" is the frame's last
    // datagram, both logged by the one streaming thread on the same clock.
    RChild logged = Spawn(PeerReceiver(), {"GST_DEBUG=udpsrc:6,basesink:6", "GST_DEBUG_NO_COLOR=1"}, false,
                          false, log.string());
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    sent = SendThroughGStreamer() && sent;
    std::this_thread::sleep_for(std::chrono::seconds(1));
    End(logged, true);
    std::vector<double> latencies;
    std::ifstream in(log);
    double lastPacket = -1, t = 0;
    for (std::string line; std::getline(in, line);) {
      if (!LogTime(line, t)) continue;
      if (line.find("read packet of") != std::string::npos) {
        lastPacket = t;
      } else if (line.find("rendering object") != std::string::npos && lastPacket >= 0) {
        latencies.push_back(t - lastPacket);
        lastPacket = -1;
      }
    }
    std::error_code ec;
    fs::remove(log, ec);
    if (!sent || latencies.empty()) {
      state.SkipWithError("the GStreamer pipelines passed no frame");
      return;
    }
    state.SetIterationTime(cpu / double(latencies.size()));
    state.counters["frames"] = double(latencies.size());
    state.counters["latency_median_us"] = Median(latencies);
    state.counters["latency_p99_us"] = P99(latencies);
  }
}

void Once(benchmark::internal::Benchmark* b) {
  b->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
}
BENCHMARK(BM_JpegFramesOurs)->Apply(Once);
BENCHMARK(BM_JpegFramesGStreamer)->Apply(Once);

}  // namespace

int main(int argc, char** argv) {
  if (argc == 2 && std::strcmp(argv[1], "--receive-ours") == 0) return ReceiveOurs();
  if (!std::getenv("LECTURE_PRIVATE_NETWORK")) {
    std::fprintf(stderr,
                 "run through scripts/bench: multicast benchmarks stay inside a private network namespace\n");
    return 1;
  }
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);  // the desktop picture is painted with Qt
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
