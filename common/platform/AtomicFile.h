#pragma once
// Replacing a file so that a crash, a full disk or a failing device never leaves it damaged: the
// new content goes to a temporary file beside the old one, every write, the flush and the sync are
// checked, and only a whole new file is renamed over the old one. The folder is synced afterwards
// so that the rename itself survives a power cut.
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
// A new file gets mode 0644 less the umask; a replaced one keeps its mode.
void WriteFileAtomically(const std::string& path, std::string_view data);

// The whole file; EFileError naming the path and the system's reason when it cannot be read.
std::string ReadWholeFile(const std::string& path);

}  // namespace lecture
