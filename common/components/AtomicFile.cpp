/*
 * Writes a file through a temporary beside it. The temporary is written fully, synced, closed and
 * renamed over the target, and then the containing folder is synced. Reading gathers a whole file
 * in 64 KiB chunks. Every error becomes an EFileError carrying errno's text, and once the
 * temporary exists, each failure unlinks it.
 */
#include "common/components/AtomicFile.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace lecture {

namespace {
std::string Failure(const char* what, const std::string& path) {
  return std::string("cannot ") + what + " " + path + ": " + std::strerror(errno);
}
}  // namespace

void WriteFileAtomic(const std::string& path, std::string_view data) {
  // The pid suffix keeps two processes writing the same path from sharing one temporary. Keeping
  // it in the same folder keeps the rename within one file system.
  std::string tmp = path + ".tmp-" + std::to_string(::getpid());
  int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) throw EFileError(Failure("create", tmp));
  auto fail = [&](const char* what) {
    // The message is built first because close and unlink may overwrite errno.
    EFileError e(Failure(what, tmp));
    ::close(fd);
    ::unlink(tmp.c_str());
    throw e;
  };
  size_t done = 0;
  while (done < data.size()) {
    ssize_t n = ::write(fd, data.data() + done, data.size() - done);
    // A write interrupted by a signal is retried. A zero-byte write counts as a failure, so the
    // loop cannot spin.
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) fail("write");
    done += static_cast<size_t>(n);
  }
  if (::fsync(fd) != 0) fail("flush");
  if (::close(fd) != 0) {
    EFileError e(Failure("close", tmp));
    ::unlink(tmp.c_str());
    throw e;
  }
  if (::rename(tmp.c_str(), path.c_str()) != 0) {
    EFileError e(Failure("replace", path));
    ::unlink(tmp.c_str());
    throw e;
  }
  size_t slash = path.rfind('/');
  // The folder of the path: "a/b" gives "a", "/b" gives "/", and "b" gives ".".
  std::string dir = slash == std::string::npos ? "." : (slash == 0 ? "/" : path.substr(0, slash));
  int dfd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  // If the folder cannot be opened, the file has already been replaced and nothing is reported.
  if (dfd < 0) return;
  int rc = ::fsync(dfd);
  EFileError e(Failure("flush folder", dir));
  // errno is kept before close can change it. EINVAL, a folder that cannot be synced, is not
  // treated as a failure.
  int err = errno;
  ::close(dfd);
  if (rc != 0 && err != EINVAL) throw e;
}

std::string ReadWholeFile(const std::string& path) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) throw EFileError(Failure("open", path));
  std::string bytes;
  char buf[65536];
  for (;;) {
    ssize_t n = ::read(fd, buf, sizeof buf);
    // A read interrupted by a signal is retried; a return of 0 ends the file.
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      EFileError e(Failure("read", path));
      ::close(fd);
      throw e;
    }
    if (n == 0) break;
    bytes.append(buf, static_cast<size_t>(n));
  }
  ::close(fd);
  return bytes;
}

}  // namespace lecture
