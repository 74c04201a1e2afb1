/*
 * Implements the viewer interface over the player form. Each method reaches the form through
 * Form() and runs its body through ComCatch, whose result it returns. Play, Pause, Seek and
 * SetRate go to the form's player: OpenPlayer fails when no courseware is open, and RecordedPlayer
 * also fails for a live one. Volume and mute go to the video of every lecture view. The index
 * entries are read from the stream named "mark", and the resume position is read from and written
 * to the form's user-data store.
 */
#include "recorded/control/KalvoraViewerControl.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "recorded/control/FormPanels.h"
#include "recorded/control/KalvoraPlayerFormImpl.h"
#include "recorded/control/uFormLecture.h"
#include "recorded/model/KelBase.h"
#include "recorded/playback/ui/KelViewer.h"

namespace kalvora {

using namespace lecture;

TKalvoraViewerControl::TKalvoraViewerControl(IUnknown& owner, TKalvoraPlayerForm* form)
    : TOwnedViewerControl(owner), FForm(form) {}

void TKalvoraViewerControl::SetForm(TKalvoraPlayerForm* form) {
  FForm = form;
}

TKalvoraPlayerForm& TKalvoraViewerControl::Form() const {
  // FForm is a QPointer, so it reads null once the form is destroyed, and SetForm may also set it
  // to null. Every member except GetResumePosition reaches the form through here, so it fails with
  // E_UNEXPECTED rather than touching a form that no longer exists.
  if (!FForm) throw EComError(E_UNEXPECTED, "the control's form no longer exists");
  return *FForm;
}

namespace {

TKelPlayer& OpenPlayer(TKalvoraPlayerForm& form) {
  if (!form.Player()) throw EComError(E_UNEXPECTED, "no courseware is open");
  return *form.Player();
}

TKelPlayer& RecordedPlayer(TKalvoraPlayerForm& form, const char* what) {
  TKelPlayer& player = OpenPlayer(form);
  // what finishes the message; for example, Seek reports "a live lecture has no positions to
  // choose".
  if (!player.Recorded()) throw EComError(E_FAIL, std::string("a live lecture has no ") + what);
  return player;
}

}  // namespace

std::vector<TLectureViewer*> TKalvoraViewerControl::LectureViews() const {
  std::vector<TLectureViewer*> views;
  // With no courseware open the list is empty; only streams whose view is a TLectureViewer
  // contribute.
  if (TKelPlayer* player = Form().Player())
    for (auto& stream : player->StreamPlayers())
      if (auto* view = dynamic_cast<TLectureViewer*>(stream->View().get())) views.push_back(view);
  return views;
}

std::vector<RViewerEntry> TKalvoraViewerControl::Entries() const {
  std::vector<RViewerEntry> entries;
  TKelPlayer* player = Form().Player();
  if (!player) return entries;
  for (auto& stream : player->StreamPlayers()) {
    TKelStream& marks = stream->Stream();
    // Only the first stream named "mark" is read; the break stops the loop after it. Start times
    // above INT32_MAX are clamped to it because an entry holds a signed value: 3000000000 becomes
    // 2147483647.
    if (marks.Name() != "mark") continue;
    for (int i = 0; i < marks.ResourceCount(); ++i)
      entries.push_back({static_cast<std::int32_t>(std::min<std::uint32_t>(marks.StartTime(i), INT32_MAX)),
                         marks.GetResource(i)->Url});
    break;
  }
  return entries;
}

HRESULT TKalvoraViewerControl::GetStatus(RViewerStatus* status) {
  if (!status) return E_POINTER;
  return ComCatch(nullptr, [&] {
    RViewerStatus s;
    TKalvoraPlayerForm& form = Form();
    TKelPlayer* player = form.Player();
    TFormLecture* lecture = form.FormLecture();
    // The full-screen flag is reported even when no courseware is open, and only while the lecture
    // window exists and is visible.
    s.FullScreen = lecture && lecture->isVisible();
    if (player) {
      s.Open = true;
      switch (player->State()) {
        case psPlaying:
          s.State = RViewerStatus::vsPlaying;
          break;
        case psPaused:
          s.State = RViewerStatus::vsPaused;
          break;
        default:
          s.State = RViewerStatus::vsStopped;
      }
      // If GetPosition throws, Position keeps its default from RViewerStatus and the rest of the
      // status is still filled.
      try {
        s.Position = player->GetPosition();
      } catch (const std::out_of_range&) {
        // A courseware without streams has no clock.
      }
      // GetLength may pump messages, so a GetStatus nested inside it finds FMeasuring set and
      // leaves Length at its default. The flag is cleared on the exception path too, so the next
      // call measures again.
      if (!FMeasuring) {
        FMeasuring = true;
        try {
          s.Length = form.GetLength();
        } catch (...) {
          FMeasuring = false;
          throw;
        }
        FMeasuring = false;
      }
      // Seeking and rate changes are offered only for a recorded courseware, matching the refusals
      // in Seek and SetRate.
      s.Seekable = s.RateAdjustable = player->Recorded();
      s.Rate = player->Rate();
      // A stopped lecture (its media ended, say) still shows the page and the index entry of
      // where it stopped; so does the bar, until it is played or moved again.
      if (s.State == RViewerStatus::vsStopped && player->StoppedAt() >= 0)
        s.Position = s.Length > 0 ? std::min(player->StoppedAt(), s.Length) : player->StoppedAt();
      // Position may have been replaced just above. For example, a lecture that stopped at 90000
      // with Length 60000 reports 60000; with Length 0 (unknown) it reports 90000. The current
      // entry is looked up at that final position.
      s.CurrentEntry = EntryAt(Entries(), s.Position);
      // Volume and mute are taken from the first view only. Buffering is set by each view that is
      // buffering, so the last such view wins.
      bool first = true;
      for (TLectureViewer* view : LectureViews()) {
        IMediaPlayer& video = view->VideoPlayer().Player();
        if (first) {
          s.Volume = video.GetVolume();
          s.Muted = video.GetMute();
          first = false;
        }
        if (video.GetPlayState() == IMediaPlayer::psBuffering) s.Buffering = video.GetBufferingProgress();
      }
    }
    *status = s;
  });
}

HRESULT TKalvoraViewerControl::GetEntries(std::vector<RViewerEntry>* entries) {
  if (!entries) return E_POINTER;
  return ComCatch(nullptr, [&] { *entries = Entries(); });
}

HRESULT TKalvoraViewerControl::Play(RExcepInfo* error) {
  return ComCatch(error, [&] {
    // The master's own Play: a resume is no opening, and does not show the lecture full screen.
    if (OpenPlayer(Form()).Play() < 0) throw EComError(E_FAIL, "the courseware has nothing to play");
  });
}

HRESULT TKalvoraViewerControl::Pause(RExcepInfo* error) {
  return ComCatch(error, [&] { OpenPlayer(Form()).Pause(); });
}

HRESULT TKalvoraViewerControl::Seek(std::int32_t ms, RExcepInfo* error) {
  return ComCatch(error, [&] {
    TKelPlayer& player = RecordedPlayer(Form(), "positions to choose");
    const std::int32_t length = Form().GetLength();
    // With a known length of 60000, Seek(-5) goes to 0 and Seek(70000) goes to 60000. When the
    // length is 0 or less, the upper bound is ms itself, so only negative values are changed.
    player.SetPosition(std::clamp(ms, 0, length > 0 ? length : std::max(ms, 0)));
  });
}

HRESULT TKalvoraViewerControl::SetRate(double rate, RExcepInfo* error) {
  return ComCatch(error, [&] {
    // The negated test also rejects NaN, which fails both comparisons. The rate is checked before
    // the player, so a bad rate gives E_INVALIDARG even with no courseware open.
    if (!(rate >= kMinViewerRate && rate <= kMaxViewerRate))
      throw EComError(E_INVALIDARG, "the speed goes from 0.5 to 2");
    RecordedPlayer(Form(), "speed but its own").SetRate(rate);
  });
}

HRESULT TKalvoraViewerControl::SetVolume(int volume, RExcepInfo* error) {
  return ComCatch(error, [&] {
    // The call is made only for its throw, so that with no courseware the result is E_UNEXPECTED.
    // A volume of 150 is applied as 100, and -3 as 0.
    OpenPlayer(Form());
    for (TLectureViewer* view : LectureViews())
      view->VideoPlayer().Player().SetVolume(std::clamp(volume, 0, 100));
  });
}

HRESULT TKalvoraViewerControl::SetMuted(bool muted, RExcepInfo* error) {
  return ComCatch(error, [&] {
    OpenPlayer(Form());
    for (TLectureViewer* view : LectureViews()) view->VideoPlayer().Player().SetMute(muted);
  });
}

HRESULT TKalvoraViewerControl::SetFullScreen(bool on, RExcepInfo* error) {
  return ComCatch(error, [&] {
    TKalvoraPlayerForm& form = Form();
    // The wanted state is compared with the current one, so asking twice for the same state
    // changes nothing.
    const bool shown = form.FormLecture() && form.FormLecture()->isVisible();
    if (on && !shown)
      form.suiButLectureFullScreenClick();
    else if (!on && shown)
      form.Panels().LeaveFullScreen();
  });
}

HRESULT TKalvoraViewerControl::GetResumePosition(std::int32_t* ms) {
  if (!ms) return E_POINTER;
  *ms = 0;
  // ms has already been set to 0, so every S_FALSE answer carries 0. This reads FForm directly, so
  // a form that is gone gives S_FALSE instead of an error.
  if (!FForm || !FForm->Player() || !FForm->Player()->Recorded()) return S_FALSE;
  const TUserData& data = FForm->UserData();
  if (data.FileName.empty() || !data.ResumeTime) return S_FALSE;
  *ms = static_cast<std::int32_t>(std::min<std::uint32_t>(*data.ResumeTime, INT32_MAX));
  return S_OK;
}

HRESULT TKalvoraViewerControl::StoreResumePosition(RExcepInfo* error) {
  // stored tells "nothing to store" (S_FALSE) apart from a completed save. A failure reported by
  // ComCatch takes precedence over it.
  HRESULT stored = S_OK;
  HRESULT hr = ComCatch(error, [&] {
    TKalvoraPlayerForm& form = Form();
    TKelPlayer* player = form.Player();
    TUserData& data = form.UserData();
    // Live coursewares keep no user data, and a file the store could not read is not written.
    if (!player || !player->Recorded() || data.FileName.empty() || player->StreamPlayers().empty()) {
      stored = S_FALSE;
      return;
    }
    // A negative position is stored as 0. Any throw from Save reaches ComCatch and becomes the
    // result.
    data.ResumeTime = static_cast<std::uint32_t>(std::max(player->GetPosition(), 0));
    data.Save();
  });
  return Failed(hr) ? hr : stored;
}

}  // namespace kalvora
