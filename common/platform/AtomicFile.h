#pragma once
// Files on disk, written so that nothing is lost and read so that no file from outside can cost
// unbounded memory or time.
//
// Writing: the new content goes to a temporary file beside the old one, every write, the flush and
// the sync are checked, and only a whole new file is renamed over the old one. The folder is synced
// afterwards so that the rename itself survives a power cut. Only regular files are replaced that
// way: a symbolic link is followed to the file it names, and a device, a FIFO or another special
// file is written in place (renaming over it would destroy it; as root, /dev/null itself).
//
// Reading: a file from outside is opened only when it is a regular file no larger than the bound
// of its format, without blocking on a FIFO, and then read incrementally.
#include <sys/types.h>

#include <cstdint>
#include <istream>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>

namespace lecture {

class EFileError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class EFileWrite : public EFileError {
 public:
  using EFileError::EFileError;
};

// Replaces (or creates) path with data. Throws EFileWrite naming the path and the system's reason;
// on failure before the rename the old file is untouched and no temporary file is left behind.
// A new file gets mode 0644 less the umask; a replaced one keeps its mode and its owner (when the
// owner cannot be kept, the file is rewritten in place instead). A file that may not be written
// is refused, as is a folder.
void WriteFileAtomically(const std::string& path, std::string_view data);

// Puts a new file with data under the name path, for a program's own outputs: whatever has that
// name (a file, a link, a FIFO) is replaced as a name, and a link there is never followed. The new
// file gets mode 0644 less the umask. Throws EFileWrite as above; a folder is refused.
void ReplaceFileAtomically(const std::string& path, std::string_view data);

// Copies the regular file path to the first name not taken of path + suffix, path + suffix + ".1",
// path + suffix + ".2", ... and returns that name: an earlier copy is never replaced, even by another
// program making its own copy at the same moment. The copy is synced, with its folder. EFileWrite
// naming the path and the reason (path is no regular file, or cannot be read; no name is free).
std::string KeepNumberedCopy(const std::string& path, const std::string& suffix);

// The largest file any reader of ours takes when its format sets no tighter bound.
inline constexpr std::uint64_t kMaxInputFileBytes = 256u << 20;

// A regular file opened for reading, at most maxBytes long.
class TInputFile {
 public:
  // EFileError naming the path when it cannot be opened, is not a regular file (a folder, a device,
  // a FIFO, a socket) or is larger than maxBytes. Never blocks on a FIFO.
  TInputFile(const std::string& path, std::uint64_t maxBytes);
  ~TInputFile();
  TInputFile(const TInputFile&) = delete;
  TInputFile& operator=(const TInputFile&) = delete;

  const std::string& Path() const { return FPath; }
  // The size when opened.
  std::uint64_t Size() const { return FSize; }
  // The content as a stream from the start, read in blocks; it ends at maxBytes even if the file
  // grows meanwhile. The same stream on every call.
  std::istream& Stream();
  // The whole content, from the start; EFileError when reading fails or the file grew beyond
  // maxBytes.
  std::string ReadAll();
  // True when path names this very file (through any link or other name).
  bool IsSameFileAs(const std::string& path) const;

 private:
  class TBuffer;
  std::string FPath;
  int FFd = -1;
  std::uint64_t FSize = 0;
  std::uint64_t FMax = 0;
  dev_t FDevice = 0;
  ino_t FInode = 0;
  std::unique_ptr<TBuffer> FBuffer;
  std::unique_ptr<std::istream> FStream;
};

// The whole regular file, at most maxBytes; EFileError naming the path and the reason otherwise.
std::string ReadWholeFile(const std::string& path, std::uint64_t maxBytes = kMaxInputFileBytes);

// EFileError when output names the file input was read from: writing it would destroy the input.
void RefuseOverwritingInput(const TInputFile& input, const std::string& output);

}  // namespace lecture
