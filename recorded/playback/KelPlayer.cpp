#include "recorded/playback/KelPlayer.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <limits>
#include <sstream>
#include <stdexcept>

#include "common/platform/UiWait.h"
#include "recorded/model/DataEncryptDecrypt.h"
#include "recorded/model/KelBase.h"
#include "recorded/model/KelCourseWare.h"
#include "recorded/model/KelUtils.h"

namespace kalvora {

// ---------------------------------------------------------------------------------------------
// Stream player

TStreamPlayer::TStreamPlayer(TKelStream& stream, lecture::IScheduler& scheduler)
    : FStream(stream), FScheduler(scheduler), FTimer(scheduler.CreateTimer()) {
  FTimer->OnTimer([this] { TimerTick(); });
  FStream.SetCurrent(-1);
}

TStreamPlayer::~TStreamPlayer() = default;

std::int32_t TStreamPlayer::Play() {
  switch (FState) {
    case psStopped:
      FTimer->SetEnabled(true);
      FReferenceTick = FScheduler.Now();
      FState = psPlaying;
      TimerTick();
      break;
    case psPaused:
      // The timer keeps the remaining interval that Pause left in it.
      FTimer->SetEnabled(true);
      FReferenceTick = FScheduler.Now();
      FState = psPlaying;
      NotifyView();
      break;
    default:
      break;
  }
  return 0;
}

std::int32_t TStreamPlayer::Pause() {
  if (FState != psPlaying) return 0;
  FState = psPaused;
  std::uint32_t elapsed = FScheduler.Now() - FReferenceTick;
  FPosition = static_cast<std::int32_t>(static_cast<std::uint32_t>(FPosition) + StreamTime(elapsed));
  FTimer->SetEnabled(false);
  if (elapsed < FTimer->Interval()) FTimer->SetInterval(FTimer->Interval() - elapsed);
  NotifyView();
  return 0;
}

void TStreamPlayer::Stop() {
  if (FState == psStopped) return;
  FState = psStopped;
  FAtStart = true;
  FTimer->SetEnabled(false);
  NotifyView();  // the view sees Stopped with the resource it was showing
  FPosition = 0;
  FStream.SetCurrent(-1);
}

std::int32_t TStreamPlayer::GetPosition() {
  if (FState != psPlaying) return FPosition;
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(FPosition) +
                                   StreamTime(FScheduler.Now() - FReferenceTick));
}

void TStreamPlayer::SetRate(double rate) {
  if (!std::isfinite(rate) || rate <= 0) throw std::invalid_argument("a play rate must be a number above 0");
  if (rate == FRate) return;
  if (FState == psPlaying) {
    FPosition = GetPosition();
    FReferenceTick = FScheduler.Now();
  }
  FRate = rate;
  // A stopped player schedules afresh when it plays; a silent timer stays silent.
  if (FState != psStopped && FTimer->Interval() != 0) {
    ClampCurrent();
    ScheduleNext(FStream.CurrentIndex);
  }
  if (std::shared_ptr<IKelResourceView> view = FView) view->SetRate(rate);
}

std::uint32_t TStreamPlayer::StreamTime(std::uint32_t ticks) const {
  if (FRate == 1) return ticks;
  return static_cast<std::uint32_t>(std::llround(ticks * FRate));
}

std::uint32_t TStreamPlayer::Ticks(std::uint64_t streamMs) const {
  // Rounded up: a resource is never shown before its start.
  const double ticks = FRate == 1 ? double(streamMs) : std::ceil(double(streamMs) / FRate);
  return static_cast<std::uint32_t>(
      std::clamp(ticks, 1.0, double(std::numeric_limits<std::uint32_t>::max())));
}

void TStreamPlayer::SetPosition(std::int32_t ms) {
  FPosition = ms;
  FReferenceTick = FScheduler.Now();
  std::int32_t i = FStream.IndexAt(static_cast<std::uint32_t>(ms));
  ScheduleNext(i);
  FStream.SetCurrent(i);
  NotifyView();
}

void TStreamPlayer::TimerTick() {
  if (FState != psPlaying) return;
  FReferenceTick = FScheduler.Now();
  ClampCurrent();
  std::int32_t current = FStream.CurrentIndex;
  if (current < 0 && FAtStart) {
    FAtStart = false;
    ScheduleNext(current);  // nothing is shown before the first resource's start
    return;
  }
  if (current < FStream.ResourceCount() - 1) FStream.SetCurrent(current + 1);
  // Snapped to the scheduled start: the timer's lateness is dropped, not carried.
  FPosition = static_cast<std::int32_t>(FStream.StartTime(FStream.CurrentIndex));
  ScheduleNext(FStream.CurrentIndex);
  NotifyView();
}

void TStreamPlayer::ScheduleNext(std::int32_t index) {
  FTimer->SetInterval(0);
  std::int32_t count = FStream.ResourceCount();
  if (index < 0) {
    if (count == 0) return;
    std::uint32_t interval = FStream.StartTime(0) - static_cast<std::uint32_t>(FPosition);
    FTimer->SetInterval(Ticks(interval));
    return;
  }
  if (index >= count - 1) return;  // the last resource is current: the timer stays silent
  std::int64_t d = static_cast<std::int64_t>(FStream.StartTime(index + 1)) - FPosition;
  FTimer->SetInterval(d > 0 ? Ticks(static_cast<std::uint64_t>(d)) : 1);
}

void TStreamPlayer::NotifyView() {
  if (!FView) return;
  // Held for the call: a view may be released while it updates (the master closing inside it).
  std::shared_ptr<IKelResourceView> view = FView;
  RViewState& state = view->GetState();
  state.PlayState = FState;
  state.Offset = static_cast<std::int32_t>(static_cast<std::uint32_t>(FPosition) -
                                           FStream.StartTime(FStream.CurrentIndex));
  view->Update();
}

void TStreamPlayer::ClampCurrent() {
  // A live reload may bring fewer resources than before while the index stays: the current one is
  // then the last that still exists, so neither we nor the view read past the end.
  std::int32_t count = FStream.ResourceCount();
  if (FStream.CurrentIndex >= count) FStream.SetCurrent(count - 1);
}

void TStreamPlayer::LiveRefresh() {
  std::int32_t count = FStream.ResourceCount();
  bool removed = FStream.CurrentIndex >= count;
  // A timer that is set stays as it is; so does a stream whose current resource is still the last.
  if (!removed && (FTimer->Interval() != 0 || FStream.CurrentIndex >= count - 1)) return;
  if (FState == psPlaying) {
    // Position is the clock at the last resource start, but the timer is armed from now: measure
    // the next start from the clock now, or it comes late by the time since then.
    FPosition = GetPosition();
    FReferenceTick = FScheduler.Now();
  }
  // Moved to the last resource that still exists; scheduling then silences a timer that was set
  // for a resource the reload removed.
  if (removed) ClampCurrent();
  ScheduleNext(FStream.CurrentIndex);
}

// ---------------------------------------------------------------------------------------------
// Master player

TKelPlayer::TKelPlayer(const RCoursewareSpec& spec, IKelViewFactory& views, lecture::IScheduler& scheduler)
    : FScheduler(scheduler), FViews(views) {
  FRefreshTimer = scheduler.CreateTimer();
  FRefreshTimer->SetInterval(kLiveRefreshInterval);
  FRefreshTimer->OnTimer([this] { RefreshTimerTick(); });
  LoadCourseware(spec);
  FViewManager = FViews.CreateManager(FCourseWare->Root());
  if (FViewManager) FViewManager->Arrange();
  switch (spec.DataTransferType) {
    case DT_LOCAL:
      FRecorded = true;
      FResolver.Transfer.LocalFolder = LocalFolderOf(spec.CoursewareUrl);
      break;
    case DT_HTTP_COD:
    case DT_HTTP_LIVE:
      FRecorded = spec.DataTransferType == DT_HTTP_COD;
      FResolver.Transfer.HttpFolder = UrlFolder(spec.CoursewareUrl);
      FResolver.Transfer.MediaRoot = spec.MmsRoot;
      break;
    default:
      return;
  }
  FResolver.Transfer.DataTransferType = spec.DataTransferType;
  // The courseware's length counts its last video, which is found where the views find it, not
  // in whatever folder the program runs in.
  FCourseWare->Root().SetBasePath(FResolver.MediaPrefix());
}

TKelPlayer::~TKelPlayer() {
  // Stream players release their views before the manager and the courseware the views refer to.
  FRefreshTimer.reset();
  FStreamPlayers.clear();
  FViewManager.reset();
  FCourseWare.reset();
}

void TKelPlayer::LoadCourseware(const RCoursewareSpec& spec) {
  FSpec = spec;
  FCourseWare = std::make_unique<TKelCourseWare>();
  switch (spec.DataTransferType) {
    case DT_LOCAL:
      FCourseWare->LoadFromFile(spec.CoursewareUrl, false);
      break;
    case DT_HTTP_COD:
      LoadFromHttp(spec.CoursewareUrl, false);
      break;
    case DT_HTTP_LIVE:
      LoadFromHttp(spec.CoursewareUrl, false);
      FRefreshTimer->SetEnabled(true);
      break;
    default:
      break;
  }
}

bool TKelPlayer::LoadFromHttp(std::string url, bool refresh) {
  lecture::RHttpOptions options;
  options.MaxBodyBytes = TDataEncryptDecrypt::kMaxContainer;
  // The window stays alive during the fetch; whatever runs meanwhile may free this player (url is
  // a copy for that reason).
  std::weak_ptr<int> alive = FAlive;
  std::string bytes = lecture::HttpGetWhileProcessingMessages(FScheduler, url, options);
  if (alive.expired()) return false;
  std::istringstream body(std::move(bytes));
  FCourseWare->LoadFromStream(body, refresh);
  return true;
}

void TKelPlayer::RefreshTimerTick() {
  // A failed reload leaves through the timer event to the scheduler's error handling; the stream
  // players are not refreshed and the timer keeps running.
  if (!LoadFromHttp(FSpec.CoursewareUrl, true)) return;
  for (auto& p : FStreamPlayers) p->LiveRefresh();
}

void TKelPlayer::Initialize() {
  TKelComposite& root = FCourseWare->Root();
  for (std::int32_t i = 0; i < root.StreamCount(); ++i) {
    TKelStream& stream = *root.GetStream(i);
    FStreamPlayers.push_back(std::make_unique<TStreamPlayer>(stream, FScheduler));
    std::shared_ptr<IKelResourceView> view;
    if (FViewManager) {
      if (stream.Name() != "mark") {
        view = FViews.CreateLectureView(stream, FRecorded, FResolver, *FViewManager, *this);
      } else if (FResolver.Transfer.DataTransferType != DT_HTTP_LIVE) {
        view = FViews.CreateMarkView(stream, *FViewManager, *this);
      }
    }
    FStreamPlayers.back()->SetView(view);
    if (FRate != 1) FStreamPlayers.back()->SetRate(FRate);
    if (FViewManager) FViewManager->AddView(view);
  }
}

std::int32_t TKelPlayer::Play() {
  if (FStreamPlayers.empty()) return -1;
  FStoppedAt = -1;
  for (auto& p : FStreamPlayers) p->Play();
  return 0;
}

void TKelPlayer::Stop() {
  if (!FStreamPlayers.empty() && State() != psStopped) FStoppedAt = GetPosition();
  for (auto& p : FStreamPlayers) p->Stop();
}

std::int32_t TKelPlayer::Pause() {
  if (FStreamPlayers.empty()) return -1;
  for (auto& p : FStreamPlayers) p->Pause();
  return 0;
}

std::int32_t TKelPlayer::GetPosition() {
  if (FStreamPlayers.empty()) throw std::out_of_range("List index out of bounds (0)");
  return FStreamPlayers.front()->GetPosition();
}

void TKelPlayer::SetPosition(std::int32_t ms) {
  FStoppedAt = -1;
  for (auto& p : FStreamPlayers) p->SetPosition(ms);
}

std::int32_t TKelPlayer::GetLength() {
  return FCourseWare->GetLength();
}

TPlayState TKelPlayer::State() const {
  return FStreamPlayers.empty() ? psStopped : FStreamPlayers.front()->State();
}

void TKelPlayer::SetRate(double rate) {
  if (!std::isfinite(rate) || rate <= 0) throw std::invalid_argument("a play rate must be a number above 0");
  FRate = rate;
  // Every clock changes even when a view refuses the rate for its media; the first refusal is
  // then reported.
  std::exception_ptr refused;
  for (auto& p : FStreamPlayers) {
    try {
      p->SetRate(rate);
    } catch (...) {
      if (!refused) refused = std::current_exception();
    }
  }
  if (refused) std::rethrow_exception(refused);
}

std::string TKelPlayer::GetCoursewareId() const {
  return FCourseWare->Id();
}

}  // namespace kalvora
