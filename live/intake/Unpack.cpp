#include "live/intake/Unpack.h"

#include <algorithm>
#include <cstring>

#include "live/intake/HandOver.h"

namespace tovik {

namespace {

constexpr int FieldWidth = 10;

// A ten-character field as a standard string-to-integer conversion reads it: leading blanks, an
// optional sign, then digits up to the end of the field.
bool ParseField(const char* p, int32_t& value) {
  const char* end = p + FieldWidth;
  while (p < end && *p == ' ') ++p;
  bool negative = false;
  if (p < end && (*p == '+' || *p == '-')) negative = *p++ == '-';
  if (p == end) return false;
  int64_t v = 0;
  for (; p < end; ++p) {
    if (*p < '0' || *p > '9') return false;
    v = v * 10 + (*p - '0');  // at most ten digits: no overflow in 64 bits
  }
  if (negative) v = -v;
  if (v < INT32_MIN || v > INT32_MAX) return false;
  value = static_cast<int32_t>(v);
  return true;
}

}  // namespace

TUnpack::TUnpack(const TIntakeLimits& limits)
    : FLimits(limits), FBuffers(static_cast<size_t>(std::max<int64_t>(0, limits.MaxCachedBytes))) {
  FDealPack = std::make_unique<TTdDealPack>(FLock, FQueue, FSemaphore, FGauge, FBuffers, FLimits);
  FDealFrame = std::make_unique<TTdDealFrame>(FDealPack->OutputLock(), FDealPack->OutputQueue(),
                                              FDealPack->OutputSemaphore(), FGauge);
}

TUnpack::~TUnpack() {
  // The delivery thread waits on the reassembly thread's semaphore, so it goes first; each
  // thread is woken by its own Terminate and joined before anything it uses is freed.
  FDealFrame.reset();
  FDealPack.reset();
  ReleaseRecords<TPacketBatch>(FQueue);
}

void TUnpack::SetFrameHandler(TFrameHandler handler) {
  FDealFrame->SetFrameHandler(std::move(handler));
}

bool TUnpack::ParseHeader(const uint8_t* data, int32_t& packetCount, uint32_t& packetIndex,
                          uint32_t& frameId) {
  char text[HeaderSize];
  std::memcpy(text, data, HeaderSize);
  int32_t count, index, id;
  if (!ParseField(text, count) || !ParseField(text + 11, index) || !ParseField(text + 22, id)) return false;
  packetCount = count;
  packetIndex = static_cast<uint32_t>(index);
  frameId = static_cast<uint32_t>(id);
  return true;
}

int32_t TUnpack::Receive(const uint8_t* data, size_t size) {
  const lecture::RDatagram datagram{data, size};
  return ReceiveBatch(&datagram, 1) == 1 ? 0 : -1;
}

bool TUnpack::AddRecord(TPacketBatch& batch, const uint8_t* data, size_t size) {
  if (!data || size < HeaderSize || size > MaxDatagramSize) return false;
  int32_t count;
  uint32_t index, id;
  if (!ParseHeader(data, count, index, id)) return false;
  if (id == 0 || count < 0 || count > TTdDealPack::MaxPacketCount || index >= TTdDealPack::MaxPacketCount)
    return false;
  TPacketRecord record;
  record.FrameId = id;
  record.PacketIndex = index;
  record.PacketCount = count;
  record.PayloadSize = static_cast<int32_t>(size - HeaderSize);
  const int64_t held = HeldBytes(record);
  if (FGauge.InputBytes.fetch_add(held, std::memory_order_relaxed) + held > FLimits.MaxQueuedBytes) {
    FGauge.InputBytes.fetch_sub(held, std::memory_order_relaxed);
    return false;
  }
  try {
    record.Payload = FBuffers.Get(static_cast<size_t>(record.PayloadSize));
    if (record.PayloadSize > 0) std::memcpy(record.Payload.get(), data + HeaderSize, size - HeaderSize);
    batch.Packets.push_back(std::move(record));
  } catch (const std::bad_alloc&) {
    FGauge.InputBytes.fetch_sub(held, std::memory_order_relaxed);
    return false;
  }
  batch.Held += held;
  return true;
}

size_t TUnpack::ReceiveBatch(const lecture::RDatagram* datagrams, size_t count) {
  if (!datagrams || count == 0) return 0;
  std::unique_ptr<TPacketBatch> batch;
  try {
    batch = std::make_unique<TPacketBatch>();
    batch->Packets.reserve(count);
  } catch (const std::bad_alloc&) {
    FGauge.Counters.Rejected.fetch_add(count, std::memory_order_relaxed);
    return 0;
  }
  for (size_t i = 0; i < count; ++i)
    if (!AddRecord(*batch, datagrams[i].Data, datagrams[i].Size))
      FGauge.Counters.Rejected.fetch_add(1, std::memory_order_relaxed);
  const size_t accepted = batch->Packets.size();
  if (accepted == 0) return 0;
  const int64_t held = batch->Held;
  FGauge.Begin(TIntakeGauge::Packets);
  if (!PutRecord(FLock, FQueue, batch.get())) {
    // The queue could not grow: nothing was stored, so nothing may be counted for the thread.
    FGauge.InputBytes.fetch_sub(held, std::memory_order_relaxed);
    FGauge.Counters.Rejected.fetch_add(accepted, std::memory_order_relaxed);
    FGauge.End(TIntakeGauge::Packets);
    return 0;
  }
  batch.release();
  FGauge.Counters.Accepted.fetch_add(accepted, std::memory_order_relaxed);
  FSemaphore.release();
  return accepted;
}

}  // namespace tovik
