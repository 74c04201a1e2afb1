// The two transport strips: the docked one under the video and the single-video window's. Both
// do the same: a button of one acts for both, and the knobs of a track move together. Buttons only
// ask the player; the state changes when the player reports it.
#include <QCoreApplication>
#include <QMouseEvent>
#include <cmath>

#include "live/control/TovikImpl.h"
#include "live/control/TovikRewind.h"

namespace tovik {

namespace {

// The mouse of event e on widget, in the coordinates of strip.
int StripX(QWidget* widget, QWidget* strip, QMouseEvent* e) {
  // mapTo needs strip to be an ancestor of widget. It puts the mouse on the same scale as the x()
  // of the knobs and tracks inside that strip.
  return widget->mapTo(strip, e->position().toPoint()).x();
}

// Tests the buttons still held during the event, not the button that caused it. On a left release,
// Qt::LeftButton is already gone from buttons().
bool LeftHeld(QMouseEvent* e) {
  return e->buttons() & Qt::LeftButton;
}

void MoveLeft(QWidget* w, int left) {
  w->move(left, w->y());
}

}  // namespace

// Every handler is handed to FScheduler.Dispatch rather than run inside the widget's own callback.
void TTovik::BindTransport() {
  // A handler's error ends the handler, as the platform's default error handling does.
  auto click = [this](void (TTovik::*action)()) {
    // action is captured as a member pointer, so one factory serves every button.
    return [this, action] { FScheduler.Dispatch([this, action] { (this->*action)(); }); };
  };
  auto mouse = [this](void (TTovik::*handler)(QMouseEvent*)) {
    // The event is captured as a pointer and read when the scheduler runs the handler.
    return
        [this, handler](QMouseEvent* e) { FScheduler.Dispatch([this, handler, e] { (this->*handler)(e); }); };
  };
  // The hidden stores of the pictures carry the actions of the buttons they stand for.
  for (TTwoStatusImage* b : {TSImg_Play, TSImg_Single_Play, TSImg_Play_bak, TSImg_Single_Play_bak})
    b->OnClick = click(&TTovik::TSImg_PlayClick);
  for (TTwoStatusImage* b : {TSImg_Pause, TSImg_Single_Pause, TSImg_Pause_bak, TSImg_Single_Pause_bak})
    b->OnClick = click(&TTovik::TSImg_PauseClick);
  for (TTwoStatusImage* b : {TSImg_Stop, TSImg_Single_Stop, TSImg_Stop_bak, TSImg_Single_Stop_bak})
    b->OnClick = click(&TTovik::TSImg_StopClick);
  for (TTwoStatusImage* b : {TSImg_Sound, TSImg_Single_Sound}) b->OnClick = click(&TTovik::TSImg_SoundClick);
  TSImg_Video_Full->OnClick = click(&TTovik::TSImg_Video_FullClick);

  Img_Posi_Button->OnMouseMove = mouse(&TTovik::Img_Posi_ButtonMouseMove);
  Img_Posi_Button->OnMouseUp = mouse(&TTovik::Img_Posi_ButtonMouseUp);
  Img_Single_Posi_Button->OnMouseMove = mouse(&TTovik::Img_Single_Posi_ButtonMouseMove);
  Img_Single_Posi_Button->OnMouseUp = mouse(&TTovik::Img_Single_Posi_ButtonMouseUp);
  Img_Posi_Fit->OnMouseUp = mouse(&TTovik::Img_Posi_FitMouseUp);
  Img_Single_Posi_Fit->OnMouseUp = mouse(&TTovik::Img_Single_Posi_FitMouseUp);
  Img_Voice_Button->OnMouseMove = mouse(&TTovik::Img_Voice_ButtonMouseMove);
  Img_Single_Voice_Button->OnMouseMove = mouse(&TTovik::Img_Single_Voice_ButtonMouseMove);

  QObject::connect(ListBoxKel, &QTreeWidget::itemDoubleClicked, this,
                   [this] { FScheduler.Dispatch([this] { ListBoxKelDblClick(); }); });
  FTimerCheckPlayStatus->OnTimer([this] { TimerCheckPlayStatusTimer(); });
  FTimer1->OnTimer([this] { Timer1Timer(); });
  Rewind = std::make_unique<TTovikRewind>(FScheduler, *PanelScreenCenter, *PanelCtrlTop, *this);
}

// ---- buttons ----

void TTovik::TSImg_PlayClick() {
  // GetStatus reads 1 as paused and 2 and 3 as playing. So a click while playing or buffering does
  // nothing here.
  if (FPlayState != 0 && FPlayState != 1) return;
  // With no session running, the click starts one instead of driving a player.
  if (SessionState == ssStopped) {
    StartSession(*this);
    return;
  }
  if (ActivePlayer != "Media") return;
  try {
    // The throw lands in the catch below, so a missing player also ends in StartSession.
    if (!HasPlayer()) throw lecture::EComponentError("no media player");
    if (PlayerKind == 0)
      MediaPlayerControl->Play();
    else
      WmpControl->Play();
    // FTimerKel runs only while playing; pause and stop switch it off.
    FTimerKel->SetEnabled(true);
  } catch (...) {
    // A player that cannot play any more gets a fresh start.
    StartSession(*this);
  }
}

void TTovik::TSImg_PauseClick() {
  // Pause acts only while playing (2) or buffering (3), and only on an open "Media" player.
  if ((FPlayState != 2 && FPlayState != 3) || ActivePlayer != "Media" || !HasPlayer()) return;
  if (PlayerKind == 0)
    MediaPlayerControl->Pause();
  else
    WmpControl->Pause();
  FTimerKel->SetEnabled(false);
}

void TTovik::TSImg_StopClick() {
  // The status text changes even when the click ends up doing nothing else.
  LabelStatus->setText(QCoreApplication::translate("Tovik", "stop"));
  // In a live session, stop ends the session and leaves the player and knobs alone.
  if (SessionState == ssLive) {
    StopSession(*this, FBroadCastType);
    return;
  }
  if (ActivePlayer != "Media") return;
  if (PlayerKind == 0 && MediaPlayerControl) MediaPlayerControl->Stop();
  if (PlayerKind == 1 && WmpControl) WmpControl->Stop();
  // Both knobs go to the left end and FPosition goes to 0, so a later PlaceKnobsFromPosition keeps
  // them there.
  MoveLeft(Panel_Posi_Button, 0);
  MoveLeft(Panel_Single_Posi_Button, 0);
  FPosition = 0;
  if (PlayerKind == 0 && MediaPlayerControl) MediaPlayerControl->SetCurrentPosition(0);
  if (PlayerKind == 1 && WmpControl) WmpControl->SetCurrentPosition(0);
  FTimerKel->SetEnabled(false);
}

void TTovik::TSImg_SoundClick() {
  // FSoundOn is the mute value the click sends; a refused mute leaves everything for the next try.
  if (!ApplyMute(FSoundOn)) return;
  // Both sound buttons toggle together so they always show the same picture.
  TSImg_Sound->ToggleStatus();
  TSImg_Single_Sound->ToggleStatus();
  FSoundOn = !FSoundOn;
}

void TTovik::TSImg_Video_FullClick() {
  // Leaving full screen is the player's own business.
  if (ActivePlayer != "Media") return;
  if (PlayerKind == 0 && MediaPlayerControl)
    MediaPlayerControl->SetDisplaySize(lecture::IMediaPlayer64::mpFullScreen);
  else if (PlayerKind == 1 && WmpControl)
    WmpControl->SetFullScreen(true);
}

// ---- position knobs and tracks ----

void TTovik::MovePositionKnob(int x) {
  FPositionDragging = true;
  const int w = Img_Posi_Button->width();
  const int left = Img_Posi_Left->x();
  const int right = Img_Posi_Right->x() + Img_Posi_Right->width();
  // Worked example: a knob 10 wide gives h 5. With track ends at 10 and 110, range is 90. A mouse
  // at x 60 puts the knob's left at 55 and FPosition at 45/90 = 0.5.
  const int h = Nearest(w / 2.0);
  const int range = right - left - w;
  // x must sit more than half a knob inside each end. Otherwise, or when the knob is not narrower
  // than the track, nothing moves, but FPositionDragging is already set.
  if (!(left + h < x && x < right - h) || range <= 0) return;
  MoveLeft(Panel_Posi_Button, x - h);
  FPosition = float(x - left - h) / float(range);
  // The other strip's knob follows the new fraction.
  PlaceSinglePositionKnob();
}

void TTovik::MoveSinglePositionKnob(int x) {
  FPositionDragging = true;
  const int f = Img_Single_Posi_Fit->x();
  const int width = Img_Single_Posi_Fit->width();
  // Unlike the docked track, this fraction runs over the fit's whole width, with no knob width
  // taken off. For example, a fit at 0 and 200 wide with x at 50 gives 0.25.
  if (!(f < x && x < f + width)) return;
  MoveLeft(Panel_Single_Posi_Button, x - Nearest(Img_Single_Posi_Button->width() / 2.0));
  FPosition = float(x - f) / float(width);
  PlaceDockedPositionKnob();
}

void TTovik::ReleasePositionKnob() {
  // FPositionDragging stays true through the seek and is cleared only afterwards.
  SeekToFraction();
  FPositionDragging = false;
}

void TTovik::PlaceDockedPositionKnob() {
  const int left = Img_Posi_Left->x();
  const int range = Img_Posi_Right->x() + Img_Posi_Right->width() - left - Img_Posi_Button->width();
  // Inverse of MovePositionKnob: left plus range times FPosition. With left 10, range 90 and
  // FPosition 0.5, the knob's left is at 55.
  MoveLeft(Panel_Posi_Button, left + Nearest(range * FPosition));
}

void TTovik::PlaceKnobsFromPosition() {
  PlaceDockedPositionKnob();
  PlaceSinglePositionKnob();
}

void TTovik::Img_Posi_ButtonMouseMove(QMouseEvent* e) {
  if (LeftHeld(e)) MovePositionKnob(StripX(Img_Posi_Button, PanelCtrlTop, e));
}

void TTovik::Img_Posi_ButtonMouseUp(QMouseEvent* e) {
  // Here only the release of the left button ends a drag. The single window's handler below ends
  // one on any release that leaves the left button up.
  if (e->button() == Qt::LeftButton && !LeftHeld(e)) ReleasePositionKnob();
}

void TTovik::Img_Single_Posi_ButtonMouseMove(QMouseEvent* e) {
  if (LeftHeld(e)) MoveSinglePositionKnob(StripX(Img_Single_Posi_Button, PanelSingleVideoCtrlTop, e));
}

void TTovik::Img_Single_Posi_ButtonMouseUp(QMouseEvent* e) {
  if (!LeftHeld(e)) ReleasePositionKnob();
}

void TTovik::Img_Posi_FitMouseUp(QMouseEvent* e) {
  // A click on the track drags the knob to the click and lets it go there.
  if (e->button() != Qt::LeftButton) return;
  // A track click goes through the same bounds test. A click too near an end keeps the old
  // FPosition, and the release seeks there.
  MovePositionKnob(StripX(Img_Posi_Fit, PanelCtrlTop, e));
  ReleasePositionKnob();
}

void TTovik::Img_Single_Posi_FitMouseUp(QMouseEvent* e) {
  if (e->button() != Qt::LeftButton) return;
  MoveSinglePositionKnob(StripX(Img_Single_Posi_Fit, PanelSingleVideoCtrlTop, e));
  ReleasePositionKnob();
}

// ---- volume knobs ----

void TTovik::MoveVolumeKnob(int x) {
  const int b = Img_Voice_Bg->x();
  const int v = Img_Voice_Bg->width();
  // Example: a background at 100 that is 50 wide, with x at 125, gives FVolume 0.5. The knob is
  // centred on x.
  if (!(b < x && x < b + v)) return;
  MoveLeft(Panel_Voice_Button, x - Nearest(Img_Voice_Button->width() / 2.0));
  FVolume = float(x - b) / float(v);
  PlaceSingleVolumeKnob();
  // ApplyVolume comes after both knobs have moved and sends the new FVolume to the player.
  ApplyVolume();
}

void TTovik::MoveSingleVolumeKnob(int x) {
  // The single window's track has a dead margin of 8 pixels at each end.
  const int s = Img_Single_Voice_BG->x();
  const int t = s + Img_Single_Voice_BG->width() - 8;
  // Example: s 0 and width 116 give t 108, so x must be 9 to 107. An x of 58 gives (58-8)/(108-8)
  // = 0.5. The divisor equals width minus 16, as in PlaceSingleVolumeKnob.
  if (!(s + 8 < x && x < t)) return;
  MoveLeft(Panel_Single_Voice_Button, x - Nearest(Img_Single_Voice_Button->width() / 2.0));
  FVolume = float(x - s - 8) / float(t - s - 8);
  PlaceDockedVolumeKnob();
  ApplyVolume();
}

void TTovik::PlaceDockedVolumeKnob() {
  // Inverse of MoveVolumeKnob: the background's x plus width times FVolume, less half the knob.
  MoveLeft(Panel_Voice_Button, Nearest(Img_Voice_Bg->width() * FVolume) + Img_Voice_Bg->x() -
                                   Nearest(Img_Voice_Button->width() / 2.0));
}

void TTovik::PlaceSingleVolumeKnob() {
  // Inverse of MoveSingleVolumeKnob: the background's x plus 8 plus (width minus 16) times
  // FVolume, less half the knob.
  MoveLeft(Panel_Single_Voice_Button, Nearest((Img_Single_Voice_BG->width() - 16) * FVolume) +
                                          Img_Single_Voice_BG->x() -
                                          Nearest(Img_Single_Voice_Button->width() / 2.0) + 8);
}

void TTovik::PlaceVolumeKnobs() {
  PlaceDockedVolumeKnob();
  PlaceSingleVolumeKnob();
}

void TTovik::Img_Voice_ButtonMouseMove(QMouseEvent* e) {
  if (LeftHeld(e)) MoveVolumeKnob(StripX(Img_Voice_Button, PanelCtrlMiddle, e));
}

void TTovik::Img_Single_Voice_ButtonMouseMove(QMouseEvent* e) {
  if (LeftHeld(e)) MoveSingleVolumeKnob(StripX(Img_Single_Voice_Button, PanelSingleVideoCtrlBottom, e));
}

// With both false, only the docked knob moves, 20 pixels in, and ApplyVolume resends the unchanged
// FVolume.
void TTovik::ResetVolumeKnobs(bool both) {
  if (!both) {
    MoveLeft(Panel_Voice_Button, Img_Voice_Bg->x() + 20);
    ApplyVolume();
    return;
  }
  // Each reset goes through a drag, 20 pixels past each track's usable start (28 is the 8-pixel
  // margin plus 20). The second call's fraction is the one FVolume keeps.
  MoveVolumeKnob(Img_Voice_Bg->x() + 20);
  MoveSingleVolumeKnob(Img_Single_Voice_BG->x() + 28);
}

}  // namespace tovik
