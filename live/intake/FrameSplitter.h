#pragma once
// The sending side of the screen channel: cuts one frame into datagrams that TUnpack puts back
// together.
#include <cstddef>
#include <cstdint>
#include <vector>

namespace tovik {

// Largest payload per datagram that fits the receiver's 65536-byte read. IPv4 itself caps a UDP
// datagram at 65507 bytes, so a sender over a real socket uses at most 65475.
constexpr size_t MaxDatagramPayload = 65536 - 32;
constexpr size_t MaxUdpPayload = 65507 - 32;

// Writes the 32-byte header: count, index and identifier as ten zero-padded digits, separated by
// a blank.
void WritePacketHeader(uint8_t* out, int32_t packetCount, uint32_t packetIndex, uint32_t frameId);

// The datagrams of one frame, in packet order, each carrying at most payloadPerDatagram bytes of
// it (an empty frame is one datagram with no payload). Throws std::invalid_argument for frame
// identifier 0 or above 2147483647, a payload size of 0 or above MaxDatagramPayload, or a frame
// that would take more than 65535 datagrams.
std::vector<std::vector<uint8_t>> SplitFrame(const uint8_t* data, size_t size, uint32_t frameId,
                                             size_t payloadPerDatagram);

}  // namespace tovik
