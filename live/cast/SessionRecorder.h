#pragma once
// The screen half of a recorded lesson: every picture that changed, kept under pictures/, and the
// on-demand index that places them on the recorded video's time line, in both forms a viewer reads.
//
//   DIR/pictures/N.jpg   picture N as sent (read through index.xml)
//   DIR/pictures/N.ghj   the same picture compressed (read through index.ghx)
//   DIR/index.xml        <index><entry caption number time location overlay type/>...
//   DIR/index.ghx        32-bit little-endian length, then the same document deflated by zlib
//
// Both indexes are replaced whole after every picture, so whatever ends the recording (a stop, a
// full disk) leaves an index of the pictures written so far.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "live/cast/ScreenCaster.h"

namespace tovik {

class TSessionRecorder {
 public:
  static constexpr const char* XmlIndexName = "index.xml";
  static constexpr const char* GhxIndexName = "index.ghx";

  // Makes dir and dir/pictures when missing. Throws lecture::EFileError when they cannot be made.
  explicit TSessionRecorder(std::filesystem::path dir);

  // Keeps the picture shown from `time` ms on the video's time line, under caption (numbered
  // "Picture N" when empty), unless it is the same picture as the last one kept. Returns whether
  // it was kept. Throws lecture::EFileError when a file cannot be written; the indexes on disk then
  // still list every picture kept before.
  bool AddPicture(std::uint32_t time, const std::vector<std::uint8_t>& jpeg, const std::string& caption = {});

  std::size_t Count() const { return FEntries.size(); }
  const std::filesystem::path& Dir() const { return FDir; }

  // The index document of entries (for the XML form; the GHX form deflates it).
  struct REntry {
    std::string Caption;
    std::uint32_t Time = 0;
    std::string Location;  // relative to the index's folder
  };
  static std::string IndexDocument(const std::vector<REntry>& entries);
  // 32-bit little-endian length, then zlib data inflating to those bytes.
  static std::string Deflated(std::string_view bytes);

 private:
  std::filesystem::path FDir;
  std::vector<REntry> FEntries;
  std::vector<std::uint8_t> FLast;
};

// Sends every frame on to the live channel and keeps it in a recording too. A recording that cannot
// go on (a full disk) is reported once and left as it is; the live channel goes on.
class TRecordingFrameSink : public IFrameSink {
 public:
  // The lecture's time at the recording's position 0, and the caption of the picture being sent.
  using TOrigin = std::function<std::uint32_t()>;
  using TCaption = std::function<std::string()>;
  TRecordingFrameSink(IFrameSink& live, TSessionRecorder& recorder, TOrigin origin, TCaption caption,
                      std::function<void(const std::string& why)> onFailed)
      : FLive(live),
        FRecorder(recorder),
        FOrigin(std::move(origin)),
        FCaption(std::move(caption)),
        FOnFailed(std::move(onFailed)) {}
  std::uint64_t SendFrame(std::uint32_t stamp, const std::vector<std::uint8_t>& jpeg) override;
  bool Recording() const { return !FFailed; }

 private:
  IFrameSink& FLive;
  TSessionRecorder& FRecorder;
  TOrigin FOrigin;
  TCaption FCaption;
  std::function<void(const std::string&)> FOnFailed;
  bool FFailed = false;
};

}  // namespace tovik
