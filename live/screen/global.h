#pragma once
// State of the screen channel shared by the UI thread and the worker threads (delivery thread of the
// intake pipeline, increment loader, picture loader). One viewer per process: the values are
// module-wide, as the control and its threads expect.
#include <QEvent>
#include <QImage>
#include <QObject>
#include <atomic>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace tovik {

// One screen resource: a picture carried in the entry (multicast frames) or the address of a
// picture or page.
struct TKelInfo {
  std::uint32_t Time = 0;            // on the media time line, ms, compared unsigned
  std::string Location = "BUFFER";   // relative or absolute address, or "BUFFER"
  std::string Curl;                  // second address of an increment file; carried only
  std::string ResourceType;          // "SCR", "PPT", "Ppt", "PPTANI", "PptAni", "HTML", "PIC", "URL"
  std::vector<std::uint8_t> Buffer;  // picture bytes; empty means no buffer
  std::int32_t BufferSize = 0;
};

using PKelInfo = std::unique_ptr<TKelInfo>;

constexpr std::size_t MaxResourceEntries = 300;

// The bounded list of entries, oldest first. Every access holds ResourceListLock.
class TResourceList {
 public:
  // Appends and, once the list is over its bound, releases the oldest entry.
  void Append(PKelInfo entry);
  // Releases every entry, newest first.
  void Clear();
  std::size_t Count() const { return FItems.size(); }
  TKelInfo& operator[](std::size_t i) const { return *FItems[i]; }

 private:
  std::deque<PKelInfo> FItems;
};

// A string that a worker reads as a whole value while the UI thread may write it.
class TGuardedString {
 public:
  std::string Get() const {
    std::lock_guard lock(FLock);
    return FValue;
  }
  void Set(std::string value) {
    std::lock_guard lock(FLock);
    FValue = std::move(value);
  }

 private:
  mutable std::mutex FLock;
  std::string FValue;
};

struct TOverlayPosition {
  std::int32_t x = -1;  // -1: no overlay
  std::int32_t y = 0;
};

extern TResourceList ResourceList;
extern std::mutex ResourceListLock;
extern std::mutex PictureLock;
extern QImage ScreenPicture;  // guarded by PictureLock
extern TGuardedString CurrentResourceType;
extern TGuardedString CurrentResourceUrl;
extern std::atomic<std::uint32_t> CurrentResourceTime;
extern std::atomic<QObject*> ScreenWindow;  // receives WM_SHOWRESOURCE
extern std::atomic<bool> MulticastMode;
// The overlay of the last on-demand picture; UI thread only.
extern TOverlayPosition OverlayPosition;
extern QImage OverlayGraphic;

// Posted (never sent) to ScreenWindow by whoever changes what should be visible; the UI thread
// draws when it arrives.
constexpr QEvent::Type WM_SHOWRESOURCE = static_cast<QEvent::Type>(1124);

// Posts WM_SHOWRESOURCE to ScreenWindow, when there is one. Safe from any thread.
void PostShowResource();

// The screen channel's part of making the session resources: an empty list, an empty picture, no
// overlay, multicast off, the current resource cleared, and window as the target of redraws.
void CreateScreenResources(QObject* window);

}  // namespace tovik
