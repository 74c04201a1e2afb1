#pragma once
// Replacing a file without ever leaving a half-written one: the new content goes to a temporary
// file beside it, is flushed to disk, and only then renamed over the old file; the folder is
// flushed so that the rename itself survives a crash. Every failure is reported, and the old file
// stays until the new one is whole.
#include <stdexcept>
#include <string>
#include <string_view>

namespace lecture {

struct EFileError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

void WriteFileAtomic(const std::string& path, std::string_view data);
// The whole file; EFileError when it cannot be read.
std::string ReadWholeFile(const std::string& path);

}  // namespace lecture
