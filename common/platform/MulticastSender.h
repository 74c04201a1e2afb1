#pragma once
// Sends datagrams to an IP multicast group: the teacher's side of a broadcast, and the traffic
// source of the multicast tests and benchmarks.
#include <cstddef>
#include <cstdint>
#include <string>

#include "common/platform/MulticastClient.h"

namespace lecture {

class TMulticastSender {
 public:
  // Throws EMulticast when the group is not a multicast address or the socket cannot be set up.
  // A time-to-live of 1 keeps the traffic on the local network; loop lets receivers on this host
  // hear it.
  TMulticastSender(const std::string& group, uint16_t port, int ttl = 1, bool loop = true);
  ~TMulticastSender();
  TMulticastSender(const TMulticastSender&) = delete;
  TMulticastSender& operator=(const TMulticastSender&) = delete;

  // Sends one datagram; throws EMulticast when the system refuses it.
  void Send(const uint8_t* data, size_t size);

 private:
  int FSocket = -1;
  uint32_t FGroup = 0;
  uint16_t FPort = 0;
};

}  // namespace lecture
