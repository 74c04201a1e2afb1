#pragma once
#include <memory>

#include "common/components/MediaPlayer.h"
#include "common/components/gst/GstMediaEngine.h"
#include "common/components/qt/QtVideoWidget.h"

namespace lecture {

// The older media player component over the GStreamer media engine: the picture fills its host,
// keeping its shape.
class TQtMediaPlayer64 : public IMediaPlayer64 {
 public:
  explicit TQtMediaPlayer64(QWidget* Parent);
  TQtMediaPlayer64(const TQtMediaPlayer64&) = delete;
  TQtMediaPlayer64& operator=(const TQtMediaPlayer64&) = delete;
  ~TQtMediaPlayer64() override;

  REvents& Events() override { return FEvents; }
  // The picture has no controls, tracker or status bar of its own; the flags are only kept.
  void SetShowTracker(bool Value) override { FShowTracker = Value; }
  void SetShowPositionControls(bool Value) override { FShowPositionControls = Value; }
  void SetShowControls(bool Value) override { FShowControls = Value; }
  void SetShowStatusBar(bool Value) override { FShowStatusBar = Value; }
  void SetFileName(const std::string& FileName) override { FEngine->Open(FileName); }
  std::string GetFileName() const override { return FEngine->Source(); }
  void SetAutoStart(bool Value) override { FEngine->SetAutoStart(Value); }
  bool GetAutoStart() const override { return FEngine->AutoStart(); }
  double GetCurrentPosition() const override { return FEngine->Position(); }
  void SetCurrentPosition(double Seconds) override { FEngine->Seek(Seconds); }
  double GetDuration() const override { return FEngine->Duration(); }
  void SetVolume(int Volume) override;
  int GetVolume() const override { return FVolume; }
  void SetMute(bool Value) override { FEngine->SetMuted(Value); }
  bool GetMute() const override { return FEngine->Muted(); }
  void SetRate(double Rate) override { FEngine->SetRate(Rate); }
  double GetRate() const override { return FEngine->Rate(); }
  void SetDisplaySize(int Size) override;
  int GetDisplaySize() const override;
  int GetPlayState() const override { return StateCode(FEngine->State()); }
  int GetBufferingProgress() const override { return FEngine->BufferingProgress(); }
  void Play() override { FEngine->Play(); }
  void Stop() override { FEngine->Stop(); }
  void Pause() override { FEngine->Pause(); }
  void SetVisible(bool Value) override {
    if (FVideo) FVideo->setVisible(Value);
  }
  void SetFocus() override {
    if (FVideo) FVideo->setFocus();
  }

  static int StateCode(TGstMediaEngine::EState State);
  // Hundredths of a decibel to the engine's linear amplitude.
  static double LinearVolume(int Volume);
  TGstMediaEngine& Engine() { return *FEngine; }
  // The picture, or nullptr once the host has freed it.
  TQtVideoWidget* Video() const { return FVideo; }

 private:
  QPointer<TQtVideoWidget> FVideo;
  std::unique_ptr<TGstMediaEngine> FEngine;
  REvents FEvents;
  bool FShowTracker = true;
  bool FShowPositionControls = true;
  bool FShowControls = true;
  bool FShowStatusBar = false;
  int FVolume = 0;
  int FDisplaySize = 0;
};

}  // namespace lecture
