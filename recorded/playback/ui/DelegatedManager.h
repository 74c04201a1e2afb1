#pragma once
// The view manager: decides where each stream of a courseware is shown on the control's form, by
// the stream names "lecture", "video" and "mark", and relays three of the form's buttons (the
// video's full screen and the two picture-size choices) to every view.
#include <QObject>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "recorded/playback/KelView.h"

namespace kalvora {

// A click handler of one of the form's buttons. The form calls whatever the slot holds when the
// button is clicked; a view manager puts its own handlers in and takes them out again when it goes.
using TClickSlot = std::function<void()>;

// The parts of the control's form the manager places the streams in and the buttons it handles.
struct RViewForm {
  QWidget* PanelLecture = nullptr;           // the lecture area
  QWidget* suiPanelVideo = nullptr;          // the video panel ("视频")
  QWidget* suiTabSheetMark = nullptr;        // the index tab ("索引")
  QWidget* SizePanelVideo = nullptr;         // the small resizable video box on the lecture area
  QWidget* suiButVideoFullScreen = nullptr;  // the video panel's "<>"
  TClickSlot* VideoFullScreenClick = nullptr;
  TClickSlot* LectureFullScreenClick = nullptr;  // the lecture panel's "<>"
  TClickSlot* OriginSizeClick = nullptr;         // "原始大小"
  TClickSlot* StretchClick = nullptr;            // "适应窗口"
  // The video panel's "+": the video fills the control.
  std::function<void()> MaximizeVideo;
};

class TDelegatedManager : public IViewResourceManager {
 public:
  // Where the video full-screen button sits on the lecture area when there are no lecture pages:
  // as far from the area's right edge as on the video panel's caption bar.
  static constexpr int MovedButtonFromRight = 69;
  static constexpr int MovedButtonTop = 2;

  TDelegatedManager(TKelComposite& composite, const RViewForm& form);
  ~TDelegatedManager() override;
  TDelegatedManager(const TDelegatedManager&) = delete;
  TDelegatedManager& operator=(const TDelegatedManager&) = delete;

  QWidget* GetHost(const TKelStream* stream) override;
  void Arrange() override;
  void AddView(std::shared_ptr<IKelResourceView> view) override;

  // Handlers of the form's buttons.
  void FullScreenClick();
  void ActualSizeClick();
  void StretchClick();

  // 1 with a "lecture" stream, + 2 with "video", + 4 with "mark"; -1 before Arrange.
  int LayoutCode() const { return FLayoutCode; }
  const std::vector<std::shared_ptr<IKelResourceView>>& Views() const { return FViews; }

 private:
  void SetStretch(bool fit);
  void PlaceMovedButton();
  void RestoreForm();

  TKelComposite& FComposite;
  std::vector<TKelStream*> FStreams;
  std::vector<std::string> FStreamNames;
  std::vector<QPointer<QWidget>> FHosts;
  std::vector<std::shared_ptr<IKelResourceView>> FViews;
  RViewForm FForm;
  int FLayoutCode = -1;

  // What the manager changed on the form, to be given back when it goes.
  TClickSlot FFormLectureClick;
  bool FTookLectureButton = false;
  bool FMovedVideoButton = false;
  bool FShowedSizePanel = false;
  // Keeps the moved button in its corner of the lecture area; goes with the manager.
  std::unique_ptr<QObject> FAnchor;
};

}  // namespace kalvora
