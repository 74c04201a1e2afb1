#pragma once
// The newer media player's own transport under its picture: play/pause, stop, a seek slider with the
// elapsed and total time, mute and volume. Every action goes through the player's own members, so
// the viewer's presses raise exactly the state and position events that the same calls from a
// program raise.
#include <QLabel>
#include <QSlider>
#include <QTimer>
#include <QToolButton>
#include <QWidget>

#include "common/components/MediaPlayer.h"

namespace lecture {

class TQtMediaControlBar : public QWidget {
 public:
  static constexpr int BarHeight = 28;

  // Player is the component the actions call and whose position and duration the bar follows; it
  // must outlive the bar.
  TQtMediaControlBar(IMediaPlayer& Player, QWidget* Parent);

  // The state the player last reported, in its own codes; switches the play/pause button.
  void ShowState(int State);
  // Reads position, duration, volume and mute from the player again.
  void Refresh();

  QToolButton* PlayPause() const { return FPlayPause; }
  QToolButton* StopButton() const { return FStop; }
  QSlider* PositionSlider() const { return FPosition; }
  QLabel* TimeLabel() const { return FTime; }
  QToolButton* MuteButton() const { return FMute; }
  QSlider* VolumeSlider() const { return FVolume; }

  // The bar draws its own glyphs, light for a dark ground: the style's media icons are empty
  // where no icon theme is installed.
  enum class EGlyph { Play, Pause, Stop, Sound, Silent };
  static QIcon Glyph(EGlyph glyph);
  // "m:ss" or, from an hour on, "h:mm:ss".
  static QString FormatTime(double Seconds);
  // Narrower than this the volume slider gives its room to the seek slider (mute stays).
  static constexpr int RoomForVolume = 280;

 protected:
  void resizeEvent(QResizeEvent* Event) override;

 private:
  void PlayPauseClicked();
  void SeekToSlider();

  IMediaPlayer& FPlayer;
  QToolButton* FPlayPause;
  QToolButton* FStop;
  QSlider* FPosition;
  QLabel* FTime;
  QToolButton* FMute;
  QSlider* FVolume;
  int FState = IMediaPlayer::psStopped;
  // Follows the position while the media plays.
  QTimer FFollow;
  // Set while the bar moves its own sliders, so that only the viewer's moves act.
  bool FShowing = false;
};

}  // namespace lecture
