/*
 * Watches sockets on a background thread and shuts down each one whose deadline has passed. Add,
 * Arrived, Wait and Remove change a shared map of duplicated descriptors and deadlines under
 * FLock. Execute scans that map under the same lock, shuts down the due sockets, then sleeps until
 * the earliest remaining deadline or a notification. The constructor starts the thread, and the
 * destructor closes every duplicate still held.
 */
#include "common/platform/HeadDeadlines.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>

namespace lecture {

THeadDeadlines::THeadDeadlines(std::chrono::milliseconds timeout) : FTimeout(timeout) {
  Start();
}

THeadDeadlines::~THeadDeadlines() {
  StopAndWait();
  for (auto& [connection, watched] : FWatched) ::close(watched.Fd);
}

void THeadDeadlines::Add(const void* connection, int socketFd) {
  int fd = ::fcntl(socketFd, F_DUPFD_CLOEXEC, 0);
  if (fd < 0) return;
  std::lock_guard lock(FLock);
  auto [it, added] = FWatched.emplace(connection, RWatched{fd, TClock::now() + FTimeout});
  // A connection added twice keeps one entry: the earlier duplicate is closed and its deadline
  // restarts from now.
  if (!added) {
    ::close(it->second.Fd);
    it->second = RWatched{fd, TClock::now() + FTimeout};
  }
  // Every deadline is set the same time ahead, so a new one is never earlier than those the
  // thread waits for; it only needs waking when it waits for none.
  if (FWatched.size() == 1) FWake.notify_one();
}

void THeadDeadlines::SetDue(const void* connection, TClock::time_point due) {
  std::lock_guard lock(FLock);
  auto it = FWatched.find(connection);
  if (it != FWatched.end()) it->second.Due = due;
  // Only a finite deadline can be earlier than the time the thread sleeps towards, so clearing one
  // needs no wake; a needless wake only makes the loop rescan.
  if (due != TClock::time_point::max()) FWake.notify_one();
}

void THeadDeadlines::Arrived(const void* connection) {
  SetDue(connection, TClock::time_point::max());
}

void THeadDeadlines::Wait(const void* connection) {
  SetDue(connection, TClock::now() + FTimeout);
}

void THeadDeadlines::Remove(const void* connection) {
  std::lock_guard lock(FLock);
  auto it = FWatched.find(connection);
  if (it == FWatched.end()) return;
  ::close(it->second.Fd);
  FWatched.erase(it);
}

std::size_t THeadDeadlines::ShutDown() const {
  std::lock_guard lock(FLock);
  return FShutDown;
}

void THeadDeadlines::TerminatedSet() {
  std::lock_guard lock(FLock);
  // Notifying while holding the lock means the loop is either before its Terminated check or
  // already waiting, so this wake cannot be lost between the two.
  FWake.notify_all();
}

void THeadDeadlines::Execute() {
  std::unique_lock lock(FLock);
  while (!Terminated()) {
    const TClock::time_point now = TClock::now();
    TClock::time_point next = TClock::time_point::max();
    for (auto& [connection, watched] : FWatched) {
      if (watched.Due <= now) {
        ::shutdown(watched.Fd, SHUT_RDWR);
        // Set to max so a late socket is shut down and counted once; its entry stays until Remove.
        watched.Due = TClock::time_point::max();
        ++FShutDown;
      } else {
        next = std::min(next, watched.Due);
      }
    }
    if (next == TClock::time_point::max())
      FWake.wait(lock);
    else
      FWake.wait_until(lock, next);
  }
}

}  // namespace lecture
