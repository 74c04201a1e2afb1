#pragma once
// An exclusive lock that programs and machines sharing a file take before they read, change and
// write it back, so that no one's write is built on a file another is rewriting: flock on a lock
// file beside it (NFS carries it between machines as a byte-range lock). The lock file is made when
// missing and left in place afterwards: removing it could let a waiting holder and a new one lock
// two different files of the same name.
#include <string>

namespace lecture {

class TFileLock {
 public:
  // Waits until the lock on lockPath is free, then holds it. EFileError naming the path and the
  // reason when the lock file cannot be made or opened (a read-only folder, say) or not locked.
  explicit TFileLock(const std::string& lockPath);
  // Lets the lock go.
  ~TFileLock();
  TFileLock(const TFileLock&) = delete;
  TFileLock& operator=(const TFileLock&) = delete;

 private:
  int FFd = -1;
};

}  // namespace lecture
