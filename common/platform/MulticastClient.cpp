#include "common/platform/MulticastClient.h"

#include <arpa/inet.h>
#include <linux/sock_diag.h>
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
  if (!onRead) throw std::invalid_argument("multicast client without a handler");
  OpenBatches(
      group, port,
      [onRead = std::move(onRead)](const RDatagram* datagrams, size_t count) {
        for (size_t i = 0; i < count; ++i) {
          try {
            onRead(datagrams[i].Data, datagrams[i].Size);
          } catch (...) {
            // One failing call costs its own datagram only.
          }
        }
      },
      receiveBufferBytes);
}

void TMulticastClient::OpenBatches(const std::string& group, uint16_t port, TDatagramBatchHandler onBatch,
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

  {
    std::lock_guard lock(FDropsLock);
    FSocket = s;
    FDrops = 0;
  }
  FWake = wake;
  FGroup = groupAddr;
  FGranted = granted;
  FOnBatch = std::move(onBatch);
  FDatagrams = 0;
  FActive.store(true, std::memory_order_release);
  try {
    FThread = std::thread(&TMulticastClient::Listen, this);
  } catch (...) {
    // Without its listening thread the client must not stay half open: leave the group now.
    Close();
    throw;
  }
}

void TMulticastClient::Close() {
  if (FSocket < 0) return;
  if (std::this_thread::get_id() == FThread.get_id())
    throw std::logic_error("multicast client closed from its own callback");
  FActive.store(false, std::memory_order_release);
  uint64_t one = 1;
  [[maybe_unused]] ssize_t n = write(FWake, &one, sizeof one);
  if (FThread.joinable()) FThread.join();
  KernelDrops();  // keep the final count
  ip_mreq mreq{};
  mreq.imr_multiaddr.s_addr = FGroup;
  mreq.imr_interface.s_addr = htonl(INADDR_ANY);
  setsockopt(FSocket, IPPROTO_IP, IP_DROP_MEMBERSHIP, &mreq, sizeof mreq);
  {
    std::lock_guard lock(FDropsLock);
    close(FSocket);
    FSocket = -1;
  }
  close(FWake);
  FWake = -1;
  FOnBatch = nullptr;
}

uint64_t TMulticastClient::KernelDrops() const {
  std::lock_guard lock(FDropsLock);
  if (FSocket >= 0) {
    // The socket's own count of datagrams refused for want of buffer space, tail included.
    uint32_t info[SK_MEMINFO_VARS] = {};
    socklen_t len = sizeof info;
    if (getsockopt(FSocket, SOL_SOCKET, SO_MEMINFO, info, &len) == 0 &&
        len > SK_MEMINFO_DROPS * sizeof(uint32_t))
      FDrops = info[SK_MEMINFO_DROPS];
  }
  return FDrops;
}

void TMulticastClient::Listen() {
  // One buffer per datagram of a batch: recvmmsg fills them all in one call.
  std::vector<uint8_t> buffers(BufferSize * BatchSize);
  iovec iov[BatchSize];
  mmsghdr messages[BatchSize];
  RDatagram batch[BatchSize];
  for (size_t i = 0; i < BatchSize; ++i) {
    iov[i] = {buffers.data() + i * BufferSize, BufferSize};
    messages[i] = {};
    messages[i].msg_hdr.msg_iov = &iov[i];
    messages[i].msg_hdr.msg_iovlen = 1;
  }
  pollfd fds[2] = {{FSocket, POLLIN, 0}, {FWake, POLLIN, 0}};
  for (;;) {
    if (poll(fds, 2, -1) < 0) {
      if (errno == EINTR) continue;
      return;
    }
    if (fds[1].revents) return;
    // Drain what is queued before polling again.
    for (;;) {
      int n = recvmmsg(FSocket, messages, BatchSize, MSG_DONTWAIT, nullptr);
      if (n <= 0) break;  // EAGAIN: queue drained; anything else: back to poll
      if (!Active()) return;
      size_t count = 0;
      for (int i = 0; i < n; ++i) {
        // A datagram larger than its buffer cannot come with IPv4 and 64 KiB; dropped if it did.
        if (messages[i].msg_hdr.msg_flags & MSG_TRUNC) continue;
        batch[count++] = {buffers.data() + i * BufferSize, messages[i].msg_len};
      }
      FDatagrams.fetch_add(count, std::memory_order_relaxed);
      try {
        if (count > 0) FOnBatch(batch, count);
      } catch (...) {
        // The listener outlives a failing callback.
      }
      if (static_cast<size_t>(n) < BatchSize) break;  // fewer than asked for: nothing more queued
    }
  }
}

}  // namespace lecture
