#pragma once
#include <memory>

#include "common/components/MediaPlayer.h"
#include "common/components/qt/QtMediaEngine.h"

namespace lecture {

// The newer media player component over the Qt media engine.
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
  void SetMute(bool Value) override { FEngine->SetMuted(Value); }
  bool GetMute() const override { return FEngine->Muted(); }
  // The video widget has no controls of its own, so every mode shows the picture only.
  void SetUiMode(const std::string& Mode) override { FUiMode = Mode; }
  std::string GetUiMode() const override { return FUiMode; }
  void SetStretchToFit(bool Value) override { FEngine->SetStretch(Value); }
  bool GetStretchToFit() const override { return FEngine->Stretch(); }
  void SetFullScreen(bool Value) override { FEngine->SetFullScreen(Value); }
  bool GetFullScreen() const override { return FEngine->FullScreen(); }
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
  void SetVisible(bool Value) override { FEngine->SetVisible(Value); }
  void SetFocus() override { FEngine->SetFocus(); }

  static int StateCode(TQtMediaEngine::EState State);
  TQtMediaEngine& Engine() { return *FEngine; }

 private:
  std::unique_ptr<TQtMediaEngine> FEngine;
  REvents FEvents;
  bool FErrorDialogs = true;
  int FVolume = 100;
  std::string FUiMode = "full";
};

}  // namespace lecture
