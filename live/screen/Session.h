#pragma once
// One viewing of a broadcast: live (configuration document, media player, multicast or HTTP screen
// channel) or on demand (media file and index). The state is module-wide because the viewer keeps
// one session per process; everything here runs on the UI thread except where a comment says
// otherwise. The control form is reached only through ISessionHost, so that this code stays free
// of widgets and can be driven by tests and thread-checked builds.
#include <QObject>
#include <atomic>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "common/platform/MulticastClient.h"
#include "common/platform/Scheduler.h"
#include "live/screen/global.h"

namespace tovik {

class TUnpack;
struct RIndexRow;

// What a session needs of the viewer control: its settings, its widgets, its media player and its
// message box. Called on the UI thread only.
class ISessionHost {
 public:
  virtual ~ISessionHost() = default;

  virtual lecture::IScheduler& Scheduler() = 0;
  // The 100 ms timer whose handler is TimerKelTimer.
  virtual lecture::ITimer& TimerKel() = 0;
  // Target of WM_SHOWRESOURCE.
  virtual QObject* ScreenWindowObject() = 0;

  virtual std::string LivingBrAddress() const = 0;
  virtual int32_t BroadCastType() const = 0;
  virtual int32_t Mode() const = 0;
  virtual int32_t PlayState() const = 0;
  virtual void SetPlayState(int32_t state) = 0;

  virtual void SetIndexPanelVisible(bool visible) = 0;
  virtual void SetPositionBarsEnabled(bool enabled) = 0;
  virtual void SetPositionKnobsEnabled(bool enabled) = 0;
  virtual void SetPauseButtonsEnabled(bool enabled) = 0;
  // Turning AutoFlip off also gives the screen surface its parent's colour again.
  virtual void SetScreenAutoFlip(bool on) = 0;
  virtual void NavigateWebBrowser(const std::string& url) = 0;
  // Shows and hides the web page panel once, which leaves the screen surface in front.
  virtual void FlashWebBrowserPanel() = 0;
  virtual void ClearIndexList() = 0;
  virtual void ShowVideoOnly() = 0;
  virtual void ShowScreenOnly() = 0;
  // Puts the volume knob (both knobs when both is set) at its start position and applies the volume.
  virtual void ResetVolumeKnobs(bool both) = 0;
  // Appends rows to the index list.
  virtual void AddIndexRows(const std::vector<RIndexRow>& rows) = 0;
  // Highlights row of the index list (the entry shown), or none for -1.
  virtual void SelectIndexRow(std::int32_t row) = 0;
  // Shows the player's position in the progress text and on the position knobs; returns it in ms
  // (0 without an open media player).
  virtual std::uint32_t ShowPosition() = 0;
  // Shows how far the screen of a live channel is behind the newest frame ("live", "N s behind";
  // empty when no HTTP channel is followed), on every live step.
  virtual void ShowLiveStatus(const std::string& text) { (void)text; }

  // The player of the current PlayerKind.
  virtual bool CreatePlayer() = 0;
  virtual void OpenMedia(const std::string& address) = 0;
  virtual void StopPlayer() = 0;
  virtual void ReleasePlayer() = 0;
  // Moves the player to the stored position fraction of the media length.
  virtual void SeekToStoredPosition() = 0;

  // A modal box with an OK button only.
  virtual void ShowMessage(const std::string& text, const std::string& caption) = 0;
};

// A start that cannot go on (a configuration element too short, a RealPlayer address); the control
// reports it to the host as a failure result.
class ESessionError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

enum : int32_t { ssStopped = 0, ssOnDemand = 1, ssLive = 2 };

// Module-wide state of the session (one viewer per process).
extern std::atomic<int32_t> SessionState;
extern std::atomic<bool> SessionStopping;
extern std::string MediaAddress;   // the URLMedia property; a live start overwrites it
extern std::string ScreenAddress;  // the URLKel property; a live start overwrites it
extern TGuardedString BaseUrl;     // read by the loader threads
extern std::unique_ptr<lecture::TMulticastClient> MulticastClient;
extern std::unique_ptr<TUnpack> ScreenFrontEnd;
extern std::atomic<int32_t> NextIncrementNumber;
extern int32_t LastShownIndex;
extern std::mutex FloatingLock;

// Player state shared with the media side of the control.
extern int32_t PlayerKind;        // 0 the older media player, 1 the newer one
extern std::string ActivePlayer;  // "Media", "Real" or empty
extern int32_t StopRequestedByHost;

// Result of reading the live configuration document.
struct RLiveConfiguration {
  bool Ok = false;
  std::string Failure;  // the text of the box shown when not Ok
  std::string Media;
  std::string Screen;
};

// False when a live start found its configuration unusable: its box has been shown, nothing else
// changed, and why (when given) receives the box's text. A start asked for while another waits for
// its configuration does nothing.
bool StartSession(ISessionHost& host, std::string* why = nullptr);
void CreateSessionResources(ISessionHost& host);
// Shows one of the four "infomation" boxes and returns Ok false when the document cannot be had,
// parsed or has nothing in it; throws ESessionError when its first element is too short.
RLiveConfiguration LoadConfiguration(ISessionHost& host, const std::string& address);
// The reading of the document's bytes: null with the addresses in result, or the message that
// says why the document cannot be used (kConfigNotXml, kConfigEmpty). Throws ESessionError when
// its first element is too short. The address decides which attributes hold the two addresses.
const char* ReadConfiguration(const std::string& address, std::string_view bytes, RLiveConfiguration& result);
bool StartLive(ISessionHost& host, int32_t mode, std::string* why = nullptr);
// Joins the group host on port and feeds its datagrams to ScreenFrontEnd.
void OpenMulticast(const std::string& host, uint16_t port);
void StopSession(ISessionHost& host, int32_t broadcastType);
void StopLive(ISessionHost& host);
void StartOnDemand(ISessionHost& host);
void StopOnDemand(ISessionHost& host);

// The address up to and including its last "/", not counting one in the very last position; empty
// without a slash.
std::string UrlDirectory(const std::string& address);

// Ends whatever the session left running (loader threads, multicast client, front end) and forgets
// the window; for a control that goes away while a session runs.
void ReleaseSession(ISessionHost& host);

// The messages of a live configuration that cannot be used, all captioned "infomation".
inline constexpr const char* kConfigCaption = "infomation";
inline constexpr const char* kConfigHttpFailed = "Can't get(HTTP) LivingBr.xml,Living is likely to stop";
inline constexpr const char* kConfigFileFailed = "Can't get(LOCAL) LivingBr.xml,Living is likely to stop";
inline constexpr const char* kConfigNotXml = "Can't load LivingBr.xml,Living is likely to stop";
inline constexpr const char* kConfigEmpty = "Can't explain LivingBr.xml,Living is likely to stop";

}  // namespace tovik
