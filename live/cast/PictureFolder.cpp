/*
 * Loads a folder's JPEG files into memory and plays them back in a loop. ReadPictureFolder lists
 * the regular files, sorts them by file name compared as bytes, checks each for the JPEG signature
 * and the size bounds, and keeps names and bytes in the same order; TPictureCycle then hands the
 * pictures out one by one, starting over after the last.
 */
#include "live/cast/PictureFolder.h"

#include <algorithm>
#include <cstring>
#include <fstream>

#include "common/platform/AtomicFile.h"

namespace tovik {

namespace fs = std::filesystem;

RPictureFolder ReadPictureFolder(const fs::path& folder, std::size_t maxPicture) {
  std::error_code ec;
  std::vector<fs::path> files;
  // Iteration stops at the first error; the check after the loop turns it into an exception.
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    std::error_code typeError;
    // An entry whose type cannot be read is passed over, not reported.
    if (it->is_regular_file(typeError)) files.push_back(it->path());
  }
  if (ec) throw lecture::EFileError("cannot read the folder " + folder.string() + ": " + ec.message());
  std::sort(files.begin(), files.end(), [](const fs::path& a, const fs::path& b) {
    return a.filename().string() < b.filename().string();
  });

  RPictureFolder result;
  std::uint64_t total = 0;
  for (const fs::path& file : files) {
    std::ifstream in(file, std::ios::binary);
    char signature[3] = {};
    if (!in.read(signature, 3) || std::memcmp(signature, "\xFF\xD8\xFF", 3) != 0) {
      // A file shorter than three bytes only sets eof and counts as skipped; any other read
      // failure throws.
      if (!in && !in.eof()) throw lecture::EFileError("cannot read " + file.string());
      ++result.Skipped;
      continue;
    }
    std::uint64_t size = fs::file_size(file, ec);
    if (ec) throw lecture::EFileError("cannot read " + file.string() + ": " + ec.message());
    if (size > maxPicture)
      throw lecture::EFileError(file.string() + " is larger (" + std::to_string(size) +
                                " bytes) than one frame can carry (" + std::to_string(maxPicture) +
                                " bytes)");
    // The total counts only files that passed the signature check, so skipped files never count
    // toward the folder bound.
    total += size;
    if (total > kMaxFolderBytes)
      throw lecture::EFileError("the pictures of " + folder.string() + " take more than " +
                                std::to_string(kMaxFolderBytes >> 20) + " MiB");
    // Bounded: a file that grows while it is read is refused, not read on.
    std::string bytes = lecture::ReadWholeFile(file.string(), maxPicture);
    result.Names.push_back(file.filename().string());
    result.Pictures.emplace_back(bytes.begin(), bytes.end());
  }
  if (result.Pictures.empty()) throw lecture::EFileError("no JPEG file in " + folder.string());
  return result;
}

// Needs at least one picture, which ReadPictureFolder guarantees; the reference stays valid while
// this cycle lives.
const std::vector<std::uint8_t>& TPictureCycle::Next() {
  const auto& picture = FFolder.Pictures[FNext];
  FNext = (FNext + 1) % FFolder.Pictures.size();
  return picture;
}

}  // namespace tovik
