#pragma once
// The play clock of the recorded player. The master player opens a courseware, builds one stream
// player and one view per enabled stream, and fans the transport commands out to the stream
// players. Each stream player keeps its own clock from the tick count and a one-shot timer set for
// the start of the next resource of its stream; there is no master clock.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "common/platform/Scheduler.h"
#include "recorded/model/DataCache.h"
#include "recorded/playback/KelView.h"

namespace kalvora {

class TKelCourseWare;

// The request to open a courseware.
struct RCoursewareSpec {
  TDataTransferType DataTransferType = DT_LOCAL;
  std::string CoursewareUrl;  // path or URL of the container
  std::string MmsRoot;        // media base address (on demand) or live stream address (live)
};

// Transport of the master and of each stream player. Times are ms.
class IKelPlayControl {
 public:
  virtual ~IKelPlayControl() = default;
  virtual void Initialize() = 0;
  virtual std::int32_t Play() = 0;
  virtual void Stop() = 0;
  virtual std::int32_t Pause() = 0;
  virtual std::int32_t GetPosition() = 0;
  virtual void SetPosition(std::int32_t ms) = 0;
  virtual std::int32_t GetLength() = 0;
};

class TStreamPlayer : public IKelPlayControl {
 public:
  TStreamPlayer(TKelStream& stream, lecture::IScheduler& scheduler);
  ~TStreamPlayer() override;

  void Initialize() override {}
  std::int32_t Play() override;
  void Stop() override;
  std::int32_t Pause() override;
  std::int32_t GetPosition() override;
  void SetPosition(std::int32_t ms) override;
  std::int32_t GetLength() override { return 0; }

  // After a live reload: restarts a silent timer when resources were appended after the current one.
  void LiveRefresh();

  // The clock's speed, finite and above 0 (std::invalid_argument otherwise). The position is taken
  // at the old rate first and the timer waits the rest of its stream time at the new one, so
  // nothing jumps; the view hears the new rate.
  void SetRate(double rate);
  double Rate() const { return FRate; }

  TKelStream& Stream() const { return FStream; }
  TPlayState State() const { return FState; }
  const std::shared_ptr<IKelResourceView>& View() const { return FView; }
  void SetView(std::shared_ptr<IKelResourceView> view) { FView = std::move(view); }
  // The timer, for tests that check how it is armed.
  const lecture::ITimer& Timer() const { return *FTimer; }

 private:
  void TimerTick();
  void ScheduleNext(std::int32_t index);
  void NotifyView();
  void ClampCurrent();
  // Stream ms that pass in ticks at the rate, and the ticks (at least 1) stream ms take.
  std::uint32_t StreamTime(std::uint32_t ticks) const;
  std::uint32_t Ticks(std::uint64_t streamMs) const;

  TKelStream& FStream;
  lecture::IScheduler& FScheduler;
  std::unique_ptr<lecture::ITimer> FTimer;
  std::int32_t FPosition = 0;  // stream time at FReferenceTick
  TPlayState FState = psStopped;
  lecture::TTick FReferenceTick = 0;
  std::shared_ptr<IKelResourceView> FView;
  bool FAtStart = true;  // the first resource has not been scheduled yet
  double FRate = 1;
};

class TKelPlayer : public IKelPlayControl {
 public:
  // Loads the courseware (errors propagate), arranges the views and fills the resolver; Initialize
  // must follow before any transport command. views stands for the control's form: it makes the
  // view manager here and the views in Initialize, and must live until then; the scheduler must
  // outlive the player.
  TKelPlayer(const RCoursewareSpec& spec, IKelViewFactory& views, lecture::IScheduler& scheduler);
  ~TKelPlayer() override;
  TKelPlayer(const TKelPlayer&) = delete;
  TKelPlayer& operator=(const TKelPlayer&) = delete;

  void Initialize() override;
  std::int32_t Play() override;
  void Stop() override;
  std::int32_t Pause() override;
  std::int32_t GetPosition() override;
  void SetPosition(std::int32_t ms) override;
  std::int32_t GetLength() override;
  std::string GetCoursewareId() const;
  // The play state of the first stream player (the one the position is read from); Stopped
  // without streams.
  TPlayState State() const;
  // Where the last Stop found the lecture (the views still show what was current then), until it
  // is played or moved again; -1 when it was not stopped since.
  std::int32_t StoppedAt() const { return FStoppedAt; }
  // Every stream player's clock at rate (see TStreamPlayer::SetRate).
  void SetRate(double rate);
  double Rate() const { return FRate; }

  TKelCourseWare& CourseWare() const { return *FCourseWare; }
  TDataCache& Resolver() { return FResolver; }
  const RCoursewareSpec& Spec() const { return FSpec; }
  bool Recorded() const { return FRecorded; }
  const std::vector<std::unique_ptr<TStreamPlayer>>& StreamPlayers() const { return FStreamPlayers; }
  IViewResourceManager* ViewManager() const { return FViewManager.get(); }

 private:
  void LoadCourseware(const RCoursewareSpec& spec);
  // False when the player was freed while the fetch ran (then nothing of it is touched).
  bool LoadFromHttp(std::string url, bool refresh);
  void RefreshTimerTick();

  lecture::IScheduler& FScheduler;
  IKelViewFactory& FViews;
  std::unique_ptr<TKelCourseWare> FCourseWare;
  std::shared_ptr<IViewResourceManager> FViewManager;
  TDataCache FResolver;
  RCoursewareSpec FSpec;
  std::unique_ptr<lecture::ITimer> FRefreshTimer;
  std::vector<std::unique_ptr<TStreamPlayer>> FStreamPlayers;
  bool FRecorded = false;
  double FRate = 1;
  std::int32_t FStoppedAt = -1;
  std::shared_ptr<int> FAlive = std::make_shared<int>();
};

// The interval of the live reload.
inline constexpr std::uint32_t kLiveRefreshInterval = 15000;

}  // namespace kalvora
