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

size_t TUnpack::ReceiveBatch(const lecture::RDatagram* datagrams, size_t count) {
  if (!datagrams) return 0;
  size_t accepted = 0;
  for (size_t from = 0; from < count; from += ChunkSize)
    accepted += ReceiveChunk(datagrams + from, std::min(ChunkSize, count - from));
  return accepted;
}

size_t TUnpack::ReceiveChunk(const lecture::RDatagram* datagrams, size_t count) {
  std::unique_ptr<TPacketBatch> batch;
  try {
    batch = std::make_unique<TPacketBatch>();
    batch->Packets.reserve(count);
  } catch (const std::bad_alloc&) {
    FGauge.Counters.Rejected.fetch_add(count, std::memory_order_relaxed);
    return 0;
  }
  // Every header first: what is refused costs no block, and the rest is counted against the
  // bound and given its blocks once for the whole read rather than once a datagram.
  const uint8_t* payloads[ChunkSize];
  size_t sizes[ChunkSize];
  uint64_t rejected = 0;
  for (size_t i = 0; i < count; ++i) {
    const uint8_t* data = datagrams[i].Data;
    const size_t size = datagrams[i].Size;
    int32_t packetCount;
    uint32_t index, id;
    if (!data || size < HeaderSize || size > MaxDatagramSize || !ParseHeader(data, packetCount, index, id) ||
        id == 0 || packetCount < 0 || packetCount > TTdDealPack::MaxPacketCount ||
        index >= TTdDealPack::MaxPacketCount) {
      ++rejected;
      continue;
    }
    TPacketRecord& record = batch->Packets.emplace_back();
    record.FrameId = id;
    record.PacketIndex = index;
    record.PacketCount = packetCount;
    record.PayloadSize = static_cast<int32_t>(size - HeaderSize);
    payloads[batch->Packets.size() - 1] = data + HeaderSize;
    sizes[batch->Packets.size() - 1] = size - HeaderSize;
    batch->Held += HeldBytes(record);
  }
  const int64_t before = FGauge.InputBytes.fetch_add(batch->Held, std::memory_order_relaxed);
  if (before + batch->Held > FLimits.MaxQueuedBytes) {
    const size_t all = batch->Packets.size();
    FGauge.InputBytes.fetch_sub(KeepWhatFits(*batch, before), std::memory_order_relaxed);
    rejected += all - batch->Packets.size();
  }
  const size_t kept = batch->Packets.size();
  TBytes blocks[ChunkSize];
  try {
    FBuffers.Get(sizes, kept, blocks);
  } catch (const std::bad_alloc&) {
    // The datagrams without a block are lost; those that got one go on.
  }
  size_t filled = 0;
  int64_t unheld = 0;
  for (size_t i = 0; i < kept; ++i) {
    TPacketRecord& record = batch->Packets[i];
    if (!blocks[i]) {
      unheld += HeldBytes(record);
      continue;
    }
    if (sizes[i] > 0) std::memcpy(blocks[i].get(), payloads[i], sizes[i]);
    record.Payload = std::move(blocks[i]);
    if (filled != i) batch->Packets[filled] = std::move(record);
    ++filled;
  }
  if (filled != kept) {
    batch->Packets.resize(filled);
    batch->Held -= unheld;
    FGauge.InputBytes.fetch_sub(unheld, std::memory_order_relaxed);
    rejected += kept - filled;
  }
  if (rejected) FGauge.Counters.Rejected.fetch_add(rejected, std::memory_order_relaxed);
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

int64_t TUnpack::KeepWhatFits(TPacketBatch& batch, int64_t before) {
  // Reserving the whole read passed the bound: the datagrams that still fit, in their order, stay.
  int64_t room = FLimits.MaxQueuedBytes - before, kept = 0;
  size_t keep = 0;
  while (keep < batch.Packets.size() && kept + HeldBytes(batch.Packets[keep]) <= room)
    kept += HeldBytes(batch.Packets[keep++]);
  const int64_t dropped = batch.Held - kept;
  batch.Packets.resize(keep);
  batch.Held = kept;
  return dropped;
}

}  // namespace tovik
