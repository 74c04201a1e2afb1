#pragma once
// Closes the connections of an HTTP server whose request head does not arrive in time. The HTTP
// library's own timeout counts from a connection's last traffic, so a client that sends a byte
// every few seconds would hold its connection, and its slot, for ever; here the time counts from
// the start of the wait for a head: the connection's start, or the end of the answer before on a
// kept-alive connection (which so also ends an idle kept-alive connection).
//
// A late connection's socket is shut down, not closed: the server notices the end of the stream,
// closes the connection in its own way and reports it gone. The watch keeps its own duplicate of
// each socket, so that the number it shuts down can never be a socket that was meanwhile closed
// and reused.
#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>

#include "common/platform/Thread.h"

namespace lecture {

class THeadDeadlines final : public TThread {
 public:
  using TClock = std::chrono::steady_clock;

  explicit THeadDeadlines(std::chrono::milliseconds timeout);
  ~THeadDeadlines() override;

  // A new connection, waiting for its first head. The socket is duplicated; a connection whose
  // socket cannot be duplicated is not watched.
  void Add(const void* connection, int socketFd);
  // Its head arrived: no deadline until the next Wait.
  void Arrived(const void* connection);
  // Its answer is done: the next head is due within the timeout.
  void Wait(const void* connection);
  // It is gone.
  void Remove(const void* connection);

  // Connections shut down for being late, since the start.
  std::size_t ShutDown() const;

 protected:
  void Execute() override;
  void TerminatedSet() override;

 private:
  struct RWatched {
    int Fd;
    TClock::time_point Due;  // max while no head is awaited
  };
  void SetDue(const void* connection, TClock::time_point due);

  const std::chrono::milliseconds FTimeout;
  mutable std::mutex FLock;
  std::condition_variable FWake;
  std::map<const void*, RWatched> FWatched;
  std::size_t FShutDown = 0;
};

}  // namespace lecture
