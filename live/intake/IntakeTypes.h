#pragma once
// Records handed between the intake threads, the bounds that keep hostile traffic from exhausting
// memory, and the gauge that tells when the pipeline has nothing left in flight.
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <semaphore>
#include <vector>

#include "live/intake/BufferCache.h"

namespace tovik {

// Counts the records in a hand-over queue: one release per enqueue, one acquire per dequeue.
using TSemaphore = std::counting_semaphore<0x7FFFFFF + 1>;

// Called on the delivery thread with the frame's bytes, which are released when it returns.
using TFrameHandler = std::function<void(const uint8_t* data, int32_t size)>;

// One received datagram's packet, from the receiving thread to the reassembly thread.
struct TPacketRecord {
  uint32_t FrameId = 0;
  uint32_t PacketIndex = 0;
  int32_t PacketCount = 0;
  TBytes Payload;  // passes to a reassembly slot
  int32_t PayloadSize = 0;
};

// The packets of one socket read, handed over together: one record, one lock and one wake-up of
// the reassembly thread for the whole batch. Held counts what the packets hold.
struct TPacketBatch {
  std::vector<TPacketRecord> Packets;
  int64_t Held = 0;
};

// One completed frame, from the reassembly thread to the delivery thread.
struct TFrameRecord {
  TBytes Data;
  int32_t Size = 0;
  uint32_t FrameId = 0;
};

// What a queued record really holds in memory: its block (at least 1 KiB, so a flood of tiny
// datagrams is not free) and the record itself.
inline int64_t HeldBytes(const TPacketRecord& r) {
  return static_cast<int64_t>(TBufferCache::BlockSize(static_cast<size_t>(r.PayloadSize)) +
                              sizeof(TPacketRecord));
}
inline int64_t HeldBytes(const TFrameRecord& r) {
  return static_cast<int64_t>(TBufferCache::BlockSize(static_cast<size_t>(r.Size)) + sizeof(TFrameRecord));
}

// Bounds on what a sender can make the viewer hold. A real screen frame is a few megabytes.
struct TIntakeLimits {
  // A frame whose collected payload would exceed this is discarded with all its packets.
  int64_t MaxFrameBytes = 64 << 20;
  // Memory held by all frames being collected (payload blocks and part lists); beyond it the
  // frames with the smallest identifiers are evicted, as when the slots run out.
  int64_t MaxCollectingBytes = 256 << 20;
  // Memory held by the records waiting in each hand-over queue; beyond it a datagram is
  // rejected, or a completed frame discarded, instead of queued.
  int64_t MaxQueuedBytes = 256 << 20;
  // Freed payload and frame blocks kept for reuse.
  int64_t MaxCachedBytes = 32 << 20;
};

// What happened to the traffic so far; every field only grows.
struct TIntakeStats {
  uint64_t Accepted = 0;          // datagrams queued by Receive
  uint64_t Rejected = 0;          // datagrams refused by Receive (short, bad header, over a bound)
  uint64_t DuplicatePackets = 0;  // repeats of a packet already filed, dropped
  uint64_t FramesCompleted = 0;
  uint64_t FramesDiscarded = 0;  // evicted, oversized, or refused by a full output queue
  uint64_t FramesDelivered = 0;  // handed to the handler (or to nobody when none is set)
};

// Shared by the front end and its two threads.
class TIntakeGauge {
 public:
  struct TCounters {
    std::atomic<uint64_t> Accepted{0}, Rejected{0}, DuplicatePackets{0}, FramesCompleted{0},
        FramesDiscarded{0}, FramesDelivered{0};
  };

  // Work in flight, by stage: queued packets and the packet being filed; queued frames and the
  // frame being delivered. A stage that turns a packet into a frame adds the frame before it ends
  // the packet, so "nothing in flight" is never seen too early.
  enum TStage { Packets, Frames };
  void Begin(TStage stage) { FPending[stage].fetch_add(1, std::memory_order_relaxed); }
  void End(TStage stage) {
    if (FPending[stage].fetch_sub(1, std::memory_order_acq_rel) == 1) {
      std::lock_guard lock(FIdleLock);
      FIdle.notify_all();
    }
  }
  // Until every packet queued so far has been filed.
  void WaitFiled() {
    Wait([this] { return Zero(Packets); });
  }
  // Until, in addition, every frame completed from them has been delivered.
  void WaitIdle() {
    Wait([this] { return Zero(Packets) && Zero(Frames); });
  }

  TIntakeStats Snapshot() const;

  TCounters Counters;
  std::atomic<int64_t> InputBytes{0};   // HeldBytes of the records in the input queue
  std::atomic<int64_t> OutputBytes{0};  // HeldBytes of the records in the output queue

 private:
  bool Zero(TStage stage) const { return FPending[stage].load(std::memory_order_acquire) == 0; }
  template <class Pred>
  void Wait(Pred done) {
    std::unique_lock lock(FIdleLock);
    FIdle.wait(lock, done);
  }

  std::atomic<int64_t> FPending[2]{};
  std::mutex FIdleLock;
  std::condition_variable FIdle;
};

inline TIntakeStats TIntakeGauge::Snapshot() const {
  auto get = [](const std::atomic<uint64_t>& v) { return v.load(std::memory_order_relaxed); };
  return {get(Counters.Accepted),        get(Counters.Rejected),        get(Counters.DuplicatePackets),
          get(Counters.FramesCompleted), get(Counters.FramesDiscarded), get(Counters.FramesDelivered)};
}

}  // namespace tovik
