#include "common/platform/MulticastClient.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

namespace lecture {

namespace {

[[noreturn]] void Fail(const std::string& what) {
  throw EMulticast(what + ": " + std::strerror(errno));
}

}  // namespace

uint32_t ParseMulticastGroup(const std::string& group) {
  in_addr addr{};
  if (inet_pton(AF_INET, group.c_str(), &addr) != 1 || !IN_MULTICAST(ntohl(addr.s_addr)))
    throw EMulticast("not an IPv4 multicast group: " + group);
  return addr.s_addr;
}

void TMulticastClient::Open(const std::string& group, uint16_t port, TDatagramHandler onRead,
                            int receiveBufferBytes) {
  if (FSocket >= 0) throw std::logic_error("multicast client already open");
  const uint32_t groupAddr = ParseMulticastGroup(group);

  int s = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  if (s < 0) Fail("socket");
  auto fail = [s](const std::string& what) {
    int saved = errno;
    close(s);
    errno = saved;
    Fail(what);
  };
  int one = 1, zero = 0;
  if (setsockopt(s, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one) < 0) fail("SO_REUSEADDR");
  // Only this group's traffic, even when another socket of the process joins a second group on
  // the same port.
  setsockopt(s, IPPROTO_IP, IP_MULTICAST_ALL, &zero, sizeof zero);
  setsockopt(s, SOL_SOCKET, SO_RXQ_OVFL, &one, sizeof one);
  // Beyond net.core.rmem_max only the forced variant works, and only with the privilege for it.
  if (setsockopt(s, SOL_SOCKET, SO_RCVBUFFORCE, &receiveBufferBytes, sizeof receiveBufferBytes) < 0)
    setsockopt(s, SOL_SOCKET, SO_RCVBUF, &receiveBufferBytes, sizeof receiveBufferBytes);
  int granted = 0;
  socklen_t len = sizeof granted;
  getsockopt(s, SOL_SOCKET, SO_RCVBUF, &granted, &len);

  sockaddr_in bindAddr{};
  bindAddr.sin_family = AF_INET;
  bindAddr.sin_port = htons(port);
  bindAddr.sin_addr.s_addr = groupAddr;
  if (bind(s, reinterpret_cast<sockaddr*>(&bindAddr), sizeof bindAddr) < 0) fail("bind " + group);
  ip_mreq mreq{};
  mreq.imr_multiaddr.s_addr = groupAddr;
  mreq.imr_interface.s_addr = htonl(INADDR_ANY);
  if (setsockopt(s, IPPROTO_IP, IP_ADD_MEMBERSHIP, &mreq, sizeof mreq) < 0) fail("join " + group);
  int wake = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  if (wake < 0) fail("eventfd");

  FSocket = s;
  FWake = wake;
  FGroup = groupAddr;
  FGranted = granted;
  FOnRead = std::move(onRead);
  FDatagrams = 0;
  FDrops = 0;
  FActive.store(true, std::memory_order_release);
  FThread = std::thread(&TMulticastClient::Listen, this);
}

void TMulticastClient::Close() {
  if (FSocket < 0) return;
  if (std::this_thread::get_id() == FThread.get_id())
    throw std::logic_error("multicast client closed from its own callback");
  FActive.store(false, std::memory_order_release);
  uint64_t one = 1;
  [[maybe_unused]] ssize_t n = write(FWake, &one, sizeof one);
  FThread.join();
  ip_mreq mreq{};
  mreq.imr_multiaddr.s_addr = FGroup;
  mreq.imr_interface.s_addr = htonl(INADDR_ANY);
  setsockopt(FSocket, IPPROTO_IP, IP_DROP_MEMBERSHIP, &mreq, sizeof mreq);
  close(FSocket);
  close(FWake);
  FSocket = FWake = -1;
  FOnRead = nullptr;
}

void TMulticastClient::Listen() {
  std::vector<uint8_t> buffer(BufferSize);
  alignas(cmsghdr) char control[CMSG_SPACE(sizeof(uint32_t))];
  pollfd fds[2] = {{FSocket, POLLIN, 0}, {FWake, POLLIN, 0}};
  for (;;) {
    if (poll(fds, 2, -1) < 0) {
      if (errno == EINTR) continue;
      return;
    }
    if (fds[1].revents) return;
    // Drain what is queued before polling again: one system call per datagram at high rates.
    for (;;) {
      iovec iov{buffer.data(), buffer.size()};
      msghdr msg{};
      msg.msg_iov = &iov;
      msg.msg_iovlen = 1;
      msg.msg_control = control;
      msg.msg_controllen = sizeof control;
      ssize_t n = recvmsg(FSocket, &msg, MSG_DONTWAIT);
      if (n < 0) break;  // EAGAIN: queue drained; anything else: back to poll
      for (cmsghdr* c = CMSG_FIRSTHDR(&msg); c; c = CMSG_NXTHDR(&msg, c)) {
        if (c->cmsg_level == SOL_SOCKET && c->cmsg_type == SO_RXQ_OVFL) {
          uint32_t drops;
          std::memcpy(&drops, CMSG_DATA(c), sizeof drops);
          FDrops.store(drops, std::memory_order_relaxed);
        }
      }
      if (!Active()) return;
      if (msg.msg_flags & MSG_TRUNC) continue;  // cannot happen with IPv4 and a 64 KiB buffer
      FDatagrams.fetch_add(1, std::memory_order_relaxed);
      try {
        FOnRead(buffer.data(), static_cast<size_t>(n));
      } catch (...) {
        // The listener outlives a failing callback.
      }
    }
  }
}

}  // namespace lecture
