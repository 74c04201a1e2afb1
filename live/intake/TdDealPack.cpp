#include "live/intake/TdDealPack.h"

#include <algorithm>
#include <cstring>

#include "live/intake/HandOver.h"

namespace tovik {

namespace {
TIntakeLimits Sane(TIntakeLimits limits) {
  // A slot's byte total is 32-bit, and one frame must fit in what all slots may hold.
  limits.MaxCollectingBytes = std::clamp<int64_t>(limits.MaxCollectingBytes, 0, INT64_MAX / 2);
  limits.MaxFrameBytes =
      std::clamp<int64_t>(limits.MaxFrameBytes, 0, std::min<int64_t>(INT32_MAX, limits.MaxCollectingBytes));
  return limits;
}
}  // namespace

TTdDealPack::TTdDealPack(std::mutex& inputLock, TArrayQue& inputQueue, TSemaphore& inputSemaphore,
                         TIntakeGauge& gauge, TBufferCache& buffers, const TIntakeLimits& limits)
    : FInputLock(inputLock),
      FInputQueue(inputQueue),
      FInputSemaphore(inputSemaphore),
      FGauge(gauge),
      FBuffers(buffers),
      FLimits(Sane(limits)) {
  Start();
}

TTdDealPack::~TTdDealPack() {
  StopAndWait();
  ReleaseRecords<TFrameRecord>(FOutputQueue);
}

void TTdDealPack::Execute() {
  while (auto batch = TakeRecord<TPacketBatch>(*this, FInputSemaphore, FInputLock, FInputQueue)) {
    FGauge.InputBytes.fetch_sub(batch->Held, std::memory_order_relaxed);
    for (TPacketRecord& record : batch->Packets) {
      try {
        ProcessPacket(record.FrameId, record.PacketIndex, record.PacketCount, std::move(record.Payload),
                      record.PayloadSize);
      } catch (...) {
        // Out of memory while filing: this packet is lost, the stream goes on.
      }
    }
    batch.reset();
    FGauge.End(TIntakeGauge::Packets);
  }
}

void TTdDealPack::ProcessPacket(uint32_t frameId, uint32_t packetIndex, int32_t packetCount, TBytes payload,
                                int32_t payloadSize) {
  // The front end refuses these already; a direct caller gets the same rule.
  if (frameId == 0 || packetIndex >= MaxPacketCount || packetCount < 0 || packetCount > MaxPacketCount ||
      payloadSize < 0 || (payloadSize > 0 && !payload))
    return;

  TReassemblySlot* slot = nullptr;
  TReassemblySlot* free = nullptr;
  for (auto& s : FSlots) {
    if (s.FrameId == frameId) {
      slot = &s;
      break;
    }
    if (!free && s.FrameId == 0) free = &s;
  }
  if (!slot) {
    if (!free) {
      free = &FSlots[SmallestSlotExcept(nullptr)];
      Discard(*free);
    }
    slot = free;
    slot->FrameId = frameId;
  }

  if (packetCount != 0) SetExpectedCount(*slot, static_cast<uint16_t>(packetCount));

  if (packetIndex < slot->Parts.size() && slot->Parts[packetIndex].Filled) {
    // A repeat: the first copy stays, so the frame is neither completed early nor left with a
    // payload nobody owns. Its count may still have changed what completes the frame.
    FGauge.Counters.DuplicatePackets.fetch_add(1, std::memory_order_relaxed);
  } else {
    if (slot->TotalBytes + int64_t{payloadSize} > FLimits.MaxFrameBytes) {
      Discard(*slot);
      return;
    }
    AddPart(*slot, packetIndex, std::move(payload), payloadSize);
    while (FCollectingBytes > FLimits.MaxCollectingBytes) {
      int victim = SmallestSlotExcept(slot);
      if (victim < 0) break;
      Discard(FSlots[victim]);
    }
  }
  if (slot->ExpectedCount != 0 && slot->FilledBelowExpected == slot->ExpectedCount) Complete(*slot);
}

void TTdDealPack::AddPart(TReassemblySlot& slot, uint32_t packetIndex, TBytes payload, int32_t size) {
  if (packetIndex >= slot.Parts.size()) {
    // A high index costs a long part list before any payload arrives; it counts towards what
    // the slots may hold (up to 65550 entries each).
    const size_t oldSize = slot.Parts.size();
    slot.Parts.resize((packetIndex / TReassemblySlot::PartsStep + 1) * TReassemblySlot::PartsStep);
    int64_t grown = static_cast<int64_t>((slot.Parts.size() - oldSize) * sizeof(TPart));
    slot.HeldBytes += grown;
    FCollectingBytes += grown;
  }
  TPart& part = slot.Parts[packetIndex];
  part.Size = size;
  part.Payload = std::move(payload);
  part.Filled = true;
  slot.TotalBytes += size;
  int64_t held = static_cast<int64_t>(TBufferCache::BlockSize(static_cast<size_t>(size)));
  slot.HeldBytes += held;
  FCollectingBytes += held;
  ++slot.ReceivedCount;
  if (packetIndex < slot.ExpectedCount) ++slot.FilledBelowExpected;
}

void TTdDealPack::SetExpectedCount(TReassemblySlot& slot, uint16_t count) {
  // Packets of one frame normally agree on the count; when one does not, the filled entries are
  // counted again over the range that changed.
  uint16_t old = slot.ExpectedCount;
  if (count == old) return;
  size_t lo = std::min(old, count), hi = std::min<size_t>(std::max(old, count), slot.Parts.size());
  int changed = 0;
  for (size_t i = lo; i < hi; ++i) changed += slot.Parts[i].Filled;
  slot.FilledBelowExpected =
      count > old ? slot.FilledBelowExpected + changed : slot.FilledBelowExpected - changed;
  slot.ExpectedCount = count;
}

void TTdDealPack::ClearSlot(TReassemblySlot& slot) {
  FCollectingBytes -= slot.HeldBytes;
  if (slot.Parts.size() > TReassemblySlot::PartsStep) {
    std::vector<TPart>(TReassemblySlot::PartsStep).swap(slot.Parts);
  } else {
    for (auto& part : slot.Parts) part = TPart{};
  }
  slot.ExpectedCount = slot.ReceivedCount = slot.FilledBelowExpected = 0;
  slot.FrameId = 0;
  slot.TotalBytes = 0;
  slot.HeldBytes = 0;
}

void TTdDealPack::Discard(TReassemblySlot& slot) {
  if (slot.FrameId != 0) FGauge.Counters.FramesDiscarded.fetch_add(1, std::memory_order_relaxed);
  ClearSlot(slot);
}

int TTdDealPack::SmallestSlotExcept(const TReassemblySlot* keep) const {
  int best = -1;
  for (int i = 0; i < SlotCount; ++i) {
    const auto& s = FSlots[i];
    if (&s == keep || s.FrameId == 0) continue;
    if (best < 0 || s.FrameId < FSlots[best].FrameId) best = i;
  }
  return best;
}

void TTdDealPack::Complete(TReassemblySlot& slot) {
  // Only entries 0 .. ExpectedCount-1 make the frame; all of them are filled. Stray packets with
  // a larger index go with the slot.
  const size_t count = slot.ExpectedCount;
  std::unique_ptr<TFrameRecord> frame;
  try {
    frame = std::make_unique<TFrameRecord>();
    frame->FrameId = slot.FrameId;
    if (count == 1) {
      frame->Size = slot.Parts[0].Size;
      frame->Data = std::move(slot.Parts[0].Payload);
    } else {
      int64_t size = 0;
      for (size_t i = 0; i < count; ++i) size += slot.Parts[i].Size;
      frame->Size = static_cast<int32_t>(size);
      frame->Data = FBuffers.Get(static_cast<size_t>(size));
      uint8_t* out = frame->Data.get();
      for (size_t i = 0; i < count; ++i) {
        const TPart& part = slot.Parts[i];
        if (part.Size > 0) std::memcpy(out, part.Payload.get(), static_cast<size_t>(part.Size));
        out += part.Size;
      }
    }
    if (!frame->Data) frame->Data = FBuffers.Get(0);  // never hand out null
  } catch (const std::bad_alloc&) {
    Discard(slot);  // no memory for the frame: it is lost, the slot is free again
    return;
  }
  ClearSlot(slot);

  const int64_t held = HeldBytes(*frame);
  if (FGauge.OutputBytes.fetch_add(held, std::memory_order_relaxed) + held > FLimits.MaxQueuedBytes) {
    FGauge.OutputBytes.fetch_sub(held, std::memory_order_relaxed);
    FGauge.Counters.FramesDiscarded.fetch_add(1, std::memory_order_relaxed);
    return;
  }
  FGauge.Begin(TIntakeGauge::Frames);
  if (!PutRecord(FOutputLock, FOutputQueue, frame.get())) {
    FGauge.OutputBytes.fetch_sub(held, std::memory_order_relaxed);
    FGauge.Counters.FramesDiscarded.fetch_add(1, std::memory_order_relaxed);
    FGauge.End(TIntakeGauge::Frames);
    return;
  }
  frame.release();
  FGauge.Counters.FramesCompleted.fetch_add(1, std::memory_order_relaxed);
  FOutputSemaphore.release();
}

}  // namespace tovik
