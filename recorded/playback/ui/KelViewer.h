#pragma once
// The views that show the streams of a courseware on the control's form. The lecture view holds a
// web page and a video area in its host, one of them visible at a time: it turns HTML and slide
// pages, plays the animation steps of slide pages and keeps the video in step with its stream
// player; what the viewer does in the video (play, pause, stop, seek in its own control bar) and the
// live-time commands of a live video go back to the master player. The mark view is the index list.
//
// The views talk to the embedded components only through their contracts, and run every component
// event under the scheduler's error rule: an error that leaves one is shown, not lost.
#include <QPointer>
#include <QTreeWidget>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "common/components/ComponentFactory.h"
#include "common/platform/Scheduler.h"
#include "common/ui/AlignPanel.h"
#include "recorded/playback/KelPlayer.h"
#include "recorded/playback/KelView.h"

namespace kalvora {

// What the lecture views of one master player share: the video and the slide page last opened and
// the animation steps already shown on that page. One record per master, so that two controls in
// one process (or two coursewares one after the other) never stop each other's video from opening.
struct RLectureShared {
  std::string CurrentVideoUrl;
  std::string CurrentPageUrl;
  int EffectStepsShown = 0;
};

// The services the widget views use.
struct RViewServices {
  lecture::IComponentFactory* Components = nullptr;
  lecture::IScheduler* Scheduler = nullptr;
};

// The video area of a lecture view: a black panel filling the host's client area, holding the newer
// media player component, which shows its own control bar.
class TAsfPlayer {
 public:
  // The height the host takes when the media turns out to be sound without a picture: the caption
  // bar and the player's control bar stay visible.
  static constexpr int SoundOnlyHostHeight = 74;

  // owner is the host whose height shrinks for sound-only media; parent is where the panel goes
  // (the same host). Throws EComponentError when the player cannot be made.
  TAsfPlayer(QWidget* owner, QWidget* parent, lecture::IComponentFactory& components);
  ~TAsfPlayer();
  TAsfPlayer(const TAsfPlayer&) = delete;
  TAsfPlayer& operator=(const TAsfPlayer&) = delete;

  void SetUrl(const std::string& address);
  void Play();
  void Pause();
  void Stop();
  // Seconds of the player, as whole ms to the nearest.
  std::int32_t GetPosition() const;
  // ms read as unsigned.
  void SetPosition(std::int32_t ms);
  void SetFullScreen(bool on);
  void SetVisible(bool on);
  // Fit the area (true) or the picture's own size (false).
  void SetStretch(bool fit);
  void SetOnPositionChange(std::function<void(double, double)> handler);
  void SetOnScriptCommand(std::function<void(const std::string&, const std::string&)> handler);
  // Called after the area's own handling of a new play state.
  void SetOnPlayStateChange(std::function<void(int)> handler) { FOnPlayState = std::move(handler); }

  lecture::IMediaPlayer& Player() const { return *FPlayer; }
  QWidget* Panel() const { return FPanel; }

 private:
  void PlayStateChange(int state);

  QPointer<QWidget> FOwner;
  QPointer<lecture::TPanel> FPanel;
  std::unique_ptr<lecture::IMediaPlayer> FPlayer;
  std::function<void(int)> FOnPlayState;
};

class TLectureViewer : public IKelResourceView {
 public:
  // What the drift between the video and its stream clock may be before the video is sought.
  static constexpr std::int32_t MaxVideoDrift = 1000;
  // How long an animation step waits for its slide page to finish loading before it clicks anyway.
  static constexpr std::uint32_t PageLoadWait = 3000;
  // How long the teardown lets the page go back to blank.
  static constexpr std::uint32_t TeardownPump = 100;

  // The host is the manager's for the stream; there must be one. shared is the record of the
  // master's lecture views.
  TLectureViewer(TKelStream& stream, bool recorded, TDataCache& resolver, IViewResourceManager& manager,
                 IKelPlayControl& master, const RViewServices& services,
                 std::shared_ptr<RLectureShared> shared);
  ~TLectureViewer() override;

  void Update() override;
  RViewState& GetState() override;

  TAsfPlayer& VideoPlayer() const { return *FVideoPlayer; }
  lecture::IWebPage& Browser() const { return *FBrowser; }
  bool IgnoreNextEvent() const { return FIgnoreNextEvent; }
  QWidget* Host() const { return FHost; }

 private:
  void ShowPage();
  void HideBoth();
  void LeaveVideo();
  void ShowEffectSteps(std::int32_t index, const std::string& url);
  void WaitForPage();
  void ShowVideo(const std::string& url);
  void VideoPositionChange(double oldPosition, double newPosition);
  void VideoPlayStateChange(int state);
  void VideoScriptCommand(const std::string& type, const std::string& param);
  void DocumentComplete();
  // Runs a component event under the scheduler's error rule.
  void Event(const std::function<void()>& fn);

  TKelStream& FStream;
  IKelPlayControl& FMaster;
  IViewResourceManager& FManager;
  RViewState FState;
  std::unique_ptr<TAsfPlayer> FVideoPlayer;
  std::unique_ptr<lecture::IWebPage> FBrowser;
  bool FIgnoreNextEvent = false;
  TDataCache& FResolver;
  // The type of the resource shown last (the resource itself does not outlive a live reload).
  std::uint8_t FCurrentType = 0;
  bool FRecorded;
  std::shared_ptr<RLectureShared> FShared;
  lecture::IScheduler& FScheduler;
  QPointer<QWidget> FHost;
  // The video reported buffering and the streams were paused for it: the video itself goes on.
  bool FVideoBuffering = false;
  // The media was opened and has not played yet.
  bool FVideoOpening = false;
  // The picture's fit as last given to the video (it is made fitting its area).
  bool FAppliedStretch = true;
};

class TMarkViewer : public IKelResourceView {
 public:
  static constexpr int TimeColumnWidth = 60;

  TMarkViewer(TKelStream& stream, IViewResourceManager& manager, IKelPlayControl& master,
              lecture::IScheduler& scheduler);
  ~TMarkViewer() override;

  void Update() override;
  RViewState& GetState() override { return FState; }

  QTreeWidget* ListView() const { return FListView; }

 private:
  void ListResize();
  void ListClick();

  TKelStream& FStream;
  IKelPlayControl& FMaster;
  IViewResourceManager& FManager;
  QPointer<QTreeWidget> FListView;
  RViewState FState;
  lecture::IScheduler& FScheduler;
};

}  // namespace kalvora
