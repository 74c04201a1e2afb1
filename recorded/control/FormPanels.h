#pragma once
// Where the video panel and the lecture pages of the player's form are: docked in the left column,
// the video filling the control, the lecture filling it with the video in a small movable overlay,
// or the lecture full screen in its own window with the video overlaid in a corner. The caption
// buttons of the two panels move between these places; Esc leaves full screen.
#include <QObject>
#include <QPoint>

class QWidget;

namespace kalvora {

class TKalvoraPlayerForm;
class TSizePanel;

class TFormPanels : public QObject {
 public:
  // Sizes remembered for the whole process: the left column's width when the lecture was
  // maximised, and the column's width and the video's height when the video was maximised.
  struct RSavedSizes {
    int SavedColumnWidth = 0;
    int SavedVideoColumnWidth = 0;
    int SavedVideoHeight = 0;
  };
  static RSavedSizes& Saved();

  explicit TFormPanels(TKalvoraPlayerForm& form);
  ~TFormPanels() override;

  // The caption buttons: the video panel's "+", "-" and "x", the lecture panel's "+", "-" and "<>".
  void suiButMaxVideoClick();
  void suiButMinVideoClick();
  void suiButCloseVideoClick();
  void suiButMaxPicClick();
  void suiButMinPicClick();
  void suiButLectureFullScreenClick();

  void MaximizeVideo(bool on);
  void HideLeftColumn(bool on);
  // Fits the video panel into the form's overlay while the form shows.
  void SizePanelVideoResize();

  // While the lecture window shows: the lecture pages and the video panel come home.
  void LeaveFullScreen();
  // Esc leaves the lecture full screen, seen application-wide and passed on unchanged.
  void InstallKeyboardHook();
  void RemoveKeyboardHook();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  // Moves the video panel's window into overlay, keeping it shown or hidden as it was.
  void MoveVideoInto(QWidget* overlay);
  void ShowOverlayButtons();
  bool EscapePressed(QEvent* event);

  TKalvoraPlayerForm& F;
  bool FHook = false;
  bool FDragging = false;
  // Where the video panel was taken, in its own coordinates.
  QPoint FDragFrom;
};

}  // namespace kalvora
