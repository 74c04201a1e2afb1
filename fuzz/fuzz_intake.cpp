// Sequences of datagrams through the intake front end and its reassembly. The input is cut into
// datagrams: a control byte either takes the next bytes as a raw datagram (headers of any shape)
// or builds a well-formed header from small numbers, so that frames really collect, complete,
// repeat and get evicted. After the pipeline drains, every slot must be consistent and every
// delivered frame must have respected the bounds.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

#include "live/intake/FrameSplitter.h"
#include "live/intake/Unpack.h"

namespace {

void Check(bool ok, const char* what) {
  if (!ok) {
    std::fprintf(stderr, "broken: %s\n", what);
    __builtin_trap();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  tovik::TIntakeLimits limits;
  limits.MaxFrameBytes = 4096;
  limits.MaxCollectingBytes = 16384;
  limits.MaxQueuedBytes = 1 << 20;
  limits.MaxCachedBytes = 1 << 16;
  tovik::TUnpack unpack(limits);
  unpack.SetFrameHandler([](const uint8_t* bytes, int32_t n) {
    Check(bytes != nullptr, "null frame");
    Check(n >= 0 && n <= 4096, "frame beyond the bound");
    volatile uint8_t touch = n > 0 ? bytes[0] ^ bytes[n - 1] : 0;  // every byte was filled (ASan/MSan)
    (void)touch;
  });

  std::vector<uint8_t> d;
  size_t at = 0;
  while (at < size) {
    uint8_t control = data[at++];
    size_t length = control >> 1;
    if (control & 1) {
      // Raw: up to 127 bytes as they come.
      length = std::min(length, size - at);
      d.assign(data + at, data + at + length);
      at += length;
    } else {
      // Built: count, index, identifier from the next three bytes, then a short payload.
      if (size - at < 3) break;
      int32_t count = data[at] % 6;
      uint32_t index = data[at + 1] % 8;
      uint32_t id = data[at + 2] % 60 + 1;  // more identifiers than slots
      at += 3;
      length = std::min(length, size - at);
      d.resize(32 + length);
      tovik::WritePacketHeader(d.data(), count, index, id);
      std::memcpy(d.data() + 32, data + at, length);
      at += length;
    }
    unpack.Receive(d.data(), d.size());
  }
  unpack.WaitIdle();

  for (const auto& slot : unpack.DealPack().Slots()) {
    int64_t total = 0;
    int filled = 0, below = 0;
    for (size_t i = 0; i < slot.Parts.size(); ++i) {
      const auto& part = slot.Parts[i];
      if (!part.Filled) {
        Check(!part.Payload && part.Size == 0, "payload in a hole");
        continue;
      }
      total += part.Size;
      ++filled;
      if (i < slot.ExpectedCount) ++below;
    }
    Check(slot.Parts.size() % tovik::TReassemblySlot::PartsStep == 0 && !slot.Parts.empty(), "part list size");
    Check(total == slot.TotalBytes, "total bytes");
    Check(filled == slot.ReceivedCount, "received count");
    Check(below == slot.FilledBelowExpected, "filled below the expected count");
    Check(slot.TotalBytes <= 4096, "frame over the bound while collecting");
    if (slot.FrameId == 0) Check(filled == 0 && slot.ExpectedCount == 0, "free slot holds packets");
    if (slot.ExpectedCount != 0) Check(below < slot.ExpectedCount, "complete frame left in a slot");
  }
  auto stats = unpack.Stats();
  Check(stats.FramesDelivered == stats.FramesCompleted, "frames lost between the threads");
  return 0;
}
