#pragma once
// The reassembly thread: takes batches of packet records from the front end's queue, files them into 50
// slots, one frame per slot, and queues every completed frame for the delivery thread.
#include <array>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "common/platform/Thread.h"
#include "live/intake/IntakeTypes.h"
#include "live/intake/Queue.h"

namespace tovik {

// One packet's place in its frame; an entry that is not Filled is a hole (an empty payload is
// not a hole: a 32-byte datagram still counts).
struct TPart {
  int32_t Size = 0;
  TBytes Payload;
  bool Filled = false;
};

struct TReassemblySlot {
  static constexpr size_t PartsStep = 50;

  uint16_t ExpectedCount = 0;  // 0 until a packet announces a nonzero count
  uint16_t ReceivedCount = 0;  // distinct packets filed
  uint32_t FrameId = 0;        // 0: the slot is free
  int32_t TotalBytes = 0;
  std::vector<TPart> Parts = std::vector<TPart>(PartsStep);
  // Filled entries below ExpectedCount: the frame is whole when this reaches ExpectedCount.
  uint16_t FilledBelowExpected = 0;
  // Memory the slot holds beyond an empty one: payload blocks and part-list growth.
  int64_t HeldBytes = 0;
};

class TTdDealPack final : public lecture::TThread {
 public:
  static constexpr int SlotCount = 50;
  // Largest packet count (and one past the largest index) the 16-bit counters can complete.
  static constexpr int64_t MaxPacketCount = 65535;

  // Shares the front end's critical section, input queue and input semaphore; starts at once.
  TTdDealPack(std::mutex& inputLock, TArrayQue& inputQueue, TSemaphore& inputSemaphore, TIntakeGauge& gauge,
              TBufferCache& buffers, const TIntakeLimits& limits);
  // Stops and joins the thread, then releases the frames still in the output queue.
  ~TTdDealPack() override;

  std::mutex& OutputLock() { return FOutputLock; }
  TArrayQue& OutputQueue() { return FOutputQueue; }
  TSemaphore& OutputSemaphore() { return FOutputSemaphore; }

  // Files one packet; runs on the reassembly thread only.
  void ProcessPacket(uint32_t frameId, uint32_t packetIndex, int32_t packetCount, TBytes payload,
                     int32_t payloadSize);
  void AddPart(TReassemblySlot& slot, uint32_t packetIndex, TBytes payload, int32_t size);
  void ClearSlot(TReassemblySlot& slot);

  // For inspection while the pipeline is idle.
  const std::array<TReassemblySlot, SlotCount>& Slots() const { return FSlots; }

 protected:
  void Execute() override;
  void TerminatedSet() override { FInputSemaphore.release(); }

 private:
  void SetExpectedCount(TReassemblySlot& slot, uint16_t count);
  void Discard(TReassemblySlot& slot);
  int SmallestSlotExcept(const TReassemblySlot* keep) const;
  void Complete(TReassemblySlot& slot);

  std::mutex& FInputLock;
  TArrayQue& FInputQueue;
  TSemaphore& FInputSemaphore;
  TIntakeGauge& FGauge;
  TBufferCache& FBuffers;
  const TIntakeLimits FLimits;

  std::array<TReassemblySlot, SlotCount> FSlots;
  int64_t FCollectingBytes = 0;

  std::mutex FOutputLock;
  TArrayQue FOutputQueue;
  TSemaphore FOutputSemaphore{0};
};

}  // namespace tovik
