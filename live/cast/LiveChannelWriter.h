#pragma once
// The HTTP screen channel as files in a served folder: each new resource becomes a numbered
// increment file (and, for a screen picture, the picture file it names), and the live index lists
// the newest of them, so that a viewer that starts late begins where the broadcast is. Every file is
// replaced atomically, so a viewer never reads half of one, and only the newest Keep resources stay.
//
//   DIR/screen.xml                    the live index: <screen fileid="N"><item time url curl type/>...
//   DIR/resource/screen/incN.dat      "time=T#url=LOCATION#curl=#type=TYPE#"
//   DIR/resource/screen/N.jpg         the picture that increment N announces
#include <cstddef>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <stdexcept>
#include <string>

namespace tovik {

// One resource of the live channel. Location (and Curl) are relative to the index's folder, except
// for type "URL"; Type is one of the viewer's resource types ("SCR" for a picture, "Ppt" and
// "PptAni" for slides, "HTML", "PIC", "URL").
struct RLiveEntry {
  std::uint32_t Time = 0;
  std::string Location;
  std::string Curl;
  std::string Type = "SCR";
};

class TLiveChannelWriter {
 public:
  static constexpr const char* IndexName = "screen.xml";
  // The index lists no more than the viewer reads of it.
  static constexpr std::size_t MaxIndexEntries = 100;

  // Writes into dir, making it and its resource folder when missing. Numbers go on after the
  // highest increment already there, so that viewers of an earlier run keep following; files of
  // that run beyond keep are removed as new ones arrive. Throws lecture::EFileError when the
  // folders cannot be made or read, std::invalid_argument for keep 0.
  explicit TLiveChannelWriter(std::filesystem::path dir, std::size_t keep = 100);

  // Writes picture N, then increment N announcing it at time, then the index; returns N.
  std::int32_t AddPicture(std::uint32_t time, const std::uint8_t* jpeg, std::size_t size);
  // Writes increment N for a resource that is not a picture of the channel, then the index.
  // Throws std::invalid_argument when a value holds "#" or a line break, which the increment file
  // cannot carry.
  std::int32_t AddEntry(const RLiveEntry& entry);

  std::int32_t NextNumber() const { return FNext; }
  std::filesystem::path IndexPath() const { return FDir / IndexName; }
  // Bytes of every file written so far.
  std::uint64_t BytesWritten() const { return FBytes; }
  // "resource/screen/N.jpg": picture N relative to the index's folder.
  static std::string PictureName(std::int32_t n);

 private:
  std::int32_t Add(const RLiveEntry& entry);
  void Write(const std::filesystem::path& path, std::string_view data);
  void WriteIndex();
  void RemoveOldest();

  std::filesystem::path FDir;
  std::size_t FKeep;
  std::int32_t FNext = 0;
  std::uint64_t FBytes = 0;
  std::deque<std::int32_t> FKept;  // numbers whose files are on disk, oldest first
  struct RIndexed {
    std::int32_t Number;
    RLiveEntry Entry;
  };
  std::deque<RIndexed> FIndexed;  // the index's entries, oldest first
};

}  // namespace tovik
