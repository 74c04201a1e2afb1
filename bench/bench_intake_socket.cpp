// Real multicast traffic on loopback, paced at several rates: the multicast client feeding the
// whole intake (checksum-only handler) beside a bare recv() loop on the same traffic. Reports
// the rate achieved and the loss of each. Run only inside a private network namespace, through
// bench/intake_socket.sh.
#include <arpa/inet.h>
#include <benchmark/benchmark.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "common/platform/MulticastClient.h"
#include "common/platform/MulticastSender.h"
#include "live/intake/FrameSplitter.h"
#include "live/intake/Unpack.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr const char* Group = "239.255.40.1";
constexpr uint16_t Port = 46300;
constexpr size_t FrameBytes = 960000;
// Each iteration sends these 100 frames of 960000 bytes, 96 MB of payload plus headers.
constexpr int Frames = 100;

// Shared between the receiving side and the benchmark thread. Relaxed order is enough here because
// the benchmark reads the counters only after WaitQuiet. LastNs holds the steady_clock time of the
// latest arrival and closes the measured interval.
struct RReceiverTally {
  std::atomic<uint64_t> Datagrams{0}, Bytes{0};
  std::atomic<int64_t> LastNs{0};
  void Count(size_t size) {
    Datagrams.fetch_add(1, std::memory_order_relaxed);
    Bytes.fetch_add(size, std::memory_order_relaxed);
    LastNs.store(Clock::now().time_since_epoch().count(), std::memory_order_relaxed);
  }
};

// The simplest receiver there is: one blocking recv() per datagram, nothing done with it.
class TBareReceiver {
 public:
  // SO_REUSEADDR lets several sockets bind the same multicast port. On Linux, SO_RCVBUFFORCE sets
  // the receive buffer above the rmem_max limit but needs CAP_NET_ADMIN.
  explicit TBareReceiver(RReceiverTally& tally) : FTally(tally) {
    FSocket = socket(AF_INET, SOCK_DGRAM, 0);
    int one = 1, size = lecture::TMulticastClient::DefaultReceiveBuffer;
    setsockopt(FSocket, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    setsockopt(FSocket, SOL_SOCKET, SO_RCVBUFFORCE, &size, sizeof size);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(Port);
    addr.sin_addr.s_addr = lecture::ParseMulticastGroup(Group);
    bind(FSocket, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    ip_mreq mreq{};
    mreq.imr_multiaddr.s_addr = addr.sin_addr.s_addr;
    setsockopt(FSocket, IPPROTO_IP, IP_ADD_MEMBERSHIP, &mreq, sizeof mreq);
    FThread = std::thread([this] {
      // 65536 bytes holds any UDP datagram, so none is cut short.
      std::vector<uint8_t> buffer(65536);
      for (;;) {
        ssize_t n = recv(FSocket, buffer.data(), buffer.size(), 0);
        if (n <= 0) return;  // shutdown
        FTally.Count(static_cast<size_t>(n));
      }
    });
  }
  ~TBareReceiver() {
    // On Linux, shutdown makes the blocked recv return 0, which ends the thread. join must come
    // after it or it would wait forever, and close comes last so the thread never reads from a
    // closed descriptor.
    shutdown(FSocket, SHUT_RD);
    FThread.join();
    close(FSocket);
  }

 private:
  RReceiverTally& FTally;
  int FSocket;
  std::thread FThread;
};

// Sends Frames frames at rateMBps (0: as fast as possible); returns the first send time.
std::pair<Clock::time_point, uint64_t> SendPaced(size_t payload, double rateMBps) {
  std::vector<uint8_t> frame(FrameBytes);
  for (size_t i = 0; i < frame.size(); ++i) frame[i] = static_cast<uint8_t>(i * 11);
  lecture::TMulticastSender sender(Group, Port);
  auto datagrams = tovik::SplitFrame(frame.data(), frame.size(), 1, payload);
  const auto start = Clock::now();
  double bytes = 0;
  uint64_t sent = 0;
  for (uint32_t id = 1; id <= Frames; ++id) {
    for (size_t i = 0; i < datagrams.size(); ++i) {
      // The same split datagrams are reused for every frame; only the count, index and frame id
      // are rewritten, so each frame gets its own id.
      tovik::WritePacketHeader(datagrams[i].data(), static_cast<int32_t>(datagrams.size()),
                               static_cast<uint32_t>(i), id);
      if (rateMBps > 0) {
        // A datagram is due once the bytes sent so far would take that long at the given rate.
        // Example: at 100 MB/s, after 60 000 000 bytes it is due 0.6 s after start. The sender
        // spins on the clock until then.
        auto due = start + std::chrono::duration_cast<Clock::duration>(
                               std::chrono::duration<double>(bytes / (rateMBps * 1e6)));
        while (Clock::now() < due) {
        }
      }
      sender.Send(datagrams[i].data(), datagrams[i].size());
      bytes += static_cast<double>(datagrams[i].size());
      ++sent;
    }
  }
  return {start, sent};
}

// Waits until nothing has arrived for a while: the tail of the traffic is in, or lost.
void WaitQuiet(const RReceiverTally& tally) {
  // ~0 makes the first check always pass. Each pass then sleeps 100 ms, so the wait ends after the
  // first 100 ms with no new datagram; if nothing ever arrives, that is after about 100 ms.
  uint64_t seen = ~0ull;
  while (tally.Datagrams.load() != seen) {
    seen = tally.Datagrams.load();
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
}

void BM_MulticastReceive(benchmark::State& state) {
  const size_t payload = static_cast<size_t>(state.range(0));
  const double rate = static_cast<double>(state.range(1));
  // The third argument chooses the path: 1 is the full intake, 0 the bare recv loop.
  const bool intake = state.range(2) == 1;
  for (auto _ : state) {
    // Fresh counters on each iteration, so every run is counted on its own.
    RReceiverTally tally;
    uint64_t sent = 0, frames = 0, kernelDrops = 0;
    Clock::time_point start;
    if (intake) {
      tovik::TUnpack unpack;
      std::atomic<uint64_t> sink{0};
      unpack.SetFrameHandler([&](const uint8_t* data, int32_t size) {
        uint64_t sum = 0;
        for (int32_t i = 0; i + 8 <= size; i += 8) {
          uint64_t w;
          std::memcpy(&w, data + i, 8);
          sum ^= w;
        }
        sink ^= sum;
      });
      lecture::TMulticastClient client;
      // As the viewer reads: each socket read's datagrams handed over at once.
      client.OpenBatches(Group, Port, [&](const lecture::RDatagram* datagrams, size_t count) {
        unpack.ReceiveBatch(datagrams, count);
        for (size_t i = 0; i < count; ++i) tally.Count(datagrams[i].Size);
      });
      std::tie(start, sent) = SendPaced(payload, rate);
      WaitQuiet(tally);
      // The client is closed only after traffic is quiet, so no further callbacks arrive. WaitIdle
      // then lets every frame in flight reach the handler before FramesDelivered is read.
      client.Close();
      unpack.WaitIdle();
      frames = unpack.Stats().FramesDelivered;
      kernelDrops = client.KernelDrops();
    } else {
      TBareReceiver receiver(tally);
      std::tie(start, sent) = SendPaced(payload, rate);
      WaitQuiet(tally);
    }
    // The interval runs from the first send to the last arrival. LastNs is a raw steady_clock
    // count, turned back into a duration on the same clock.
    double seconds =
        std::chrono::duration<double>(Clock::duration(tally.LastNs.load()) - start.time_since_epoch())
            .count();
    // With UseManualTime this interval is reported in place of the iteration's wall time, which
    // also includes WaitQuiet's trailing sleeps.
    state.SetIterationTime(seconds);
    state.counters["MB/s"] = static_cast<double>(tally.Bytes.load()) / seconds / 1e6;
    // Example: 15295 received of 16100 sent gives 5.00.
    state.counters["loss_%"] =
        100.0 * (1.0 - static_cast<double>(tally.Datagrams.load()) / static_cast<double>(sent));
    if (intake) {
      state.counters["frames"] = static_cast<double>(frames);
      state.counters["kernel_drops"] = static_cast<double>(kernelDrops);
    }
  }
  // The same traffic into a bare recv() loop is the floor.
  if (intake)
    state.SetLabel("floor=BM_MulticastReceive/payload:" + std::to_string(payload) +
                   "/MBps:" + std::to_string(state.range(1)) + "/intake:0");
}

void Rates(benchmark::internal::Benchmark* b) {
  b->ArgNames({"payload", "MBps", "intake"});
  // Two payloads × five rates × two receivers gives 20 runs. Rate 0 means unpaced, through
  // SendPaced's rateMBps > 0 check.
  for (int64_t payload : {60000, 1400})
    for (int64_t rate : {100, 200, 400, 800, 0})
      for (int64_t intake : {0, 1}) b->Args({payload, rate, intake});
}
// Each run is a single iteration, a single send of all the frames.
BENCHMARK(BM_MulticastReceive)->Apply(Rates)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  // Only the variable's presence is checked, not its value.
  if (!std::getenv("LECTURE_PRIVATE_NETWORK")) {
    std::fprintf(
        stderr,
        "run through bench/intake_socket.sh: multicast benchmarks stay inside a private network namespace\n");
    return 1;
  }
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
