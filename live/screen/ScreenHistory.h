#pragma once
// The pictures of a live screen of the last minutes, so that a student can look back at what the
// teacher showed while the video goes on. The newest pictures stay decoded in memory up to a byte
// bound; older ones go to JPEG files in a folder of their own under the user's cache folder, which
// goes with the history. Pictures older than the kept span, or beyond the disk bound, are dropped.
// UI thread only.
#include <QImage>
#include <QTemporaryDir>
#include <cstdint>
#include <deque>
#include <memory>
#include <string>

namespace tovik {

struct RHistoryLimits {
  std::uint32_t KeepMs = 10 * 60 * 1000;  // the span of pictures kept
  // A picture sooner than this after the last one kept takes its place: a cast of many frames a
  // second would otherwise fill the disk with pictures nobody tells apart when looking back.
  std::uint32_t MinGapMs = 200;
  std::int64_t MemoryBytes = 64ll << 20;  // decoded pictures held in memory
  std::int64_t DiskBytes = 512ll << 20;   // picture files in the folder
};

class TScreenHistory {
 public:
  // cacheFolder is where the history's own folder is made; empty for the user's cache folder.
  explicit TScreenHistory(RHistoryLimits limits = {}, const std::string& cacheFolder = {});
  ~TScreenHistory();

  // Keeps picture as shown at now (ms of a clock that only goes on), unless it is the picture kept
  // last; so the newest picture is always in the history.
  void Record(const QImage& picture, std::uint32_t now);
  // The picture that showed at time: the last one recorded at or before it, else the oldest kept.
  // Null when nothing is kept or its file cannot be read back.
  QImage PictureAt(std::uint32_t time) const;

  std::size_t Count() const { return FItems.size(); }
  bool Empty() const { return FItems.empty(); }
  // How far back the oldest picture kept lies at now, in ms; 0 when nothing is kept.
  std::uint32_t SpanAt(std::uint32_t now) const;
  std::int64_t MemoryBytes() const { return FMemoryBytes; }
  std::int64_t DiskBytes() const { return FDiskBytes; }
  // The history's folder on disk; empty when none could be made (older pictures are then dropped).
  std::string Folder() const;

 private:
  struct RItem {
    std::uint32_t Time = 0;
    QImage Picture;    // null once on disk
    std::string File;  // empty while in memory
    std::int64_t FileBytes = 0;
  };
  void DropOldest();
  void Bound(std::uint32_t now);
  bool Spill(RItem& item);

  RHistoryLimits FLimits;
  std::unique_ptr<QTemporaryDir> FFolder;
  std::deque<RItem> FItems;
  std::size_t FInMemoryFrom = 0;  // FItems from this index on hold their picture in memory
  std::int64_t FMemoryBytes = 0, FDiskBytes = 0;
  std::uint64_t FSpilled = 0;  // names the files
  qint64 FLastKey = 0;
};

}  // namespace tovik
