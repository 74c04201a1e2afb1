#pragma once
// Looking back at the live screen: while a live session runs and a span is set, the viewer keeps the
// screen pictures of that span (TScreenHistory) and the position track of the transport strip
// becomes a slider from the oldest kept to now, with a "back to live" button beside it. Moved back,
// the screen replays what showed that long ago while the teacher's video stays live; Backspace
// moves ten seconds further back and End returns to live. With no span set (the default) nothing of
// this shows and no picture is kept. UI thread only.
#include <QObject>
#include <QPointer>
#include <QSlider>
#include <QToolButton>
#include <cstdint>
#include <memory>
#include <string>

#include "common/platform/Scheduler.h"
#include "live/screen/ScreenHistory.h"
#include "live/screen/ui/ScreenArea.h"

namespace tovik {

class TTovikRewind : public QObject {
  Q_OBJECT

 public:
  static constexpr int MaxMinutes = 120;
  static constexpr std::uint32_t KeyStepMs = 10000;

  // area is the screen area whose pictures are kept, strip the panel of the position track, keys
  // a widget of the window whose keys move back and forth; all outlive this.
  TTovikRewind(lecture::IScheduler& scheduler, TScreenArea& area, QWidget& strip, QWidget& keys,
               RHistoryLimits limits = {});
  ~TTovikRewind() override;

  // The span kept, in minutes (0 to MaxMinutes); 0 keeps nothing and shows nothing.
  void SetMinutes(int minutes);
  int Minutes() const { return FMinutes; }

  // How far back the screen shows, in ms; 0 while live.
  std::uint32_t BackMs() const { return FBackMs; }
  // Moves to ms back from now, within what is kept; 0 is live.
  void SetBack(std::uint32_t ms);
  void BackToLive() { SetBack(0); }
  // The status strip's text: "N s back" while moved back, otherwise the live text given.
  std::string StatusText(const std::string& liveText) const;

  const TScreenHistory* History() const { return FHistory.get(); }
  QSlider* Slider() const { return FSlider; }
  QToolButton* BackToLiveButton() const { return FBackToLive; }

  // Follows the session: keeps pictures while one is live, drops them when it ends. Runs on a
  // timer; public for tests that drive it.
  void Sync();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  bool Active() const;
  QImage Choose(const QImage& live);
  void Place();
  void ShowControls(bool shown);
  void UpdateSlider();
  void Redraw();

  lecture::IScheduler& FScheduler;
  QPointer<TScreenArea> FArea;
  QPointer<QWidget> FStrip, FKeys;
  const RHistoryLimits FLimits;
  int FMinutes = 0;
  std::unique_ptr<TScreenHistory> FHistory;
  std::uint32_t FBackMs = 0;
  QSlider* FSlider;
  QToolButton* FBackToLive;
  std::unique_ptr<lecture::ITimer> FTimer;
};

}  // namespace tovik
