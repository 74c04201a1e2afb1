#pragma once
// What a ready program may do with a viewer control beyond what a host asks through the dispatch
// interface: a transport bar, speed, volume, keys and resume. Each control library hands it out
// by QueryInterface beside IWidgetControl; the type libraries know nothing of it. Everything runs
// on the control's thread.
#include <cstdint>
#include <string>
#include <vector>

#include "common/com/ComError.h"
#include "common/com/Unknown.h"

namespace lecture {

// One entry of the lecture's index: where it starts and what it is called (UTF-8).
struct RViewerEntry {
  std::int32_t Time = 0;  // ms from the start
  std::string Title;
  friend bool operator==(const RViewerEntry&, const RViewerEntry&) = default;
};

// The viewer as a transport bar shows it.
struct RViewerStatus {
  enum TState : int { vsStopped, vsPlaying, vsPaused };
  bool Open = false;  // a lecture is open (or a viewing runs)
  TState State = vsStopped;
  std::int32_t Position = 0;  // ms
  std::int32_t Length = 0;    // ms; 0 while unknown, or for a live lecture
  bool Seekable = false;      // a recorded lecture: positions can be chosen
  double Rate = 1;            // playing speed, 1 normal
  bool RateAdjustable = false;
  int Volume = 100;  // 0..100
  bool Muted = false;
  bool FullScreen = false;  // one of the viewer's own full-screen windows shows
  int Buffering = -1;       // percent of the video buffered while it waits for more; -1 when it does not
  std::int32_t CurrentEntry = -1;  // the index entry the position is in; -1 before the first
  // A live screen channel followed over HTTP: how long the screen has been without the newest
  // frame (ms; -1 when no such channel is followed), how many frames were skipped to catch up, and
  // what the status strip says of it ("live", "N s behind", ...).
  std::int32_t LiveBehind = -1;
  std::int32_t FramesSkipped = 0;
  std::string LiveText;
};

// The slowest and fastest speeds the ready programs offer.
inline constexpr double kMinViewerRate = 0.5;
inline constexpr double kMaxViewerRate = 2.0;

class IViewerControl : public IUnknown {
 public:
  virtual HRESULT GetStatus(RViewerStatus* status) = 0;
  // The index entries in time order.
  virtual HRESULT GetEntries(std::vector<RViewerEntry>* entries) = 0;

  // Each fails when nothing is open or the viewer refuses; *error (when given) then says why.
  virtual HRESULT Play(RExcepInfo* error = nullptr) = 0;
  virtual HRESULT Pause(RExcepInfo* error = nullptr) = 0;
  virtual HRESULT Seek(std::int32_t ms, RExcepInfo* error = nullptr) = 0;
  // From kMinViewerRate to kMaxViewerRate; E_INVALIDARG outside.
  virtual HRESULT SetRate(double rate, RExcepInfo* error = nullptr) = 0;
  virtual HRESULT SetVolume(int volume, RExcepInfo* error = nullptr) = 0;  // 0..100, clamped
  virtual HRESULT SetMuted(bool muted, RExcepInfo* error = nullptr) = 0;
  // Shows or leaves the viewer's own full-screen view.
  virtual HRESULT SetFullScreen(bool on, RExcepInfo* error = nullptr) = 0;

  // Where the viewer stopped watching this lecture last time: S_OK and *ms, or S_FALSE when it
  // keeps no such place (nothing stored, a live lecture, a viewer without user data).
  virtual HRESULT GetResumePosition(std::int32_t* ms) = 0;
  // Stores the position now as the place to come back to; S_FALSE when the viewer keeps none.
  virtual HRESULT StoreResumePosition(RExcepInfo* error = nullptr) = 0;

  // Keeps the pictures of a live screen of the last minutes to look back at, from 0 (the default:
  // none are kept) up to the viewer's bound; E_NOTIMPL from a viewer that keeps none.
  virtual HRESULT SetRewindMinutes(int minutes, RExcepInfo* error = nullptr) {
    (void)minutes, (void)error;
    return E_NOTIMPL;
  }

 protected:
  ~IViewerControl() = default;
};

extern const IID IID_IViewerControl;

// A viewer interface that is part of a control object: its references are the control's.
class TOwnedViewerControl : public IViewerControl {
 public:
  explicit TOwnedViewerControl(IUnknown& owner) : FOwner(owner) {}
  HRESULT QueryInterface(const IID& iid, void** out) override { return FOwner.QueryInterface(iid, out); }
  std::uint32_t AddRef() override { return FOwner.AddRef(); }
  std::uint32_t Release() override { return FOwner.Release(); }

 private:
  IUnknown& FOwner;
};

// The entry whose stretch holds position: the last one starting at or before it; -1 before the
// first (entries in time order).
std::int32_t EntryAt(const std::vector<RViewerEntry>& entries, std::int32_t position);

}  // namespace lecture
