#pragma once
// Replacing a file so that a crash, a full disk or a failing device never leaves it damaged: the
// new content goes to a temporary file beside the old one, every write, the flush and the sync are
// checked, and only a whole new file is renamed over the old one. The folder is synced afterwards
// so that the rename itself survives a power cut.
#include <stdexcept>
#include <string>
#include <string_view>

namespace lecture {

struct EFileError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// Replaces (or creates) path with data. Throws EFileError naming the path and the system's reason;
// on failure before the rename the old file is untouched and no temporary file is left behind.
// A new file gets mode 0644 less the umask; a replaced one keeps its mode.
void WriteFileAtomic(const std::string& path, std::string_view data);

// The whole file; EFileError when it cannot be read.
std::string ReadWholeFile(const std::string& path);

}  // namespace lecture
