/*
 * SplitFrame checks its arguments and computes the datagram count. It then builds each datagram as
 * the 32-byte text header from WritePacketHeader followed by that packet's slice of the frame.
 */
#include "live/intake/FrameSplitter.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <stdexcept>

namespace tovik {

void WritePacketHeader(uint8_t* out, int32_t packetCount, uint32_t packetIndex, uint32_t frameId) {
  char text[33];
  // Three 10-digit fields and two blanks make exactly 32 characters; the 33rd byte holds
  // snprintf's terminator, which is not copied.
  std::snprintf(text, sizeof text, "%010d %010u %010u", packetCount, packetIndex, frameId);
  std::memcpy(out, text, 32);
}

std::vector<std::vector<uint8_t>> SplitFrame(const uint8_t* data, size_t size, uint32_t frameId,
                                             size_t payloadPerDatagram) {
  if (frameId == 0 || frameId > INT32_MAX) throw std::invalid_argument("frame identifier out of range");
  if (payloadPerDatagram == 0 || payloadPerDatagram > MaxDatagramPayload)
    throw std::invalid_argument("payload per datagram out of range");
  // For example, 100000 bytes at 65475 per datagram give 2 datagrams, the second carrying 34525;
  // an empty frame still gives 1.
  size_t count = std::max<size_t>(1, (size + payloadPerDatagram - 1) / payloadPerDatagram);
  if (count > 65535) throw std::invalid_argument("frame too large for 65535 datagrams");
  std::vector<std::vector<uint8_t>> datagrams(count);
  for (size_t i = 0; i < count; ++i) {
    size_t offset = i * payloadPerDatagram;
    // The inner min keeps the subtraction from wrapping when the frame is empty.
    size_t n = std::min(payloadPerDatagram, size - std::min(size, offset));
    auto& d = datagrams[i];
    d.resize(32 + n);
    WritePacketHeader(d.data(), static_cast<int32_t>(count), static_cast<uint32_t>(i), frameId);
    if (n > 0) std::memcpy(d.data() + 32, data + offset, n);
  }
  return datagrams;
}

}  // namespace tovik
