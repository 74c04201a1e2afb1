#include "common/platform/FileLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "common/platform/AtomicFile.h"

namespace lecture {

TFileLock::TFileLock(const std::string& lockPath) {
  // Read and write: NFS gives a whole-file write lock for flock only to a file open for writing.
  FFd = ::open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOCTTY, 0644);
  if (FFd < 0) throw EFileError("cannot lock " + lockPath + ": " + std::strerror(errno));
  int rc;
  do {
    rc = ::flock(FFd, LOCK_EX);
  } while (rc != 0 && errno == EINTR);
  if (rc != 0) {
    const int err = errno;
    ::close(FFd);
    throw EFileError("cannot lock " + lockPath + ": " + std::strerror(err));
  }
}

TFileLock::~TFileLock() {
  // Closing the only descriptor of the open file lets the lock go.
  ::close(FFd);
}

}  // namespace lecture
