#pragma once
// The pictures a teacher casts from a folder: its JPEG files in name order, sent as they are.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace tovik {

struct RPictureFolder {
  std::vector<std::string> Names;                   // file names, in byte order
  std::vector<std::vector<std::uint8_t>> Pictures;  // their bytes
  std::size_t Skipped = 0;                          // files that are not JPEG files
};

// Bounds on what is read: one picture must fit a frame, and all of them stay in memory.
inline constexpr std::uint64_t kMaxFolderBytes = 1ull << 30;

// Reads the regular files of folder (symbolic links followed, sub-folders not entered) that begin
// with the JPEG signature; others are counted in Skipped. Throws lecture::EFileError when the
// folder or a file cannot be read, when a picture is larger than maxPicture, when all of them
// together exceed kMaxFolderBytes, or when there is no JPEG file at all.
RPictureFolder ReadPictureFolder(const std::filesystem::path& folder, std::size_t maxPicture);

// The pictures one after another, from the first again after the last.
class TPictureCycle {
 public:
  explicit TPictureCycle(RPictureFolder folder) : FFolder(std::move(folder)) {}
  const std::vector<std::uint8_t>& Next();

 private:
  RPictureFolder FFolder;
  std::size_t FNext = 0;
};

}  // namespace tovik
