/*
 * Fakes of both media players that a test drives by hand. Each setter logs its call to Calls
 * through TFakeComponent and keeps the value in a public field, which the matching getter returns.
 * Play, Pause, Stop, mute, rate, volume and the source setters are refusable: when Error is set,
 * they log and then throw before the field changes. Position, play state and events change only
 * when the test calls MoveTo or a Raise method.
 */
#pragma once
// Fakes of both media players: setters are logged and kept, getters read the public fields, and the
// test moves position and state and raises the events itself. Nothing happens by itself: Play only
// logs, as the real player's state arrives later.
#include "common/components/MediaPlayer.h"
#include "tests/support/FakeComponent.h"

namespace lecture {

// What both fakes share, over either interface.
template <typename TInterface>
class TFakeMediaPlayerBase : public TInterface, public TFakeComponent {
 public:
  using REvents = typename TInterface::REvents;

  bool AutoStart = true;
  double Position = 0;
  double Duration = 0;
  bool Mute = false;
  double Rate = 1;
  // RaiseBuffering leaves this value alone, so a test sets it to match the event it raises.
  int BufferingProgress = 100;
  bool Focused = false;

  void RaiseScriptCommand(const std::string& Type, const std::string& Param) {
    // The handler is copied before the call, so it may replace its own event while running; an
    // unset event does nothing.
    if (auto handler = FEvents.ScriptCommand) handler(Type, Param);
  }
  void RaiseBuffering(bool Start) {
    if (auto handler = FEvents.Buffering) handler(Start);
  }
  // Playing moves the position without an event.
  void MoveTo(double Seconds) { Position = Seconds; }

  REvents& Events() override { return FEvents; }
  // The value is stored and logged even when Error is set, and a bool streams as a digit, so
  // SetAutoStart(false) logs "AutoStart=0".
  void SetAutoStart(bool Value) override { Log("AutoStart", AutoStart = Value); }
  bool GetAutoStart() const override { return AutoStart; }
  void SetMute(bool Value) override {
    // Refusable throws before this assignment, so a refused call leaves Mute at its old value.
    Refusable(std::string("Mute=") + (Value ? "1" : "0"));
    Mute = Value;
  }
  bool GetMute() const override { return Mute; }
  void SetRate(double Value) override {
    // std::to_string prints six decimals, so SetRate(1.5) logs "Rate=1.500000", while a seek to
    // 12.5 is streamed as "CurrentPosition=12.5".
    Refusable("Rate=" + std::to_string(Value));
    Rate = Value;
  }
  double GetRate() const override { return Rate; }
  // Only logs: the play state stays put until the test raises a new one.
  void Play() override { Refusable("Play"); }
  void Pause() override { Refusable("Pause"); }
  void Stop() override { Refusable("Stop"); }
  double GetCurrentPosition() const override { return Position; }
  void SetCurrentPosition(double Seconds) override {
    // Logged before the check, so a failed seek still appears in Calls while Position keeps its
    // old value.
    Log("CurrentPosition", Seconds);
    if (!Error.empty()) throw EComponentError(Error);
    Position = Seconds;
  }
  double GetDuration() const override { return Duration; }
  int GetBufferingProgress() const override { return BufferingProgress; }
  void SetVisible(bool Value) override { Log("Visible", Visible = Value); }
  void SetFocus() override {
    Log("Focus");
    Focused = true;
  }

 protected:
  // Volume in the interface's own units.
  void SetVolumeTo(int& Field, int Value) {
    // Taking the field by reference lets each fake keep its own Volume with its own default, 100
    // here and 0 on the 64 fake.
    Refusable("Volume=" + std::to_string(Value));
    Field = Value;
  }
  REvents FEvents;
};

class TFakeMediaPlayer : public TFakeMediaPlayerBase<IMediaPlayer> {
 public:
  std::string Url;
  bool ErrorDialogs = true;
  int Volume = 100;
  std::string UiMode = "full";
  bool StretchToFit = false;
  bool FullScreen = false;
  int ImageSourceWidth = 320;
  int ImageSourceHeight = 240;
  int PlayState = psStopped;

  // Each also updates the matching field.
  void RaisePlayStateChange(int NewState) {
    // The field is set before the handler runs, so a handler that calls GetPlayState already sees
    // NewState.
    PlayState = NewState;
    if (auto handler = FEvents.PlayStateChange) handler(NewState);
  }
  void RaisePositionChange(double OldPosition, double NewPosition) {
    // As with play state, a handler that calls GetCurrentPosition sees NewPosition, whatever
    // OldPosition says.
    Position = NewPosition;
    if (auto handler = FEvents.PositionChange) handler(OldPosition, NewPosition);
  }

  void SetURL(const std::string& Value) override {
    Refusable("URL=" + Value);
    Url = Value;
  }
  std::string GetURL() const override { return Url; }
  void SetEnableErrorDialogs(bool Value) override { Log("EnableErrorDialogs", ErrorDialogs = Value); }
  bool GetEnableErrorDialogs() const override { return ErrorDialogs; }
  void SetVolume(int Value) override { SetVolumeTo(Volume, Value); }
  int GetVolume() const override { return Volume; }
  void SetUiMode(const std::string& Value) override { Log("uiMode", UiMode = Value); }
  std::string GetUiMode() const override { return UiMode; }
  void SetStretchToFit(bool Value) override { Log("stretchToFit", StretchToFit = Value); }
  bool GetStretchToFit() const override { return StretchToFit; }
  void SetFullScreen(bool Value) override { Log("fullScreen", FullScreen = Value); }
  bool GetFullScreen() const override { return FullScreen; }
  int GetImageSourceWidth() const override { return ImageSourceWidth; }
  int GetImageSourceHeight() const override { return ImageSourceHeight; }
  int GetPlayState() const override { return PlayState; }
};

class TFakeMediaPlayer64 : public TFakeMediaPlayerBase<IMediaPlayer64> {
 public:
  bool ShowTracker = true;
  bool ShowPositionControls = true;
  bool ShowControls = true;
  bool ShowStatusBar = false;
  std::string FileName;
  int Volume = 0;
  int DisplaySize = 0;
  int PlayState = mpStopped;

  // Raises PlayStateChange(old, new) from the current state.
  void RaisePlayStateChange(int NewState) {
    // The old state must be taken before the overwrite: from mpStopped, RaisePlayStateChange(s)
    // calls the handler with (mpStopped, s).
    const int old = PlayState;
    PlayState = NewState;
    if (auto handler = FEvents.PlayStateChange) handler(old, NewState);
  }

  void SetShowTracker(bool Value) override { Log("ShowTracker", ShowTracker = Value); }
  void SetShowPositionControls(bool Value) override {
    Log("ShowPositionControls", ShowPositionControls = Value);
  }
  void SetShowControls(bool Value) override { Log("ShowControls", ShowControls = Value); }
  void SetShowStatusBar(bool Value) override { Log("ShowStatusBar", ShowStatusBar = Value); }
  void SetFileName(const std::string& Value) override {
    Refusable("FileName=" + Value);
    FileName = Value;
  }
  std::string GetFileName() const override { return FileName; }
  void SetVolume(int Value) override { SetVolumeTo(Volume, Value); }
  int GetVolume() const override { return Volume; }
  void SetDisplaySize(int Value) override { Log("DisplaySize", DisplaySize = Value); }
  int GetDisplaySize() const override { return DisplaySize; }
  int GetPlayState() const override { return PlayState; }
};

}  // namespace lecture
