/*
 * Lets outside callers drive the viewer window through methods that return HRESULTs. Each method
 * reaches the TTovik form through Form(), which throws when no form is set. Each runs its body
 * inside ComCatch, passing the error record where the method takes one. Play, pause, mute and
 * entering full screen reuse the form's button handlers, so they keep the same rules as a click.
 * Seek, rate and leaving full screen call the player chosen by PlayerKind directly. Status
 * combines form fields, player queries, the index list and live progress. No resume position is
 * kept.
 */
#include "live/control/TovikViewerControl.h"

#include <algorithm>
#include <cmath>

#include "live/control/TovikImpl.h"
#include "live/control/TovikRewind.h"
#include "live/screen/IncrementFollower.h"

namespace tovik {

using namespace lecture;

namespace {

// The column of an index row that holds its time in ms.
constexpr int kTimeColumn = 1;

// Every player query below runs only when this holds.
bool MediaOpen(const TTovik& form) {
  return ActivePlayer == "Media" && form.HasPlayer();
}

// Seconds of the player as whole ms, 0 for what is no time.
std::int32_t Ms(double seconds) {
  // NaN, infinities and negative times give 0. Large values are capped at 2147483647 ms; for
  // example, 2.5 s gives 2500.
  if (!std::isfinite(seconds) || seconds < 0) return 0;
  return static_cast<std::int32_t>(std::min(std::nearbyint(seconds * 1000), 2147483647.0));
}

}  // namespace

void TTovikViewerControl::SetForm(TTovik* form) {
  FForm = form;
}

TTovik& TTovikViewerControl::Form() const {
  // After SetForm(nullptr), every method fails with E_UNEXPECTED.
  if (!FForm) throw EComError(E_UNEXPECTED, "the control's window is gone");
  return *FForm;
}

std::vector<RViewerEntry> TTovikViewerControl::Entries() const {
  std::vector<RViewerEntry> entries;
  QTreeWidget* list = Form().ListBoxKel;
  for (int i = 0; i < list->topLevelItemCount(); ++i) {
    const QTreeWidgetItem* row = list->topLevelItem(i);
    bool number = false;
    const qulonglong ms = row->text(kTimeColumn).toULongLong(&number);
    // Rows whose time column does not parse as an unsigned number are left out.
    if (!number) continue;
    // A row reads "hh:mm:ss:caption".
    const QString text = row->text(0);
    qsizetype at = -1;
    // Finds the third colon. For example, "00:01:05:Intro" gives the caption "Intro". When a
    // search fails, the whole text is kept.
    for (int colon = 0; colon < 3 && at + 1 < text.size(); ++colon) {
      at = text.indexOf(QLatin1Char(':'), at + 1);
      if (at < 0) break;
    }
    entries.push_back({static_cast<std::int32_t>(std::min<qulonglong>(ms, 2147483647)),
                       (at < 0 ? text : text.mid(at + 1)).toStdString()});
  }
  // stable_sort keeps the list's own order among entries with equal times.
  std::stable_sort(entries.begin(), entries.end(),
                   [](const RViewerEntry& a, const RViewerEntry& b) { return a.Time < b.Time; });
  return entries;
}

HRESULT TTovikViewerControl::GetStatus(RViewerStatus* status) {
  if (!status) return E_POINTER;
  return ComCatch(nullptr, [&] {
    TTovik& form = Form();
    RViewerStatus s;
    s.Open = SessionState != ssStopped;
    // Volume as a percentage, clamped to 0..100.
    s.Volume = std::clamp(TTovik::Nearest(form.FVolume * 100.0), 0, 100);
    s.Muted = !form.FSoundOn;
    // 1 is paused, 2 and 3 are playing, and any other value, 0 included, is stopped.
    switch (form.FPlayState) {
      case 1:
        s.State = RViewerStatus::vsPaused;
        break;
      case 2:
      case 3:
        s.State = RViewerStatus::vsPlaying;
        break;
      default:
        s.State = RViewerStatus::vsStopped;
    }
    if (MediaOpen(form)) {
      const bool older = PlayerKind == 0;
      s.Position =
          Ms(older ? form.MediaPlayerControl->GetCurrentPosition() : form.WmpControl->GetCurrentPosition());
      const bool onDemand = SessionState == ssOnDemand;
      // Only on demand is a length read, so live sessions never report Seekable.
      if (onDemand)
        s.Length = Ms(older ? form.MediaPlayerControl->GetDuration() : form.WmpControl->GetDuration());
      s.Seekable = onDemand && s.Length > 0;
      s.RateAdjustable = onDemand;
      s.Rate = older ? form.MediaPlayerControl->GetRate() : form.WmpControl->GetRate();
      s.FullScreen = older ? form.MediaPlayerControl->GetDisplaySize() == IMediaPlayer64::mpFullScreen
                           : form.WmpControl->GetFullScreen();
      // Buffering progress is read only in state 3.
      if (form.FPlayState == 3)
        s.Buffering =
            older ? form.MediaPlayerControl->GetBufferingProgress() : form.WmpControl->GetBufferingProgress();
    }
    // With no media open, Position keeps the value RViewerStatus gives it.
    s.CurrentEntry = EntryAt(Entries(), s.Position);
    const RLiveProgress live = LiveProgress(LoaderTick());
    // Live figures are filled only while following a live session. BehindMs is capped at
    // INT32_MAX.
    if (live.Following && SessionState == ssLive) {
      s.LiveBehind = static_cast<std::int32_t>(std::min<std::uint32_t>(live.BehindMs, INT32_MAX));
      s.FramesSkipped = live.FramesSkipped;
      s.LiveText = LiveStatusText(live);
    }
    *status = s;
  });
}

HRESULT TTovikViewerControl::GetEntries(std::vector<RViewerEntry>* entries) {
  if (!entries) return E_POINTER;
  return ComCatch(nullptr, [&] { *entries = Entries(); });
}

HRESULT TTovikViewerControl::Play(RExcepInfo* error) {
  return ComCatch(error, [&] { Form().TSImg_PlayClick(); });
}

HRESULT TTovikViewerControl::Pause(RExcepInfo* error) {
  return ComCatch(error, [&] {
    TTovik& form = Form();
    // The check comes before the button handler, which would otherwise pause a live player.
    if (SessionState == ssLive) throw EComError(E_FAIL, "a live broadcast cannot pause");
    form.TSImg_PauseClick();
  });
}

HRESULT TTovikViewerControl::Seek(std::int32_t ms, RExcepInfo* error) {
  return ComCatch(error, [&] {
    TTovik& form = Form();
    if (SessionState != ssOnDemand || !MediaOpen(form))
      throw EComError(E_FAIL, "only a lecture on demand has positions to choose");
    const bool older = PlayerKind == 0;
    const double length = older ? form.MediaPlayerControl->GetDuration() : form.WmpControl->GetDuration();
    // For example, -500 ms seeks to 0 and a time past the end seeks to the length. An unknown
    // length of 0 sets no upper limit.
    double seconds = std::max(ms, 0) / 1000.0;
    if (length > 0) seconds = std::min(seconds, length);
    // As a double click on the index does: the time line looks again once the player is there.
    ITimer& timeline = form.TimerKel();
    // The time line is restored to its earlier state, not forced on.
    const bool running = timeline.Enabled();
    timeline.SetEnabled(false);
    if (older)
      form.MediaPlayerControl->SetCurrentPosition(seconds);
    else
      form.WmpControl->SetCurrentPosition(seconds);
    // During a drag the knobs stay under the mouse, and FPosition is left to the drag.
    if (length > 0 && !form.FPositionDragging) {
      form.FPosition = static_cast<float>(seconds / length);
      form.PlaceKnobsFromPosition();
    }
    timeline.SetEnabled(running);
  });
}

HRESULT TTovikViewerControl::SetRate(double rate, RExcepInfo* error) {
  return ComCatch(error, [&] {
    // The negated test also rejects NaN.
    if (!(rate >= kMinViewerRate && rate <= kMaxViewerRate))
      throw EComError(E_INVALIDARG, "the speed goes from 0.5 to 2");
    TTovik& form = Form();
    if (SessionState != ssOnDemand || !MediaOpen(form))
      throw EComError(E_FAIL, "only a lecture on demand plays at another speed");
    if (PlayerKind == 0)
      form.MediaPlayerControl->SetRate(rate);
    else
      form.WmpControl->SetRate(rate);
  });
}

HRESULT TTovikViewerControl::SetVolume(int volume, RExcepInfo* error) {
  return ComCatch(error, [&] {
    TTovik& form = Form();
    // For example, 55 gives FVolume 0.55, and 150 gives 1.
    form.FVolume = static_cast<float>(std::clamp(volume, 0, 100) / 100.0);
    form.PlaceVolumeKnobs();
    form.ApplyVolume();
  });
}

HRESULT TTovikViewerControl::SetMuted(bool muted, RExcepInfo* error) {
  return ComCatch(error, [&] {
    TTovik& form = Form();
    // Asking for the state already in place does nothing. After the click, an unchanged FSoundOn
    // means ApplyMute refused.
    if (muted == !form.FSoundOn) return;
    form.TSImg_SoundClick();
    if (muted != !form.FSoundOn) throw EComError(E_FAIL, "no media is open to mute");
  });
}

HRESULT TTovikViewerControl::SetFullScreen(bool on, RExcepInfo* error) {
  return ComCatch(error, [&] {
    TTovik& form = Form();
    if (on) {
      // Entering full screen goes through the button. Leaving with no media open does nothing and
      // reports no error.
      form.TSImg_Video_FullClick();
    } else if (MediaOpen(form)) {
      if (PlayerKind == 0)
        form.MediaPlayerControl->SetDisplaySize(0);
      else
        form.WmpControl->SetFullScreen(false);
    }
  });
}

HRESULT TTovikViewerControl::GetResumePosition(std::int32_t* ms) {
  if (!ms) return E_POINTER;
  *ms = 0;
  // The resume position is always 0 with S_FALSE, and storing one does nothing.
  return S_FALSE;
}

HRESULT TTovikViewerControl::StoreResumePosition(RExcepInfo*) {
  return S_FALSE;
}

HRESULT TTovikViewerControl::SetRewindMinutes(int minutes, RExcepInfo* error) {
  return ComCatch(error, [&] {
    // Both bounds are allowed.
    if (minutes < 0 || minutes > TTovikRewind::MaxMinutes)
      throw EComError(E_INVALIDARG,
                      "the screen is kept for 0 to " + std::to_string(TTovikRewind::MaxMinutes) + " minutes");
    Form().Rewind->SetMinutes(minutes);
  });
}

}  // namespace tovik
