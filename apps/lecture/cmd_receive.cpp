// lecture receive GROUP:PORT [--frames N] [--seconds S] [--out DIR]: joins a broadcast's screen
// channel and prints every frame the intake delivers, saving it to DIR when asked.
#include <pthread.h>
#include <signal.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <stdexcept>

#include "apps/lecture/Command.h"
#include "apps/lecture/FrameLine.h"
#include "apps/lecture/GroupAddress.h"
#include "apps/lecture/OptionReader.h"
#include "apps/lecture/ReadyProgram.h"
#include "common/platform/MulticastClient.h"
#include "live/intake/Unpack.h"

namespace lecture {
namespace {

struct RReceiveArgs {
  std::string Group;
  uint16_t Port = 0;
  // Counts frames printed; once the limit is reached, later frames are ignored.
  uint64_t Frames = 0;  // 0: no limit
  double Seconds = 0;   // 0: no limit
  std::string OutDir;
};

RReceiveArgs ParseArgs(const std::vector<std::string>& args) {
  RReceiveArgs r;
  bool haveAddress = false;
  TOptionReader reader;
  // --frames accepts 1 to INT32_MAX, so the 0 that means no limit can only come from leaving it
  // out.
  reader.Whole("--frames", r.Frames, 1, INT32_MAX)
      .Seconds("--seconds", r.Seconds)
      .Text("--out", r.OutDir)
      .Words([&](const std::string& word) {
        if (haveAddress) throw EUsage("unexpected argument " + word);
        RGroupAddress address = ParseGroupAddress(word);
        r.Group = address.Group;
        r.Port = address.Port;
        haveAddress = true;
      })
      .Read(args);
  // 0 is the no-limit value, so an explicit --seconds 0 is refused instead of silently meaning
  // forever.
  if (r.Seconds == 0 && reader.Given("--seconds"))
    throw EUsage("--seconds needs a number of seconds above 0");
  if (!haveAddress) throw EUsage("expected GROUP:PORT");
  return r;
}

int Receive(const std::vector<std::string>& args) {
  RReceiveArgs r = ParseArgs(args);
  if (!r.OutDir.empty()) std::filesystem::create_directories(r.OutDir);

  // The threads started below inherit this mask, so the stop signals reach only the wait at the
  // end of this function; the delivery thread raises SIGUSR1 there once enough frames came.
  sigset_t stopSignals, previous;
  sigemptyset(&stopSignals);
  for (int s : {SIGINT, SIGTERM, SIGUSR1}) sigaddset(&stopSignals, s);
  // The mask must be set before TUnpack and the client start their threads, or those threads could
  // take SIGINT and the process would end without the statistics.
  pthread_sigmask(SIG_BLOCK, &stopSignals, &previous);
  const pthread_t mainThread = pthread_self();

  // Atomic because the frame handler writes it from the delivery thread.
  std::atomic<bool> saveFailed{false};
  int status = 0;
  {
    tovik::TUnpack unpack;
    uint64_t frames = 0;
    unpack.SetFrameHandler([&](const uint8_t* data, int32_t size) {
      if (r.Frames != 0 && frames >= r.Frames) return;
      ++frames;
      PrintFrameLine(stdout, frames, data, size);
      if (!r.OutDir.empty()) {
        char name[32];
        // Frame 1 is saved as frame-000001.bin; names are zero-padded to six digits.
        std::snprintf(name, sizeof name, "frame-%06llu.bin", static_cast<unsigned long long>(frames));
        std::ofstream file(std::filesystem::path(r.OutDir) / name, std::ios::binary);
        file.write(reinterpret_cast<const char*>(data), size);
        file.close();
        // Checked after close, so a failure while flushing also counts.
        if (!file) {
          std::fprintf(stderr, "lecture receive: cannot save %s in %s\n", name, r.OutDir.c_str());
          saveFailed = true;
        }
      }
      // With no limit, frames is never 0 after the increment, so no signal is raised; with a
      // limit, only the frame that reaches it raises one.
      if (frames == r.Frames) pthread_kill(mainThread, SIGUSR1);
    });

    TMulticastClient client;
    try {
      client.Open(r.Group, r.Port, [&](const uint8_t* data, size_t size) { unpack.Receive(data, size); });
    } catch (...) {
      pthread_sigmask(SIG_SETMASK, &previous, nullptr);
      throw;
    }
    std::fprintf(stderr, "lecture receive: joined %s:%u, receive buffer %d bytes granted\n", r.Group.c_str(),
                 r.Port, client.ReceiveBufferGranted());

    // Computed even without a limit; only the timed branch reads it.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(r.Seconds);
    for (;;) {
      int sig;
      if (r.Seconds > 0) {
        auto left = std::chrono::duration<double>(deadline - std::chrono::steady_clock::now()).count();
        if (left <= 0) break;
        // The remaining seconds are split into whole seconds and nanoseconds: 2.5 s left gives {2,
        // 500000000}.
        timespec ts{static_cast<time_t>(left), static_cast<long>((left - std::floor(left)) * 1e9)};
        sig = sigtimedwait(&stopSignals, nullptr, &ts);
        // EAGAIN means the time ran out; any other failure, such as EINTR, loops and waits again
        // for what is left.
        if (sig < 0 && errno == EAGAIN) break;
      } else {
        sig = sigwaitinfo(&stopSignals, nullptr);
      }
      if (sig > 0) break;
    }
    // Closing first stops new datagrams, so WaitIdle can drain the intake to a final state.
    client.Close();
    unpack.WaitIdle();  // the handler is done with the counter before it is read here
    auto stats = unpack.Stats();
    std::fprintf(stderr,
                 "lecture receive: %llu frames printed; %llu datagrams accepted, %llu rejected, "
                 "%llu dropped by the kernel; %llu frames discarded incomplete\n",
                 static_cast<unsigned long long>(frames), static_cast<unsigned long long>(stats.Accepted),
                 static_cast<unsigned long long>(stats.Rejected),
                 static_cast<unsigned long long>(client.KernelDrops()),
                 static_cast<unsigned long long>(stats.FramesDiscarded));
  }
  // Restored after the block ends, once the intake and the client and their threads are gone.
  pthread_sigmask(SIG_SETMASK, &previous, nullptr);
  // Any frame that could not be saved makes the exit status 1, even though every frame was
  // printed.
  if (saveFailed) status = 1;
  return status;
}

TRegisterCommand reg(
    {"receive", "GROUP:PORT [--frames N] [--seconds S] [--out DIR]",
     "join a broadcast's screen channel and print each delivered frame (number, size, CRC-32)", Receive});

}  // namespace
}  // namespace lecture
