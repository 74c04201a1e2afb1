#include "common/platform/AtomicFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>

namespace lecture {

namespace {

[[noreturn]] void Fail(const std::string& what, const std::string& path, int err) {
  throw EFileWrite(what + " " + path + ": " + std::strerror(err));
}

std::string FolderOf(const std::string& path) {
  auto slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

// Closes and removes the temporary file unless the rename took it over.
struct TTempFile {
  std::string Path;
  int Fd = -1;
  bool Renamed = false;
  ~TTempFile() {
    if (Fd >= 0) ::close(Fd);
    if (!Renamed && !Path.empty()) ::unlink(Path.c_str());
  }
};

}  // namespace

void WriteFileAtomically(const std::string& path, std::string_view data) {
  TTempFile temp;
  // The kernel applies the umask to a file created with open(); a replaced file keeps its mode.
  static std::atomic<unsigned> serial{0};
  for (int attempt = 0; temp.Fd < 0; ++attempt) {
    std::string name = path + ".tmp-" + std::to_string(::getpid()) + "-" + std::to_string(serial++);
    temp.Fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (temp.Fd >= 0) {
      temp.Path = name;
    } else if (errno != EEXIST || attempt > 100) {
      Fail("cannot create a temporary file beside", path, errno);
    }
  }
  struct stat old {};
  if (::stat(path.c_str(), &old) == 0 && ::fchmod(temp.Fd, old.st_mode & 07777) != 0)
    Fail("cannot set the mode of", temp.Path, errno);

  std::size_t done = 0;
  while (done < data.size()) {
    ssize_t n = ::write(temp.Fd, data.data() + done, data.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) Fail("cannot write", temp.Path, n < 0 ? errno : ENOSPC);
    done += static_cast<std::size_t>(n);
  }
  if (::fsync(temp.Fd) != 0) Fail("cannot flush", temp.Path, errno);
  int fd = temp.Fd;
  temp.Fd = -1;
  if (::close(fd) != 0) Fail("cannot close", temp.Path, errno);

  if (::rename(temp.Path.c_str(), path.c_str()) != 0) Fail("cannot replace", path, errno);
  temp.Renamed = true;

  std::string folder = FolderOf(path);
  int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir < 0) Fail("cannot open the folder", folder, errno);
  int rc = ::fsync(dir);
  int err = errno;
  ::close(dir);
  // Some file systems cannot sync a folder at all; that is no lost write.
  if (rc != 0 && err != EINVAL && err != EROFS) Fail("cannot flush the folder", folder, err);
}

std::string ReadWholeFile(const std::string& path) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) throw EFileError("cannot open " + path + ": " + std::strerror(errno));
  std::string bytes;
  char buf[65536];
  for (;;) {
    ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      int err = errno;
      ::close(fd);
      throw EFileError("cannot read " + path + ": " + std::strerror(err));
    }
    if (n == 0) break;
    bytes.append(buf, static_cast<size_t>(n));
  }
  ::close(fd);
  return bytes;
}

}  // namespace lecture
