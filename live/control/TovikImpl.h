#pragma once
// The viewer control's form: the whole widget tree, the settings a host writes through the
// dispatch interface, the form's own properties, and the session and player side that the session
// flow drives through ISessionHost. Everything here runs on the UI thread.
#include <QLabel>
#include <QTreeWidget>
#include <QWidget>
#include <cmath>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "common/com/StdFont.h"
#include "common/components/MediaPlayer.h"
#include "common/components/WebPage.h"
#include "common/platform/Scheduler.h"
#include "common/ui/AlignPanel.h"
#include "common/ui/Image.h"
#include "common/ui/Splitter.h"
#include "live/control/TwoStatusImage.h"
#include "live/screen/OnDemandIndex.h"
#include "live/screen/Session.h"
#include "live/screen/ui/ScreenArea.h"

namespace tovik {

using lecture::TImage;
using lecture::TPanel;

// The registry key and value whose version decides the player kind.
inline constexpr const char* kPlayerVersionKey =
    "HKEY_LOCAL_"
    "MACHINE\\SOFTWARE\\Classes\\Software\\Microsoft\\Multimedia\\Components\\Informational\\playback_"
    "WMP\\Files\\File2";
inline constexpr const char* kPlayerVersionValue = "Version";

// The version text of the installed player, empty when there is none; creates the key when it is
// missing (a store that cannot be written reads as empty).
std::string ReadPlayerVersion();
// 1 (the newer player) for a version beginning with "9", else 0.
int32_t DetectPlayerKind();

// Colours as hosts pass them: 0x00BBGGRR, or a system colour with the high bit set.
inline constexpr int32_t clBtnFace = int32_t(0x8000000F);

class TTovikRewind;

class TTovik : public QWidget, public ISessionHost {
 public:
  explicit TTovik(lecture::IScheduler& scheduler, QWidget* parent = nullptr);
  ~TTovik() override;

  // Rounding as the viewer's layout and volume arithmetic does it: to the nearest integer, halves
  // to even.
  static int Nearest(double x) { return static_cast<int>(std::nearbyint(x)); }
  // Runs fn and drops whatever it throws: the viewer's operations that the player or the page may
  // refuse end quietly where they fail.
  template <typename Fn>
  static void Absorb(Fn&& fn) {
    try {
      fn();
    } catch (...) {
    }
  }

  // --- members of the dispatch interface ---
  int32_t GetVideoAlign() const { return FVideoAlign; }
  void SetVideoAlign(int32_t value);
  int32_t GetSkinType() const { return FSkinType; }
  void SetSkinType(int32_t value);
  std::string GetFLivingBr() const { return FLivingBrAddress; }
  void SetFLivingBr(const std::string& v) { FLivingBrAddress = v; }
  std::string GetURLKel() const { return ScreenAddress; }
  void SetURLKel(const std::string& v) { ScreenAddress = v; }
  std::string GetURLMedia() const { return MediaAddress; }
  void SetURLMedia(const std::string& v) { MediaAddress = v; }
  bool GetScrStretch() const { return FScrStretch; }
  void SetScrStretch(bool v);
  int32_t GetBroadCastType() const { return FBroadCastType; }
  void SetBroadCastType(int32_t v) { FBroadCastType = v; }
  int32_t GetMode() const { return FMode; }
  void SetMode(int32_t v) { FMode = v; }
  int32_t GetPlayerName() const { return PlayerKind; }
  void SetPlayerName(int32_t) { PlayerKind = 0; }
  void Start();
  void Stop();

  // The form's own properties as the interface passes them through.
  int32_t GetAxBorderStyle() const { return 0; }
  void SetAxBorderStyle(int32_t) {}  // the control never has a border
  int32_t GetColor() const { return FColor; }
  void SetColor(int32_t color);
  const lecture::RFontDesc& GetFontDesc() const { return FFontDesc; }
  void SetFontDesc(const lecture::RFontDesc& font);
  bool FAutoScroll = false;
  bool FAutoSize = false;
  bool FKeyPreview = false;
  int32_t FPixelsPerInch = 96;
  int32_t FPrintScale = 1;  // poProportional
  bool FScaled = true;
  bool FDropTarget = false;
  std::string FHelpFile;
  bool FDoubleBuffered = false;
  int16_t FCursor = 0;
  int32_t FHelpType = 0;  // htKeyword
  std::string FHelpKeyword;

  // The form's notifications; the control object points them at its events.
  std::function<void()> OnActivate, OnClick, OnCreate, OnDblClick, OnDestroy, OnDeactivate, OnPaint;
  std::function<void(int16_t& key)> OnKeyPress;

  // --- session host ---
  lecture::IScheduler& Scheduler() override { return FScheduler; }
  lecture::ITimer& TimerKel() override { return *FTimerKel; }
  QObject* ScreenWindowObject() override { return PanelScreenCenter; }
  std::string LivingBrAddress() const override { return FLivingBrAddress; }
  int32_t BroadCastType() const override { return FBroadCastType; }
  int32_t Mode() const override { return FMode; }
  int32_t PlayState() const override { return FPlayState; }
  void SetPlayState(int32_t state) override { FPlayState = state; }
  void SetIndexPanelVisible(bool visible) override;
  void SetPositionBarsEnabled(bool enabled) override;
  void SetPositionKnobsEnabled(bool enabled) override;
  void SetPauseButtonsEnabled(bool enabled) override;
  void SetScreenAutoFlip(bool on) override;
  void NavigateWebBrowser(const std::string& url) override;
  void FlashWebBrowserPanel() override;
  void ClearIndexList() override;
  void ShowVideoOnly() override;
  void ShowScreenOnly() override;
  void ResetVolumeKnobs(bool both) override;
  void AddIndexRows(const std::vector<RIndexRow>& rows) override;
  void SelectIndexRow(std::int32_t row) override;
  std::uint32_t ShowPosition() override;
  void ShowLiveStatus(const std::string& text) override;
  bool CreatePlayer() override;
  void OpenMedia(const std::string& address) override;
  void StopPlayer() override;
  void ReleasePlayer() override;
  void SeekToStoredPosition() override;
  void ShowMessage(const std::string& text, const std::string& caption) override;

  // --- skins and layout ---
  void SwitchSkin(int32_t oldSkin, int32_t newSkin);
  void ShapeKnobs();
  void ApplyVideoSide();

  // --- media players (TovikMedia.cpp) ---
  // Sends FVolume to the player: hundredths of a decibel on a quadratic scale for kind 0, percent
  // for kind 1.
  void ApplyVolume();
  // Mutes or unmutes the open media player; false when there is none or it refused.
  bool ApplyMute(bool value);
  // Moves the player of an on-demand session to FPosition of the media length.
  void SeekToFraction();
  // Gives the newer player's video the keyboard focus.
  void FocusVideo();
  // Whether a player control of the current kind exists.
  bool HasPlayer() const;
  // The state-change events of the two kinds, and the buffering event of both.
  void MediaPlayerStateChange(int oldState, int newState);
  void WmpPlayStateChange(int newState);
  void BufferingChanged(bool start);
  void TimerCheckPlayStatusTimer();
  void Timer1Timer();

  // --- transport strips and index list (TovikTransport.cpp, TovikIndexList.cpp) ---
  void TSImg_PlayClick();
  void TSImg_PauseClick();
  void TSImg_StopClick();
  void TSImg_SoundClick();
  void TSImg_Video_FullClick();
  // The knobs and tracks, with the mouse in the coordinates of the widget that got the event.
  void Img_Posi_ButtonMouseMove(QMouseEvent* e);
  void Img_Posi_ButtonMouseUp(QMouseEvent* e);
  void Img_Single_Posi_ButtonMouseMove(QMouseEvent* e);
  void Img_Single_Posi_ButtonMouseUp(QMouseEvent* e);
  void Img_Posi_FitMouseUp(QMouseEvent* e);
  void Img_Single_Posi_FitMouseUp(QMouseEvent* e);
  void Img_Voice_ButtonMouseMove(QMouseEvent* e);
  void Img_Single_Voice_ButtonMouseMove(QMouseEvent* e);
  // Both position knobs placed from FPosition.
  void PlaceKnobsFromPosition();
  // Both volume knobs placed from FVolume.
  void PlaceVolumeKnobs();
  void ListBoxKelDblClick();

  // Player state (per instance).
  int32_t FVideoAlign = 0;
  int32_t FSkinType = 0;
  std::string FLivingBrAddress;
  int32_t FMode = 0;
  int32_t FBroadCastType = 0;
  bool FScrStretch = false;
  bool FScreenMaximized = false, FVideoMaximized = false;
  int32_t FSavedColumnWidth = 0, FSavedVideoHeight = 0;
  int32_t FLastCenterWidth = 0, FLastCenterHeight = 0;
  bool FPositionDragging = false;
  float FVolume = 0, FPosition = 0;
  int32_t FPlayState = 0;
  bool FSoundOn = false;
  int32_t FHoverCode = 0;
  int32_t FColor = clBtnFace;
  lecture::RFontDesc FFontDesc;

  // The players of the two kinds, made by CreatePlayer.
  std::unique_ptr<lecture::IMediaPlayer64> MediaPlayerControl;
  std::unique_ptr<lecture::IMediaPlayer> WmpControl;

  // --- the widget tree ---
  TPanel *PanelTop, *PanelLeft, *PanelBottom, *PanelRight, *PanelDeskTop;
  TImage *Img_Top_Fit1, *Img_Top_Left1, *Img_Top_Right1, *Img_Title1, *Img_Top_Left0, *Img_Top_Right0,
      *Img_Top_Fit0, *Img_Title0;
  TTwoStatusImage *TSImg_Video_Full, *TSImg_Video_Max, *TSImg_Scr_Max, *TSImg_Scr_Reset, *TSImg_Video_Reset;
  TImage *Img_Left_Fit1, *Img_Left_Fit0;
  TImage *Img_Bottom_Left1, *Img_Bottom_Fit1, *Img_Bottom_Fit0, *Img_Bottom_Left0;
  TPanel *PanelStyle0, *PanelStyle1;
  TImage *Img_Bottom_Right0, *Img_Bottom_Right1;
  TTwoStatusImage *TSImg_Sturcture_Show0, *TSImg_Video_Left0, *TSImg_Video_Right0, *TSImg_Skin_Type0;
  TTwoStatusImage *TSImg_Sturcture_Show1, *TSImg_Video_Left1, *TSImg_Video_Right1, *TSImg_Skin_Type1;
  TImage *Img_Right_Fit1, *Img_Right_Fit0;
  lecture::TSplitter* SplitterLR;
  TPanel* PanelScreen;
  TPanel *PanelScreenLeft, *PanelScreenTop, *PanelScreenBottom, *PanelScreenRight;
  TScreenArea* PanelScreenCenter;
  TScrollBox* ScrollBoxScreen;
  TDBufPaintBox* DBufPaintBoxScreen;
  QWidget* PanelWebBrowser;
  QWidget* WebBrowser;
  TPanel* PanelRightTotal;
  TImage* Img_Moddle_Fit;
  TPanel* PanelVideoAndIndex;
  lecture::TSplitter* SplitterTB;
  TPanel* PanelIndex;
  QTreeWidget* ListBoxKel;
  TPanel *PanelVideAndCtrl, *PanelVideo, *PanelVideoControl, *PanelCtrlBottom, *PanelCtrlMiddle,
      *PanelCtrlTop;
  TImage *Img_Conners_Left, *Img_Conners_Fit, *Img_Conners_Right;
  TImage *Img_Voice_Bg, *Img_Blank;
  TTwoStatusImage *TSImg_Play, *TSImg_Stop, *TSImg_Pause, *TSImg_Sound;
  TPanel* Panel_Voice_Button;
  TImage* Img_Voice_Button;
  TImage *Img_Posi_Left, *Img_Posi_Right, *Img_Posi_Fit;
  TPanel* Panel_Posi_Button;
  TImage* Img_Posi_Button;
  TPanel* PanelVideoStatus;
  QLabel *LabelStatus, *LabelProgress;
  TPanel *PanelStatusLeft, *PanelStatusRight, *PanelStatusTop;
  TPanel* PanelFloating;
  TPanel *PanelSingleLeft, *PanelSingleTop, *PanelSingleRight, *PanelSingleBottom, *PanelSingleVideo;
  TImage *Img_Single_LeftFit0, *Img_Single_LeftFit1;
  TImage *Img_Single_LeftUp0, *Img_Single_RightUp0, *Img_Single_UpFit0, *Img_Single_LeftUp1,
      *Img_Single_RightUp1, *Img_Single_UpFit1;
  TTwoStatusImage *TSImg_Video_Back, *TSImg_Video_Close;
  TImage *Img_Single_RightFit0, *Img_Single_RightFit1;
  TImage *Img_Single_LeftDown0, *Img_Single_RightDown0, *Img_Single_DownFit0, *Img_Single_LeftDown1,
      *Img_Single_RightDown1, *Img_Single_DownFit1;
  TPanel* Panel1;
  TTwoStatusImage *TSImg_Pause_bak, *TSImg_Single_Play_bak, *TSImg_Single_Pause_bak, *TSImg_Single_Stop_bak,
      *TSImg_Play_bak, *TSImg_Stop_bak;
  TPanel *PanelSingleVideoCtrl, *PanelSingleVideoCtrlBottom, *PanelSingleVideoCtrlTop;
  TTwoStatusImage *TSImg_Single_Play, *TSImg_Single_Stop, *TSImg_Single_Pause, *TSImg_Single_Sound;
  TImage* Img_Single_Voice_BG;
  TPanel* Panel_Single_Voice_Button;
  TImage* Img_Single_Voice_Button;
  TImage* Img_Single_Posi_Fit;
  TPanel *PanelWhiteLeft, *PanelVideoRight;
  TPanel* Panel_Single_Posi_Button;
  TImage* Img_Single_Posi_Button;
  TPanel* PanelVideoFloating;
  TPanel* PanelStyleSelect;
  QLabel *Label_Style0, *Label_Style1;
  TImage *Image1, *Image2;

  std::unique_ptr<lecture::ITimer> FTimerKel, FTimerCheckMouseOver, FTimerCheckPlayStatus, FTimer1;
  // Looking back at the live screen (TovikRewind.h); made with the transport.
  std::unique_ptr<TTovikRewind> Rewind;

  // --- hover feedback, the skin menu and the bottom bar (TovikHover.cpp) ---
  // The button shown lit under the mouse for a hover code; none for a code outside the table.
  TTwoStatusImage* HoverButton(int32_t code) const;
  // A mouse movement over the button of code: lights it unless another one is lit.
  void HoverMouseMove(int32_t code);
  void TimerCheckMouseOverTimer();
  // The control under the mouse, disabled ones included; none outside the application's windows.
  QWidget* ControlUnderMouse() const;
  // A click whose action puts next where clicked stood: the lit state goes over to next.
  void HandOverHover(TTwoStatusImage* clicked, const std::function<void()>& action, TTwoStatusImage* next,
                     int32_t nextCode);
  void TSImg_Skin_Type0Click();
  void TSImg_Skin_Type1Click();
  void Label_Style0Click();
  void Label_Style1Click();
  void TSImg_Video_Left0Click();
  void TSImg_Video_Right0Click();
  void TSImg_Video_Left1Click();
  void TSImg_Video_Right1Click();

  // --- layout modes and the single-video window (TovikLayout.cpp) ---
  void MaximizeScreen();
  void RestoreScreen();
  void CompactVideoWindow();
  void ResizeVideoWindow(int32_t width);
  void HideVideoWindow();
  void MaximizeVideo();
  void RestoreVideo();
  void PanelTopConstrainedResize();
  void PanelDeskTopConstrainedResize();
  void PanelSingleTopConstrainedResize();
  void PanelScreenCenterConstrainedResize();
  void SplitterLRMoved();
  void SplitterTBMoved();
  void TSImg_Scr_MaxClick();
  void TSImg_Scr_ResetClick();
  void TSImg_Video_BackClick();
  void TSImg_Video_CloseClick();
  void TSImg_Video_MaxClick();
  void TSImg_Video_ResetClick();
  // The release over the single-video window's right strip (either skin's picture).
  void Img_Single_RightFitMouseUp(TImage* strip, QMouseEvent* e);
  // Puts an unstretched screen picture in the middle of the screen area where it is smaller.
  void CenterScreenPicture();

 protected:
  void changeEvent(QEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;
  void mouseDoubleClickEvent(QMouseEvent* e) override;
  void keyPressEvent(QKeyEvent* e) override;
  void paintEvent(QPaintEvent* e) override;

 private:
  void BuildForm();
  void ActiveFormCreate();
  // Points the buttons, knobs, tracks, index list and timers of the transport at their handlers.
  void BindTransport();
  void BindPlayerEvents();
  // FPlayState and the status text from the state a player reports, in FPlayState's numbers.
  void PlayStateChanged(int32_t state);
  // Both knobs of a track move together: the docked and single-window position, then volume knobs.
  void MovePositionKnob(int x);
  void MoveSinglePositionKnob(int x);
  void ReleasePositionKnob();
  void MoveVolumeKnob(int x);
  void MoveSingleVolumeKnob(int x);

  lecture::IScheduler& FScheduler;

  // Hover, skin menu and layout steps shared by several handlers.
  void WireHover();
  void WireLayout();
  void ShowSkinMenu(TPanel* group);
  void ChooseSkin(QLabel* label);
  bool InSkinMenu(const QWidget* w) const;
  // Each position knob placed from FPosition.
  void PlaceSinglePositionKnob();
  void PlaceDockedPositionKnob();
  void PlaceSingleVolumeKnob();
  void PlaceDockedVolumeKnob();
  void SwapTitleButton(TTwoStatusImage* clicked, TTwoStatusImage* other, const std::function<void()>& action,
                       int32_t otherCode);
};

}  // namespace tovik
