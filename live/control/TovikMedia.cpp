// The viewer's media players: making the player of the current kind, opening, volume, mute,
// seeking, the position display, the players' events and the two timers that watch them. Every
// operation looks at ActivePlayer first and then at the kind; one that finds no player does nothing.
#include <QCoreApplication>
#include <QPainter>
#include <algorithm>
#include <cmath>

#include "common/components/ComponentFactory.h"
#include "live/control/TovikImpl.h"
#include "live/control/TovikRewind.h"
#include "live/screen/LiveTimeline.h"
#include "live/screen/PictureLoader.h"

namespace tovik {

namespace {

// Where a button stands in its strip's drawing: a lit picture or its normal one, taken from the
// hidden copy that stores both.
void PaintFrom(TTwoStatusImage* button, const TTwoStatusImage* store, bool lit) {
  // The store holds both pictures: BKPicture for the lit state and Picture for the normal one. The
  // chosen picture is drawn at the canvas origin, so the button shows the stored picture
  // unchanged.
  const QPixmap& picture = lit ? store->BKPicture() : store->Picture();
  button->PaintCanvas([&](QPainter& painter) { painter.drawPixmap(0, 0, picture); });
}

}  // namespace

// Kind 0 means MediaPlayerControl and any other kind means WmpControl. The result only tells
// whether the control of the current kind exists.
bool TTovik::HasPlayer() const {
  return PlayerKind == 0 ? MediaPlayerControl != nullptr : WmpControl != nullptr;
}

// Makes only the player of the current kind on PanelVideoFloating. For kind 0 it hides the
// player's own controls; for other kinds it turns off the player's interface and error dialogs.
// Then it binds the events. Any exception returns false, and a control assigned before the throw
// stays in its member.
bool TTovik::CreatePlayer() {
  try {
    auto& factory = lecture::GetComponentFactory();
    if (PlayerKind == 0) {
      MediaPlayerControl = factory.CreateMediaPlayer64(PanelVideoFloating);
      MediaPlayerControl->SetShowTracker(false);
      MediaPlayerControl->SetShowPositionControls(false);
      MediaPlayerControl->SetShowControls(false);
      MediaPlayerControl->SetShowStatusBar(false);
    } else {
      WmpControl = factory.CreateMediaPlayer(PanelVideoFloating);
      WmpControl->SetAutoStart(true);
      WmpControl->SetEnableErrorDialogs(false);
      WmpControl->SetUiMode("none");
      WmpControl->SetStretchToFit(true);
    }
    BindPlayerEvents();
    // Only kinds other than 0 start FTimer1. Its tick gives the video focus once playback begins.
    if (PlayerKind != 0) FTimer1->SetEnabled(true);
    return true;
  } catch (...) {
    return false;
  }
}

// Both kinds share the script and buffering handlers, and only the play-state handler differs:
// kind 0 reports the old and new state, kind 1 only the new one. A kind whose control is missing,
// or any kind other than 0 or 1, gets nothing bound.
void TTovik::BindPlayerEvents() {
  auto script = [this](const std::string& type, const std::string& param) {
    PlayerScriptCommand(*this, type, param);
  };
  auto buffering = [this](bool start) { BufferingChanged(start); };
  if (PlayerKind == 0 && MediaPlayerControl) {
    auto& e = MediaPlayerControl->Events();
    e.ScriptCommand = script;
    e.Buffering = buffering;
    e.PlayStateChange = [this](int oldState, int newState) { MediaPlayerStateChange(oldState, newState); };
  } else if (PlayerKind == 1 && WmpControl) {
    auto& e = WmpControl->Events();
    e.ScriptCommand = script;
    e.Buffering = buffering;
    e.PlayStateChange = [this](int newState) { WmpPlayStateChange(newState); };
  }
}

void TTovik::OpenMedia(const std::string& address) {
  // Opening is ignored unless the media player is the active one. The address is set first and
  // autostart after it.
  if (ActivePlayer != "Media") return;
  if (PlayerKind == 0 && MediaPlayerControl) {
    MediaPlayerControl->SetFileName(address);
    MediaPlayerControl->SetAutoStart(true);
  } else if (PlayerKind == 1 && WmpControl) {
    WmpControl->SetURL(address);
    WmpControl->SetAutoStart(true);
  }
}

void TTovik::StopPlayer() {
  // Only the control of the current kind is stopped.
  if (PlayerKind == 0 && MediaPlayerControl) Absorb([&] { MediaPlayerControl->Stop(); });
  if (PlayerKind == 1 && WmpControl) Absorb([&] { WmpControl->Stop(); });
}

void TTovik::ReleasePlayer() {
  // Only the control of the current kind is dropped; the other kind's member stays as it is.
  if (PlayerKind == 0)
    MediaPlayerControl.reset();
  else
    WmpControl.reset();
}

void TTovik::SeekToStoredPosition() {
  // FPosition is a fraction of the length: with a 300 s duration and FPosition 0.25, the player
  // moves to 75 s.
  if (PlayerKind == 0 && MediaPlayerControl)
    MediaPlayerControl->SetCurrentPosition(MediaPlayerControl->GetDuration() * FPosition);
  else if (PlayerKind == 1 && WmpControl)
    WmpControl->SetCurrentPosition(WmpControl->GetDuration() * FPosition);
}

void TTovik::SeekToFraction() {
  // Seeking applies only to on-demand sessions. FTimerKel is off while the position is set, and it
  // ends enabled whatever its state was before.
  if (SessionState != ssOnDemand) return;
  FTimerKel->SetEnabled(false);
  Absorb([&] {
    if (ActivePlayer == "Media") SeekToStoredPosition();
  });
  FTimerKel->SetEnabled(true);
}

void TTovik::ApplyVolume() {
  Absorb([&] {
    if (ActivePlayer != "Media") return;
    if (PlayerKind == 0 && MediaPlayerControl) {
      // Kind 0 takes an attenuation that grows with the square of the distance from full volume:
      // FVolume 0.5 gives b = 30 and a volume of -900, FVolume 0 gives -3600, and full volume
      // gives 0. Kind 1 takes a percentage, so 0.5 gives 50.
      const int b = Nearest((1 - FVolume) * 60);
      MediaPlayerControl->SetVolume(-(b * b));
    } else if (PlayerKind == 1 && WmpControl) {
      WmpControl->SetVolume(Nearest(FVolume * 100));
    }
  });
}

bool TTovik::ApplyMute(bool value) {
  // Returns false when the media player is not active, when no control exists, or when setting
  // mute throws. It returns true only once the control has taken the value.
  if (ActivePlayer != "Media" || !HasPlayer()) return false;
  try {
    if (PlayerKind == 0)
      MediaPlayerControl->SetMute(value);
    else
      WmpControl->SetMute(value);
    return true;
  } catch (...) {
    return false;
  }
}

// A live stream has no position to show, so the progress text tells how current the screen is.
void TTovik::ShowLiveStatus(const std::string& text) {
  // With a rewind attached, the text can become its "N s back" text. The label is set only when
  // the text differs, so repeated calls with the same text leave it untouched.
  const QString shown = QString::fromStdString(Rewind ? Rewind->StatusText(text) : text);
  if (LabelProgress->text() != shown) LabelProgress->setText(shown);
}

std::uint32_t TTovik::ShowPosition() {
  double p = 0, d = 0;
  std::uint32_t result = 0;
  // Position and duration are read in seconds, and NaN, infinite or negative values count as 0.
  // The label shows them only while playing (FPlayState 2). The result is the position in ms,
  // capped at the uint32 range: 83.4 s gives 83400. Without a media player the result is 0.
  const bool media = ActivePlayer == "Media" && HasPlayer();
  if (media) {
    p = PlayerKind == 0 ? MediaPlayerControl->GetCurrentPosition() : WmpControl->GetCurrentPosition();
    d = PlayerKind == 0 ? MediaPlayerControl->GetDuration() : WmpControl->GetDuration();
    if (!std::isfinite(p) || p < 0) p = 0;
    if (!std::isfinite(d) || d < 0) d = 0;
    if (FPlayState == 2) {
      auto text = [](double s) {
        // Values above 4e9 s are cut before conversion so that they fit in uint32.
        return FormatHms(static_cast<std::uint32_t>(std::nearbyint(std::min(s, 4e9))));
      };
      LabelProgress->setText(QString::fromStdString(text(p) + " / " + text(d)));
    }
    result = static_cast<std::uint32_t>(std::nearbyint(std::min(p * 1000, 4294967295.0)));
  }
  // While FPositionDragging is set, neither FPosition nor the knobs move, so this tick does not
  // undo a drag. With p 30 and d 120, FPosition becomes 0.25.
  if (!FPositionDragging) {
    // A length that is not known yet leaves the knobs where they were.
    if (media && d > 0) FPosition = static_cast<float>(std::clamp(p / d, 0.0, 1.0));
    PlaceKnobsFromPosition();
  }
  return result;
}

void TTovik::FocusVideo() {
  Absorb([&] {
    // Only kind 1 takes focus, and only when both its control and the floating panel exist. The
    // panel is focused first, then the control.
    if (PlayerKind != 1 || !WmpControl || !PanelVideoFloating) return;
    PanelVideoFloating->setFocus();
    WmpControl->SetFocus();
  });
}

void TTovik::PlayStateChanged(int32_t state) {
  static const char* const texts[] = {"stop...", "pause...", "playing...", "bufering..."};
  // States 0 to 3 (stop, pause, playing, buffering) index the status texts. Any other state is
  // ignored and leaves FPlayState unchanged. Buffering (3) starts FTimerCheckPlayStatus, which
  // reports progress until it passes 90.
  if (state < 0 || state > 3) return;
  FPlayState = state;
  LabelStatus->setText(texts[state]);
  if (state == 3) FTimerCheckPlayStatus->SetEnabled(true);
}

void TTovik::MediaPlayerStateChange(int oldState, int newState) {
  using P = lecture::IMediaPlayer64;
  if (ActivePlayer != "Media" || !MediaPlayerControl) return;
  // Kind 0's buttons are flipped with ToggleStatus rather than set, and the docked and
  // single-window copies flip together. Stop and pause flip when either side of the change is that
  // state. Play flips only when moving (playing or waiting) starts or ends, so a change from
  // playing to waiting leaves play as it is.
  auto either = [&](int state) { return oldState == state || newState == state; };
  auto moving = [](int state) { return state == P::mpPlaying || state == P::mpWaiting; };
  if (either(P::mpStopped)) {
    TSImg_Stop->ToggleStatus();
    TSImg_Single_Stop->ToggleStatus();
  }
  if (either(P::mpPaused)) {
    TSImg_Pause->ToggleStatus();
    TSImg_Single_Pause->ToggleStatus();
  }
  if (moving(oldState) != moving(newState)) {
    TSImg_Play->ToggleStatus();
    TSImg_Single_Play->ToggleStatus();
  }
  // The older player's codes are FPlayState's own.
  PlayStateChanged(MediaPlayerControl->GetPlayState());
}

void TTovik::WmpPlayStateChange(int newState) {
  using P = lecture::IMediaPlayer;
  if (ActivePlayer != "Media" || !WmpControl) return;
  // Play, pause, stop lit or not: the newer player paints the buttons instead of flipping them.
  auto paint = [&](bool play, bool pause, bool stop) {
    PaintFrom(TSImg_Play, TSImg_Play_bak, play);
    PaintFrom(TSImg_Single_Play, TSImg_Single_Play_bak, play);
    PaintFrom(TSImg_Pause, TSImg_Pause_bak, pause);
    PaintFrom(TSImg_Single_Pause, TSImg_Single_Pause_bak, pause);
    PaintFrom(TSImg_Stop, TSImg_Stop_bak, stop);
    PaintFrom(TSImg_Single_Stop, TSImg_Single_Stop_bak, stop);
  };
  // Buffering paints the same buttons as playing, and any other state leaves the buttons as they
  // are.
  switch (newState) {
    case P::psStopped:
      paint(false, false, true);
      break;
    case P::psPaused:
      paint(false, true, false);
      break;
    case P::psPlaying:
    case P::psBuffering:
      paint(true, false, false);
      break;
    default:
      break;
  }
  // The newer player numbers its states one higher and calls buffering 6.
  switch (WmpControl->GetPlayState()) {
    case P::psStopped:
      PlayStateChanged(0);
      break;
    case P::psPaused:
      PlayStateChanged(1);
      break;
    case P::psPlaying:
      PlayStateChanged(2);
      // Entering playing also makes sure FTimerKel runs.
      if (!FTimerKel->Enabled()) FTimerKel->SetEnabled(true);
      break;
    case P::psBuffering:
      PlayStateChanged(3);
      break;
    default:
      break;
  }
  // After each change, focus goes back to the video unless StopRequestedByHost is 1.
  if (StopRequestedByHost != 1) FocusVideo();
}

void TTovik::BufferingChanged(bool start) {
  // What buffering means depends on where the screen comes from: a multicast group does not wait
  // for the media.
  if (StartsWithNoCase(ScreenAddress, "FILE:///")) {
    // For a file screen, FTimerKel pauses for as long as buffering lasts, and the status shows
    // playing either way. The address check ignores letter case.
    FTimerKel->SetEnabled(!start);
    LabelStatus->setText(QCoreApplication::translate("Tovik", "playing..."));
  } else if (StartsWithNoCase(ScreenAddress, "HTTP://")) {
    // For HTTP, FTimerKel pauses while buffering and FTimerCheckPlayStatus reports the progress
    // meanwhile. Any other address leaves both timers as they are.
    FTimerKel->SetEnabled(!start);
    FTimerCheckPlayStatus->SetEnabled(start);
  }
}

void TTovik::TimerCheckPlayStatusTimer() {
  if (!HasPlayer()) return;
  const int progress =
      PlayerKind == 0 ? MediaPlayerControl->GetBufferingProgress() : WmpControl->GetBufferingProgress();
  // Progress is shown only while playing or buffering. Once progress passes 90, the timer stops
  // itself and the status goes back to playing; a value of exactly 90 keeps it polling.
  if (FPlayState == 2 || FPlayState == 3)
    LabelStatus->setText(QCoreApplication::translate("Tovik", "buffering...%1%").arg(progress));
  if (progress > 90) {
    FTimerCheckPlayStatus->SetEnabled(false);
    LabelStatus->setText(QCoreApplication::translate("Tovik", "playing..."));
  }
}

void TTovik::Timer1Timer() {
  // Kind 1 only: earlier ticks do nothing. The first tick that finds the player playing gives the
  // video focus once and turns the timer off.
  if (PlayerKind != 1 || FPlayState != 2) return;
  FocusVideo();
  FTimer1->SetEnabled(false);
}

}  // namespace tovik
