#pragma once
#include <QPointer>
#include <QWidget>
#include <memory>

#include "common/components/MediaPlayer.h"
#include "common/components/gst/GstMediaEngine.h"
#include "common/components/qt/QtMediaControlBar.h"
#include "common/components/qt/QtVideoWidget.h"

namespace lecture {

// The newer media player component over the GStreamer media engine. In its host it shows the picture
// with its own control bar underneath, unless uiMode is "none" (picture only).
class TQtMediaPlayer : public IMediaPlayer {
 public:
  explicit TQtMediaPlayer(QWidget* Parent);
  ~TQtMediaPlayer() override;

  REvents& Events() override { return FEvents; }
  void SetURL(const std::string& Url) override { FEngine->Open(Url); }
  std::string GetURL() const override { return FEngine->Source(); }
  void SetAutoStart(bool Value) override { FEngine->SetAutoStart(Value); }
  bool GetAutoStart() const override { return FEngine->AutoStart(); }
  // The engine never shows dialogs of its own; the value is kept for those who read it back.
  void SetEnableErrorDialogs(bool Value) override { FErrorDialogs = Value; }
  bool GetEnableErrorDialogs() const override { return FErrorDialogs; }
  void SetVolume(int Volume) override;
  int GetVolume() const override { return FVolume; }
  void SetMute(bool Value) override;
  bool GetMute() const override { return FEngine->Muted(); }
  void SetRate(double Rate) override { FEngine->SetRate(Rate); }
  double GetRate() const override { return FEngine->Rate(); }
  // "none" hides the control bar; any other mode shows it.
  void SetUiMode(const std::string& Mode) override;
  std::string GetUiMode() const override { return FUiMode; }
  // Fit: the whole picture as large as the area allows. Off: the picture at its own size, centred,
  // shrunk only where the area is smaller. Both keep its shape.
  void SetStretchToFit(bool Value) override;
  bool GetStretchToFit() const override { return FVideo && FVideo->Fit(); }
  void SetFullScreen(bool Value) override;
  bool GetFullScreen() const override { return FVideo && FVideo->FullScreen(); }
  void Play() override { FEngine->Play(); }
  void Pause() override { FEngine->Pause(); }
  void Stop() override { FEngine->Stop(); }
  double GetCurrentPosition() const override { return FEngine->Position(); }
  void SetCurrentPosition(double Seconds) override { FEngine->Seek(Seconds); }
  double GetDuration() const override { return FEngine->Duration(); }
  int GetImageSourceWidth() const override { return FEngine->ImageSourceWidth(); }
  int GetImageSourceHeight() const override { return FEngine->ImageSourceHeight(); }
  int GetBufferingProgress() const override { return FEngine->BufferingProgress(); }
  int GetPlayState() const override { return StateCode(FEngine->State()); }
  void SetVisible(bool Value) override;
  void SetFocus() override;

  static int StateCode(TGstMediaEngine::EState State);
  TGstMediaEngine& Engine() { return *FEngine; }
  // The bar, or nullptr once the host has freed the component's window.
  TQtMediaControlBar* ControlBar() const { return FBar; }
  // The picture, or nullptr once the host has freed the component's window.
  TQtVideoWidget* Video() const { return FVideo; }

 private:
  // The component's window in its host (picture over the bar); the host may free it first.
  QPointer<QWidget> FFrame;
  QPointer<TQtVideoWidget> FVideo;
  std::unique_ptr<TGstMediaEngine> FEngine;
  QPointer<TQtMediaControlBar> FBar;
  REvents FEvents;
  bool FErrorDialogs = true;
  int FVolume = 100;
  std::string FUiMode = "full";
};

}  // namespace lecture
