#pragma once
// IP multicast client: joins a group on a UDP port and hands every datagram, whole and once, to
// a callback on its own listening thread. Datagrams are read in batches (one system call for all
// that are queued, up to BatchSize), and a batch callback gets each batch at once.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>

namespace lecture {

class EMulticast : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Called on the listening thread; the bytes are valid only during the call.
using TDatagramHandler = std::function<void(const uint8_t* data, size_t size)>;

struct RDatagram {
  const uint8_t* Data = nullptr;
  size_t Size = 0;
};
// Called on the listening thread with the datagrams of one read, in arrival order; their bytes
// are valid only during the call.
using TDatagramBatchHandler = std::function<void(const RDatagram* datagrams, size_t count)>;

class TMulticastClient {
 public:
  static constexpr size_t BufferSize = 65536;
  // Datagrams read by one system call at most.
  static constexpr size_t BatchSize = 32;
  // The default socket buffer holds only a few large datagrams, less than one screen frame. The
  // kernel charges each datagram its whole buffer (about 2.3 KiB for the 1400-byte ones a cast
  // sends), so a busy 1080p frame of 1 MB costs some 1.7 MiB of it when it arrives in one unpaced
  // burst; this holds over a dozen such frames while the listening thread is not scheduled.
  static constexpr int DefaultReceiveBuffer = 32 << 20;

  TMulticastClient() = default;
  ~TMulticastClient() { Close(); }
  TMulticastClient(const TMulticastClient&) = delete;
  TMulticastClient& operator=(const TMulticastClient&) = delete;

  // Joins group (dotted IPv4 multicast address) on port and starts listening. Throws EMulticast
  // when the address is not a multicast group or the socket cannot be set up; throws
  // std::logic_error when already open.
  void Open(const std::string& group, uint16_t port, TDatagramHandler onRead,
            int receiveBufferBytes = DefaultReceiveBuffer);
  // The same with a handler that takes each read's datagrams at once.
  void OpenBatches(const std::string& group, uint16_t port, TDatagramBatchHandler onBatch,
                   int receiveBufferBytes = DefaultReceiveBuffer);
  // Stops the callbacks, wakes and joins the listening thread, leaves the group and closes the
  // socket. Does nothing when not open; must not be called from the callback.
  void Close();

  bool Active() const { return FActive.load(std::memory_order_acquire); }
  // The receive buffer the kernel granted (as it reports it, which counts its own overhead).
  int ReceiveBufferGranted() const { return FGranted; }
  // Datagrams handed to the callback since Open, and datagrams the kernel dropped because the
  // receive buffer was full (after Close: the count at Close).
  uint64_t Datagrams() const { return FDatagrams.load(std::memory_order_relaxed); }
  uint64_t KernelDrops() const;

 private:
  void Listen();

  int FSocket = -1;
  int FWake = -1;  // eventfd that ends the listening thread's poll
  uint32_t FGroup = 0;
  int FGranted = 0;
  TDatagramBatchHandler FOnBatch;
  std::thread FThread;
  std::atomic<bool> FActive{false};
  std::atomic<uint64_t> FDatagrams{0};
  mutable std::mutex FDropsLock;  // the socket may be queried while Close runs
  mutable uint64_t FDrops = 0;
};

// Parses a dotted IPv4 multicast group; throws EMulticast otherwise. Network byte order.
uint32_t ParseMulticastGroup(const std::string& group);

}  // namespace lecture
