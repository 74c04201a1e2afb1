/*
 * Keeps a time-ordered deque of screen pictures for looking back. Record adds a picture or
 * replaces the newest one, then Bound applies the limits in order: kept span, then memory, then
 * disk. Items before FInMemoryFrom have been written by Spill to JPEG files in the history's
 * temporary folder, and items from that index on hold decoded pictures, so the spilled ones are
 * the oldest. PictureAt finds a picture by time with a binary search and reads it back from its
 * file when needed.
 */
#include "live/screen/ScreenHistory.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <algorithm>

namespace tovik {

// When neither folder can be made, or the temporary folder is invalid, FFolder stays null. Spill
// then fails, and Bound drops pictures instead of moving them to disk.
TScreenHistory::TScreenHistory(RHistoryLimits limits, const std::string& cacheFolder) : FLimits(limits) {
  QString base = QString::fromStdString(cacheFolder);
  if (base.isEmpty())
    base = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation) + "/lecture";
  if (!base.isEmpty() && QDir().mkpath(base)) {
    FFolder = std::make_unique<QTemporaryDir>(base + "/screen-history-XXXXXX");
    if (!FFolder->isValid()) FFolder.reset();
  }
}

// The folder and its files go with the QTemporaryDir.
TScreenHistory::~TScreenHistory() = default;

std::string TScreenHistory::Folder() const {
  return FFolder ? FFolder->path().toStdString() : std::string();
}

void TScreenHistory::Record(const QImage& picture, std::uint32_t now) {
  // An equal cacheKey means the same QImage data is handed in again. For example, one unchanged
  // picture passed on every timer step adds nothing.
  if (picture.isNull() || picture.cacheKey() == FLastKey) return;
  FLastKey = picture.cacheKey();
  // Replacing keeps the earlier Time. With MinGapMs 200, frames at 1000 and 1150 leave one item at
  // 1000 that holds the second picture, and the memory count changes by the difference in size.
  // Only an item still in memory is replaced.
  if (!FItems.empty() && now - FItems.back().Time < FLimits.MinGapMs && FItems.back().File.empty()) {
    RItem& last = FItems.back();
    FMemoryBytes += picture.sizeInBytes() - last.Picture.sizeInBytes();
    last.Picture = picture;
  } else {
    FItems.push_back({now, picture, {}, 0});
    FMemoryBytes += picture.sizeInBytes();
  }
  Bound(now);
}

void TScreenHistory::DropOldest() {
  RItem& oldest = FItems.front();
  if (oldest.File.empty()) {
    FMemoryBytes -= oldest.Picture.sizeInBytes();
  } else {
    QFile::remove(QString::fromStdString(oldest.File));
    FDiskBytes -= oldest.FileBytes;
  }
  FItems.pop_front();
  if (FInMemoryFrom > 0) --FInMemoryFrom;
}

// Span example with KeepMs 600000: items at 0, 15000 and 30000, now 620000. The check sees
// 620000-15000 = 605000 and drops the item at 0; it then sees 590000 for the next item and stops,
// so the item at 15000 stays. The disk loop runs only while FInMemoryFrom > 0, that is, while some
// file exists to drop.
void TScreenHistory::Bound(std::uint32_t now) {
  // The picture that showed at the start of the span stays: it is what showed then.
  while (FItems.size() > 1 && now - FItems[1].Time >= FLimits.KeepMs) DropOldest();
  // The newest picture stays in memory: it is the one looked at most.
  while (FMemoryBytes > FLimits.MemoryBytes && FInMemoryFrom + 1 < FItems.size()) {
    RItem& item = FItems[FInMemoryFrom];
    if (Spill(item)) {
      ++FInMemoryFrom;
    } else {
      // Nowhere to put it: the history loses this picture rather than grow.
      FMemoryBytes -= item.Picture.sizeInBytes();
      // The erased item sits at FInMemoryFrom, so the items from that index on are still the ones
      // in memory.
      FItems.erase(FItems.begin() + std::ptrdiff_t(FInMemoryFrom));
    }
  }
  while (FDiskBytes > FLimits.DiskBytes && FInMemoryFrom > 0) DropOldest();
}

// The counter names the files, so no name is used twice. A failed save removes any partial file.
// The size on disk, not an estimate, goes into FDiskBytes.
bool TScreenHistory::Spill(RItem& item) {
  if (!FFolder) return false;
  const QString file = FFolder->filePath(QString::number(FSpilled++) + ".jpg");
  if (!item.Picture.save(file, "JPG", 85)) {
    QFile::remove(file);
    return false;
  }
  item.File = file.toStdString();
  item.FileBytes = QFileInfo(file).size();
  FDiskBytes += item.FileBytes;
  FMemoryBytes -= item.Picture.sizeInBytes();
  item.Picture = QImage();
  return true;
}

QImage TScreenHistory::PictureAt(std::uint32_t time) const {
  if (FItems.empty()) return {};
  // upper_bound finds the first item later than time, and the one before it is the last at or
  // before time. With times 1000 and 2000, time 1500 gives 1000, and time 500 falls back to the
  // front.
  auto after = std::upper_bound(FItems.begin(), FItems.end(), time,
                                [](std::uint32_t t, const RItem& item) { return t < item.Time; });
  const RItem& item = after == FItems.begin() ? FItems.front() : *(after - 1);
  if (item.File.empty()) return item.Picture;
  QImage picture(QString::fromStdString(item.File), "JPG");
  // An unreadable file gives a null picture. A file read back is converted to RGB32.
  return picture.isNull() ? QImage() : picture.convertToFormat(QImage::Format_RGB32);
}

std::uint32_t TScreenHistory::SpanAt(std::uint32_t now) const {
  return FItems.empty() ? 0 : now - FItems.front().Time;
}

}  // namespace tovik
