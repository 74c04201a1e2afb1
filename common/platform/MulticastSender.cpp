/*
 * Opens one UDP socket at construction, sets its multicast time-to-live and loopback, and sends
 * each datagram to the group and port fixed then; the destructor closes the socket.
 */
#include "common/platform/MulticastSender.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace lecture {

TMulticastSender::TMulticastSender(const std::string& group, uint16_t port, int ttl, bool loop)
    : FGroup(ParseMulticastGroup(group)), FPort(port) {
  FSocket = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  if (FSocket < 0) throw EMulticast(std::string("socket: ") + std::strerror(errno));
  unsigned char ttlByte = static_cast<unsigned char>(ttl), loopByte = loop ? 1 : 0;
  setsockopt(FSocket, IPPROTO_IP, IP_MULTICAST_TTL, &ttlByte, sizeof ttlByte);
  setsockopt(FSocket, IPPROTO_IP, IP_MULTICAST_LOOP, &loopByte, sizeof loopByte);
}

TMulticastSender::~TMulticastSender() {
  if (FSocket >= 0) close(FSocket);
}

void TMulticastSender::Send(const uint8_t* data, size_t size) {
  sockaddr_in to{};
  to.sin_family = AF_INET;
  to.sin_port = htons(FPort);
  to.sin_addr.s_addr = FGroup;
  // A send interrupted by a signal is retried; any other failure throws with the system's reason.
  for (;;) {
    if (sendto(FSocket, data, size, 0, reinterpret_cast<sockaddr*>(&to), sizeof to) >= 0) return;
    if (errno != EINTR) throw EMulticast(std::string("send: ") + std::strerror(errno));
  }
}

}  // namespace lecture
