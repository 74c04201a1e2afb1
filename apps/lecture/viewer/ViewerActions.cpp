/*
 * Carries out the viewer actions over the control's viewer interface. Every request that changes
 * the viewer goes through Call, which reports success to OnDone and a refusal to OnRefused.
 * Relative actions (SeekBy, StepEntry, StepRate, ChangeVolume) read Status first and end in an
 * absolute setter, so they act on the position, speed or volume of that moment.
 */
#include "apps/lecture/viewer/ViewerActions.h"

#include <algorithm>
#include <cmath>
#include <iterator>

#include "common/com/Variant.h"

namespace lecture {

TViewerActions::TViewerActions(TComPtr<IViewerControl> viewer) : FViewer(std::move(viewer)) {}

RViewerStatus TViewerActions::Status() const {
  RViewerStatus s;
  // A failed status read gives the same empty status as having no viewer.
  if (FViewer && Failed(FViewer->GetStatus(&s))) s = {};
  return s;
}

bool TViewerActions::Call(const char* what,
                          const std::function<HRESULT(IViewerControl&, RExcepInfo*)>& call) {
  RExcepInfo error;
  // Without a viewer the call is never made and the action is refused with E_NOINTERFACE.
  const HRESULT hr = FViewer ? call(*FViewer, &error) : E_NOINTERFACE;
  if (Succeeded(hr)) {
    if (OnDone) OnDone();
    return true;
  }
  if (OnRefused) {
    std::string reason = ToUtf8(error.Description);
    // The viewer's own description wins; only when it is empty does the formatted HRESULT stand
    // in.
    OnRefused(std::string(what) + ": " + (reason.empty() ? FormatHResult(hr) : reason));
  }
  return false;
}

bool TViewerActions::TogglePlay() {
  if (Status().State == RViewerStatus::vsPlaying)
    return Call("pause", [&](IViewerControl& v, RExcepInfo* e) { return v.Pause(e); });
  return Call("play", [&](IViewerControl& v, RExcepInfo* e) { return v.Play(e); });
}

bool TViewerActions::SeekTo(std::int32_t ms) {
  return Call("seek", [&](IViewerControl& v, RExcepInfo* e) { return v.Seek(std::max(ms, 0), e); });
}

bool TViewerActions::SeekBy(std::int32_t ms) {
  const RViewerStatus s = Status();
  // Summed in 64 bits and clamped so the result fits: position 2000 with ms -5000 gives -3000,
  // which becomes 0.
  const std::int64_t to = std::int64_t(s.Position) + ms;
  return SeekTo(static_cast<std::int32_t>(std::clamp<std::int64_t>(to, 0, INT32_MAX)));
}

bool TViewerActions::StepEntry(int direction) {
  const RViewerStatus s = Status();
  std::vector<RViewerEntry> entries;
  if (FViewer) FViewer->GetEntries(&entries);
  const std::int32_t current = EntryAt(entries, s.Position);
  std::int32_t to = 0;
  if (direction > 0) {
    // Refused when no entry follows the current one.
    if (current + 1 >= static_cast<std::int32_t>(entries.size())) {
      if (OnRefused) OnRefused("next entry: this is the last one");
      return false;
    }
    to = entries[current + 1].Time;
  } else if (current >= 0) {
    // With an entry at 60000: from 64000 (4000 in) it restarts at 60000; from 62000 it goes to the
    // entry before. With none before, to stays 0.
    if (s.Position - entries[current].Time >= EntryRestartMs)
      to = entries[current].Time;
    else if (current > 0)
      to = entries[current - 1].Time;
  }
  return SeekTo(to);
}

bool TViewerActions::SetRate(double rate) {
  return Call("speed", [&](IViewerControl& v, RExcepInfo* e) { return v.SetRate(rate, e); });
}

bool TViewerActions::StepRate(int direction) {
  const double now = Status().Rate;
  // The next offered speed beyond the one now, which itself need not be on offer.
  double to = now;
  if (direction > 0) {
    // The small margins let a rate that equals an offered one count as it: from 1.0 up gives 1.25,
    // down 0.75; from 1.1 up 1.25, down 1.0.
    auto next = std::upper_bound(std::begin(Rates), std::end(Rates), now + 1e-9);
    if (next != std::end(Rates)) to = *next;
  } else {
    auto next = std::lower_bound(std::begin(Rates), std::end(Rates), now - 1e-9);
    if (next != std::begin(Rates)) to = *std::prev(next);
  }
  if (to == now) {
    if (OnRefused) OnRefused(direction > 0 ? "speed: 2x is the fastest" : "speed: 0.5x is the slowest");
    return false;
  }
  return SetRate(to);
}

bool TViewerActions::SetVolume(int volume) {
  return Call("volume",
              [&](IViewerControl& v, RExcepInfo* e) { return v.SetVolume(std::clamp(volume, 0, 100), e); });
}

bool TViewerActions::ChangeVolume(int delta) {
  const RViewerStatus s = Status();
  // Turning the sound up brings it back when it was off.
  if (delta > 0 && s.Muted && !SetMuted(false)) return false;
  return SetVolume(s.Volume + delta);
}

bool TViewerActions::SetMuted(bool muted) {
  return Call("sound", [&](IViewerControl& v, RExcepInfo* e) { return v.SetMuted(muted, e); });
}

bool TViewerActions::ToggleMute() {
  return SetMuted(!Status().Muted);
}

bool TViewerActions::SetFullScreen(bool on) {
  return Call("full screen", [&](IViewerControl& v, RExcepInfo* e) { return v.SetFullScreen(on, e); });
}

}  // namespace lecture
