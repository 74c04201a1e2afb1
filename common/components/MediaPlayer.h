#pragma once
// The two media player components the viewers embed. Positions and durations are seconds as doubles
// in both; each keeps its own units for volume and its own play-state codes, because the viewers'
// handlers compare those numbers directly.
//
// Events are plain callbacks in an REvents record that the owner fills in. They arrive on the UI
// thread, and never from inside the call that caused them: a handler may call back into the player.
#include <functional>
#include <string>

#include "common/components/Component.h"

namespace lecture {

// The newer media player (settings, controls, current media and network objects flattened into one
// interface).
class IMediaPlayer {
 public:
  static constexpr const char* InterfaceGuid = "{6C497D62-8919-413C-82DB-E935FB3EC584}";

  // Play states as the property and the event report them.
  enum : int { psUndefined = 0, psStopped = 1, psPaused = 2, psPlaying = 3, psBuffering = 6 };

  struct REvents {
    std::function<void(int NewState)> PlayStateChange;
    // The position jumped (a seek), not the steady advance of playing.
    std::function<void(double OldPosition, double NewPosition)> PositionChange;
    // One script command embedded in the media, delivered once as it is reached.
    std::function<void(const std::string& Type, const std::string& Param)> ScriptCommand;
    std::function<void(bool Start)> Buffering;
  };

  virtual ~IMediaPlayer() = default;
  virtual REvents& Events() = 0;

  // Opens the media; with auto start on it starts playing by itself. An empty address closes.
  static constexpr TDispId DISPID_URL = 1;
  virtual void SetURL(const std::string& Url) = 0;
  virtual std::string GetURL() const = 0;

  // settings
  virtual void SetAutoStart(bool Value) = 0;
  virtual bool GetAutoStart() const = 0;
  virtual void SetEnableErrorDialogs(bool Value) = 0;
  virtual bool GetEnableErrorDialogs() const = 0;
  virtual void SetVolume(int Volume) = 0;  // 0..100, clamped
  virtual int GetVolume() const = 0;
  virtual void SetMute(bool Value) = 0;
  virtual bool GetMute() const = 0;
  // Playing speed, 1 normal; the voice keeps its pitch where the engine can (the Qt engine of
  // this platform cannot). Taken for the media open now and every media opened later.
  virtual void SetRate(double Rate) = 0;
  virtual double GetRate() const = 0;

  static constexpr TDispId DISPID_uiMode = 23;
  virtual void SetUiMode(const std::string& Mode) = 0;  // "none": no controls of its own
  virtual std::string GetUiMode() const = 0;
  static constexpr TDispId DISPID_stretchToFit = 24;
  virtual void SetStretchToFit(bool Value) = 0;
  virtual bool GetStretchToFit() const = 0;
  static constexpr TDispId DISPID_fullScreen = 21;
  virtual void SetFullScreen(bool Value) = 0;  // until the viewer leaves it (Esc)
  virtual bool GetFullScreen() const = 0;

  // controls: each returns at once; the new state follows as an event
  virtual void Play() = 0;
  virtual void Pause() = 0;
  virtual void Stop() = 0;
  virtual double GetCurrentPosition() const = 0;
  virtual void SetCurrentPosition(double Seconds) = 0;  // seeks

  // current media
  virtual double GetDuration() const = 0;       // 0 until known
  virtual int GetImageSourceWidth() const = 0;  // 0 for media without a picture
  virtual int GetImageSourceHeight() const = 0;

  // network
  virtual int GetBufferingProgress() const = 0;  // percent 0..100

  static constexpr TDispId DISPID_playState = 10;
  virtual int GetPlayState() const = 0;

  // the component's window inside its host
  virtual void SetVisible(bool Value) = 0;
  virtual void SetFocus() = 0;
};

// The older media player.
class IMediaPlayer64 {
 public:
  static constexpr const char* InterfaceGuid = "{22D6F311-B0F6-11D0-94AB-0080C74C7E95}";

  // Play states as the property and the event report them.
  enum : int { mpStopped = 0, mpPaused = 1, mpPlaying = 2, mpWaiting = 3 };
  // DisplaySize value that shows the video full screen.
  static constexpr int mpFullScreen = 3;

  struct REvents {
    std::function<void(int OldState, int NewState)> PlayStateChange;
    std::function<void(bool Start)> Buffering;
    std::function<void(const std::string& Type, const std::string& Param)> ScriptCommand;
  };

  virtual ~IMediaPlayer64() = default;
  virtual REvents& Events() = 0;

  static constexpr TDispId DISPID_ShowTracker = 26;
  virtual void SetShowTracker(bool Value) = 0;
  static constexpr TDispId DISPID_ShowPositionControls = 24;
  virtual void SetShowPositionControls(bool Value) = 0;
  static constexpr TDispId DISPID_ShowControls = 23;
  virtual void SetShowControls(bool Value) = 0;
  static constexpr TDispId DISPID_ShowStatusBar = 1086;
  virtual void SetShowStatusBar(bool Value) = 0;

  // Opens the media; with AutoStart on (the default) it starts playing by itself.
  static constexpr TDispId DISPID_FileName = 1026;
  virtual void SetFileName(const std::string& FileName) = 0;
  virtual std::string GetFileName() const = 0;
  static constexpr TDispId DISPID_AutoStart = 1017;
  virtual void SetAutoStart(bool Value) = 0;
  virtual bool GetAutoStart() const = 0;

  static constexpr TDispId DISPID_CurrentPosition = 1027;
  virtual double GetCurrentPosition() const = 0;
  virtual void SetCurrentPosition(double Seconds) = 0;  // seeks
  static constexpr TDispId DISPID_Duration = 1003;
  virtual double GetDuration() const = 0;

  // Hundredths of a decibel: 0 loudest, negative quieter, -10000 silent; clamped to that range.
  static constexpr TDispId DISPID_Volume = 19;
  virtual void SetVolume(int Volume) = 0;
  virtual int GetVolume() const = 0;
  static constexpr TDispId DISPID_Mute = 1089;
  virtual void SetMute(bool Value) = 0;
  virtual bool GetMute() const = 0;
  // Playing speed as the newer player takes it.
  virtual void SetRate(double Rate) = 0;
  virtual double GetRate() const = 0;
  static constexpr TDispId DISPID_DisplaySize = 1032;
  virtual void SetDisplaySize(int Size) = 0;
  virtual int GetDisplaySize() const = 0;

  static constexpr TDispId DISPID_PlayState = 1068;
  virtual int GetPlayState() const = 0;
  static constexpr TDispId DISPID_BufferingProgress = 1080;
  virtual int GetBufferingProgress() const = 0;

  virtual void Play() = 0;
  virtual void Stop() = 0;
  virtual void Pause() = 0;

  virtual void SetVisible(bool Value) = 0;
  virtual void SetFocus() = 0;
};

}  // namespace lecture
