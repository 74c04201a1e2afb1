#include "common/platform/AtomicFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <streambuf>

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

// The path a chain of symbolic links ends at (the path itself when it is no link). The end need
// not exist: a link to a missing file makes that file.
std::string FollowLinks(std::string path) {
  for (int hop = 0; hop < 40; ++hop) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0) {
      if (errno == ENOENT) return path;
      Fail("cannot look at", path, errno);
    }
    if (!S_ISLNK(st.st_mode)) return path;
    std::string target(static_cast<std::size_t>(st.st_size > 0 ? st.st_size : 4096) + 1, '\0');
    ssize_t n = ::readlink(path.c_str(), target.data(), target.size());
    if (n < 0) Fail("cannot read the link", path, errno);
    target.resize(static_cast<std::size_t>(n));
    path = !target.empty() && target[0] == '/' ? target : FolderOf(path) + "/" + target;
  }
  Fail("cannot follow the links of", path, ELOOP);
}

const char* KindName(mode_t mode) {
  if (S_ISDIR(mode)) return "a folder";
  if (S_ISCHR(mode)) return "a character device";
  if (S_ISBLK(mode)) return "a block device";
  if (S_ISFIFO(mode)) return "a FIFO";
  if (S_ISSOCK(mode)) return "a socket";
  return "not a regular file";
}

void WriteAll(int fd, std::string_view data, const std::string& path) {
  std::size_t done = 0;
  while (done < data.size()) {
    ssize_t n = ::write(fd, data.data() + done, data.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) Fail("cannot write", path, n < 0 ? errno : ENOSPC);
    done += static_cast<std::size_t>(n);
  }
}

// Writes into the existing file itself: a special file, or a regular file whose owner only its
// owner could keep. The file stays the same object with its owner, mode and other names.
void WriteInPlace(const std::string& path, std::string_view data, bool regular) {
  // Opened without truncating, so that a failure to open changes nothing.
  int fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) Fail("cannot write", path, errno);
  struct TClose {
    int Fd;
    ~TClose() {
      if (Fd >= 0) ::close(Fd);
    }
  } closer{fd};
  if (regular && ::ftruncate(fd, 0) != 0) Fail("cannot write", path, errno);
  WriteAll(fd, data, path);
  if (regular && ::fsync(fd) != 0) Fail("cannot flush", path, errno);
  closer.Fd = -1;
  if (::close(fd) != 0) Fail("cannot close", path, errno);
}

void SyncFolder(const std::string& folder) {
  int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir < 0) Fail("cannot open the folder", folder, errno);
  int rc = ::fsync(dir);
  int err = errno;
  ::close(dir);
  // Some file systems cannot sync a folder at all; that is no lost write.
  if (rc != 0 && err != EINVAL && err != EROFS) Fail("cannot flush the folder", folder, err);
}

// Names tried for a numbered copy before giving up: a folder holding that many is not ours to fill.
constexpr unsigned kMaxNumberedCopies = 10000;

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

// A new file beside target, named from target, this process and a serial number.
void CreateTempBeside(const std::string& target, TTempFile& temp) {
  // The kernel applies the umask to a file created with open(); a replaced file keeps its mode.
  static std::atomic<unsigned> serial{0};
  for (int attempt = 0; temp.Fd < 0; ++attempt) {
    std::string name = target + ".tmp-" + std::to_string(::getpid()) + "-" + std::to_string(serial++);
    temp.Fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (temp.Fd >= 0) {
      temp.Path = name;
    } else if (errno != EEXIST || attempt > 100) {
      Fail("cannot create a temporary file beside", target, errno);
    }
  }
}

// Writes data into the temporary file, syncs it and renames it onto target, which it replaces as a
// name: a link there is replaced, never followed.
void CommitTemp(TTempFile& temp, const std::string& target, std::string_view data) {
  WriteAll(temp.Fd, data, temp.Path);
  if (::fsync(temp.Fd) != 0) Fail("cannot flush", temp.Path, errno);
  int fd = temp.Fd;
  temp.Fd = -1;
  if (::close(fd) != 0) Fail("cannot close", temp.Path, errno);

  if (::rename(temp.Path.c_str(), target.c_str()) != 0) Fail("cannot replace", target, errno);
  temp.Renamed = true;

  SyncFolder(FolderOf(target));
}

}  // namespace

void WriteFileAtomically(const std::string& path, std::string_view data) {
  const std::string target = FollowLinks(path);
  struct stat old {};
  const bool exists = ::stat(target.c_str(), &old) == 0;
  if (!exists && errno != ENOENT) Fail("cannot look at", target, errno);
  if (exists) {
    if (S_ISDIR(old.st_mode)) throw EFileWrite("cannot write " + target + ": it is a folder");
    if (!S_ISREG(old.st_mode)) return WriteInPlace(target, data, false);
    // Renaming would replace even a file that may not be written; such a file is refused instead.
    if (::access(target.c_str(), W_OK) != 0) Fail("cannot write", target, errno);
  }

  TTempFile temp;
  CreateTempBeside(target, temp);
  if (exists) {
    struct stat fresh {};
    if (::fstat(temp.Fd, &fresh) != 0) Fail("cannot look at", temp.Path, errno);
    if ((fresh.st_uid != old.st_uid || fresh.st_gid != old.st_gid) &&
        ::fchown(temp.Fd, old.st_uid, old.st_gid) != 0) {
      // Only the owner's tools may give a file away; rewriting it keeps it the owner's.
      return WriteInPlace(target, data, true);
    }
    // After the change of owner, which clears the set-id bits.
    if (::fchmod(temp.Fd, old.st_mode & 07777) != 0) Fail("cannot set the mode of", temp.Path, errno);
  }

  CommitTemp(temp, target, data);
}

void ReplaceFileAtomically(const std::string& path, std::string_view data) {
  struct stat old {};
  if (::lstat(path.c_str(), &old) == 0 && S_ISDIR(old.st_mode))
    throw EFileWrite("cannot write " + path + ": it is a folder");
  TTempFile temp;
  CreateTempBeside(path, temp);
  CommitTemp(temp, path, data);
}

std::string KeepNumberedCopy(const std::string& path, const std::string& suffix) {
  int in = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (in < 0) Fail("cannot read", path, errno);
  struct TCloseIn {
    int Fd;
    ~TCloseIn() { ::close(Fd); }
  } closeIn{in};
  struct stat st {};
  if (::fstat(in, &st) != 0) Fail("cannot look at", path, errno);
  if (!S_ISREG(st.st_mode)) throw EFileWrite("cannot copy " + path + ": it is " + KindName(st.st_mode));

  TTempFile copy;  // removed again unless the copy is whole
  for (unsigned n = 0; copy.Fd < 0; ++n) {
    if (n > kMaxNumberedCopies) Fail("no free name for a copy of", path, EEXIST);
    std::string name = path + suffix + (n ? "." + std::to_string(n) : std::string());
    // O_EXCL: a name another program took a moment ago is not written over.
    copy.Fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (copy.Fd >= 0)
      copy.Path = name;
    else if (errno != EEXIST)
      Fail("cannot make a copy of " + path + " as", name, errno);
  }
  char block[65536];
  for (;;) {
    ssize_t n = ::read(in, block, sizeof block);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) Fail("cannot read", path, errno);
    if (n == 0) break;
    WriteAll(copy.Fd, std::string_view(block, static_cast<std::size_t>(n)), copy.Path);
  }
  if (::fsync(copy.Fd) != 0) Fail("cannot flush", copy.Path, errno);
  int fd = copy.Fd;
  copy.Fd = -1;
  if (::close(fd) != 0) Fail("cannot close", copy.Path, errno);
  copy.Renamed = true;  // kept
  SyncFolder(FolderOf(copy.Path));
  return copy.Path;
}

// Reads the file descriptor in blocks and ends at the bound; seeks within the file (a reader that
// asks how many bytes are left gets the answer the file's size gives).
class TInputFile::TBuffer : public std::streambuf {
 public:
  TBuffer(int fd, std::uint64_t max, std::uint64_t size) : FFd(fd), FMax(max), FSize(size) {}
  bool Failed() const { return FFailed; }
  int Error() const { return FError; }

 protected:
  int_type underflow() override {
    if (gptr() < egptr()) return traits_type::to_int_type(*gptr());
    if (FRead >= FMax) return traits_type::eof();
    std::uint64_t left = FMax - FRead;
    std::size_t want = left < sizeof FBlock ? static_cast<std::size_t>(left) : sizeof FBlock;
    ssize_t n;
    do {
      n = ::read(FFd, FBlock, want);
    } while (n < 0 && errno == EINTR);
    if (n < 0) {
      FFailed = true;
      FError = errno;
      return traits_type::eof();
    }
    if (n == 0) return traits_type::eof();
    FRead += static_cast<std::uint64_t>(n);
    setg(FBlock, FBlock, FBlock + n);
    return traits_type::to_int_type(*gptr());
  }

  pos_type seekoff(off_type off, std::ios_base::seekdir dir, std::ios_base::openmode which) override {
    const auto here = static_cast<off_type>(FRead) - (egptr() - gptr());
    off_type base = dir == std::ios_base::beg   ? 0
                    : dir == std::ios_base::cur ? here
                                                : static_cast<off_type>(FSize);
    return seekpos(pos_type(base + off), which);
  }

  pos_type seekpos(pos_type pos, std::ios_base::openmode) override {
    const auto to = static_cast<off_type>(pos);
    if (to < 0 || ::lseek(FFd, static_cast<off_t>(to), SEEK_SET) < 0) return pos_type(off_type(-1));
    FRead = static_cast<std::uint64_t>(to);
    setg(FBlock, FBlock, FBlock);
    return pos;
  }

 private:
  int FFd;
  std::uint64_t FMax;
  std::uint64_t FSize;
  std::uint64_t FRead = 0;
  bool FFailed = false;
  int FError = 0;
  char FBlock[65536];
};

TInputFile::TInputFile(const std::string& path, std::uint64_t maxBytes) : FPath(path), FMax(maxBytes) {
  // Not blocking: opening a FIFO would otherwise wait for a writer before its kind could be seen.
  FFd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (FFd < 0) {
    int err = errno;
    struct stat st {};
    if (err == ENXIO && ::stat(path.c_str(), &st) == 0)
      throw EFileError("cannot read " + path + ": it is " + KindName(st.st_mode) + ", not a file");
    throw EFileError("cannot open " + path + ": " + std::strerror(err));
  }
  struct stat st {};
  std::string problem;
  if (::fstat(FFd, &st) != 0)
    problem = std::strerror(errno);
  else if (!S_ISREG(st.st_mode))
    problem = std::string("it is ") + KindName(st.st_mode) + ", not a file";
  else if (static_cast<std::uint64_t>(st.st_size) > maxBytes)
    problem = "it is " + std::to_string(st.st_size) + " bytes, more than the " + std::to_string(maxBytes) +
              " this reader takes";
  else if (int flags = ::fcntl(FFd, F_GETFL); flags < 0 || ::fcntl(FFd, F_SETFL, flags & ~O_NONBLOCK) != 0)
    problem = std::strerror(errno);
  if (!problem.empty()) {
    ::close(FFd);
    throw EFileError("cannot read " + path + ": " + problem);
  }
  FSize = static_cast<std::uint64_t>(st.st_size);
  FDevice = st.st_dev;
  FInode = st.st_ino;
}

TInputFile::~TInputFile() {
  FStream.reset();
  FBuffer.reset();
  if (FFd >= 0) ::close(FFd);
}

std::istream& TInputFile::Stream() {
  if (!FStream) {
    ::lseek(FFd, 0, SEEK_SET);
    FBuffer = std::make_unique<TBuffer>(FFd, FMax, FSize);
    FStream = std::make_unique<std::istream>(FBuffer.get());
  }
  return *FStream;
}

std::string TInputFile::ReadAll() {
  std::string bytes;
  if (::lseek(FFd, 0, SEEK_SET) < 0) throw EFileError("cannot read " + FPath + ": " + std::strerror(errno));
  bytes.reserve(static_cast<std::size_t>(FSize));
  // One byte beyond the bound tells a file that grew from one that is just full.
  TBuffer buffer(FFd, FMax + 1, FSize);
  char block[65536];
  for (std::streamsize n; (n = buffer.sgetn(block, sizeof block)) > 0;)
    bytes.append(block, static_cast<std::size_t>(n));
  if (buffer.Failed()) throw EFileError("cannot read " + FPath + ": " + std::strerror(buffer.Error()));
  if (bytes.size() > FMax)
    throw EFileError("cannot read " + FPath + ": it grew beyond the " + std::to_string(FMax) +
                     " bytes this reader takes");
  return bytes;
}

bool TInputFile::IsSameFileAs(const std::string& path) const {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && st.st_dev == FDevice && st.st_ino == FInode;
}

std::string ReadWholeFile(const std::string& path, std::uint64_t maxBytes) {
  return TInputFile(path, maxBytes).ReadAll();
}

void RefuseOverwritingInput(const TInputFile& input, const std::string& output) {
  if (input.IsSameFileAs(output))
    throw EFileError("refusing to write " + output + " over its own input " + input.Path());
}

}  // namespace lecture
