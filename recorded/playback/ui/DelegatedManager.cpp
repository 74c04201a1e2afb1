/*
 * Places each stream's view on a panel of the form, chosen by which of the names lecture, video
 * and mark are present, and relays the form's size and full-screen buttons to the views. The
 * constructor puts this manager's handlers into the form's click slots. Arrange works out the
 * layout code and a host for each stream; with video and mark but no lecture, it also borrows the
 * video button, the lecture button's slot and the small video box. The destructor gives all of
 * these back through RestoreForm before it releases the views, which arrive through AddView in
 * stream order.
 */
#include "recorded/playback/ui/DelegatedManager.h"

#include <QEvent>
#include <algorithm>
#include <cctype>

#include "recorded/model/KelBase.h"

namespace kalvora {

namespace {

// Lengths must match first, then each byte is compared after tolower on unsigned char, so only
// ASCII letters fold: "Video" matches "video" but "videos" does not.
bool SameIgnoringCase(const std::string& a, const char* b) {
  const std::string other(b);
  return a.size() == other.size() && std::equal(a.begin(), a.end(), other.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
         });
}

// Calls back whenever the watched widget changes size.
class TResizeWatch : public QObject {
 public:
  // The watch is not made a child of watched; its owner (FAnchor) sets its lifetime, and Qt
  // removes the filter when the watch is destroyed.
  TResizeWatch(QWidget* watched, std::function<void()> onResize) : FOnResize(std::move(onResize)) {
    watched->installEventFilter(this);
  }

 protected:
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::Resize) FOnResize();
    // Returning false lets the resize reach the widget as usual.
    return false;
  }

 private:
  std::function<void()> FOnResize;
};

}  // namespace

TDelegatedManager::TDelegatedManager(TKelComposite& composite, const RViewForm& form)
    : FComposite(composite), FForm(form) {
  // The handlers capture this, so RestoreForm must empty the slots before the manager is gone.
  if (FForm.OriginSizeClick) *FForm.OriginSizeClick = [this] { ActualSizeClick(); };
  if (FForm.StretchClick) *FForm.StretchClick = [this] { StretchClick(); };
  if (FForm.VideoFullScreenClick) *FForm.VideoFullScreenClick = [this] { FullScreenClick(); };
}

TDelegatedManager::~TDelegatedManager() {
  // The buttons stop calling this manager before its views go (their teardown pumps messages).
  RestoreForm();
  // The views are moved out first, so FViews is already empty while they are destroyed, and a
  // click handler run during their teardown loops over nothing.
  auto views = std::move(FViews);
  FViews.clear();
  views.clear();
}

void TDelegatedManager::RestoreForm() {
  if (FForm.OriginSizeClick) *FForm.OriginSizeClick = nullptr;
  if (FForm.StretchClick) *FForm.StretchClick = nullptr;
  if (FForm.VideoFullScreenClick) *FForm.VideoFullScreenClick = nullptr;
  // The form's own lecture handler comes back only if Arrange took the slot.
  if (FTookLectureButton && FForm.LectureFullScreenClick) *FForm.LectureFullScreenClick = FFormLectureClick;
  FTookLectureButton = false;
  // Drops the resize watch, so the lecture area no longer moves the button.
  FAnchor.reset();
  // The next courseware finds the video panel and its button where the form keeps them.
  if (FMovedVideoButton && FForm.suiButVideoFullScreen && FForm.suiPanelVideo) {
    QWidget* button = FForm.suiButVideoFullScreen;
    button->setParent(FForm.suiPanelVideo);
    // MovedButtonFromRight from the panel's right edge, keeping the button's current height.
    button->move(FForm.suiPanelVideo->width() - MovedButtonFromRight, button->y());
    button->show();
    FForm.suiPanelVideo->show();
  }
  FMovedVideoButton = false;
  // Hidden only if this manager showed it and the video panel is not currently inside it.
  if (FShowedSizePanel && FForm.SizePanelVideo &&
      !(FForm.suiPanelVideo && FForm.suiPanelVideo->parentWidget() == FForm.SizePanelVideo))
    FForm.SizePanelVideo->hide();
  FShowedSizePanel = false;
}

QWidget* TDelegatedManager::GetHost(const TKelStream* stream) {
  // Matched by pointer. FHosts holds QPointers, so a host deleted since Arrange gives nullptr, as
  // does a stream Arrange never saw.
  for (std::size_t i = 0; i < FStreams.size(); ++i)
    if (FStreams[i] == stream) return FHosts[i];
  return nullptr;
}

void TDelegatedManager::AddView(std::shared_ptr<IKelResourceView> view) {
  FViews.push_back(std::move(view));
}

void TDelegatedManager::Arrange() {
  const int count = FComposite.StreamCount();
  FStreams.clear();
  FStreamNames.clear();
  // Every host starts as nullptr on each call, so a stream the layout does not place has no host.
  FHosts.assign(static_cast<std::size_t>(count), nullptr);
  bool lecture = false, video = false, mark = false;
  for (int i = 0; i < count; ++i) {
    TKelStream* stream = FComposite.GetStream(i);
    FStreams.push_back(stream);
    FStreamNames.push_back(stream->Name());
    // The code counts only exact names, while place below ignores case and takes the first
    // matching stream.
    lecture = lecture || stream->Name() == "lecture";
    video = video || stream->Name() == "video";
    mark = mark || stream->Name() == "mark";
  }
  // Lecture and mark without video give 1 + 4 = 5. No known name gives 0, and then nothing is
  // placed.
  FLayoutCode = (lecture ? 1 : 0) + (video ? 2 : 0) + (mark ? 4 : 0);

  // The host of a kind goes to the first stream whose name matches it ignoring case.
  auto place = [this](const char* kind, QWidget* host) {
    for (std::size_t i = 0; i < FStreamNames.size(); ++i) {
      if (!SameIgnoringCase(FStreamNames[i], kind)) continue;
      FHosts[i] = host;
      return;
    }
  };
  switch (FLayoutCode) {
    case 1:
      place("lecture", FForm.PanelLecture);
      break;
    case 2:
      place("video", FForm.suiPanelVideo);
      // Video alone fills the control through the form's callback, if it has one.
      if (FForm.MaximizeVideo) FForm.MaximizeVideo();
      break;
    case 3:
      place("video", FForm.suiPanelVideo);
      place("lecture", FForm.PanelLecture);
      break;
    case 4:
      place("mark", FForm.suiTabSheetMark);
      break;
    case 5:
      place("mark", FForm.suiTabSheetMark);
      place("lecture", FForm.PanelLecture);
      break;
    case 6:
      place("mark", FForm.suiTabSheetMark);
      // Video and mark without lecture leave the lecture area empty, so the video button moves
      // onto it, and a resize watch keeps it in the area's top-right corner.
      if (FForm.suiButVideoFullScreen && FForm.PanelLecture) {
        FForm.suiButVideoFullScreen->setParent(FForm.PanelLecture);
        FMovedVideoButton = true;
        PlaceMovedButton();
        FForm.suiButVideoFullScreen->show();
        FAnchor = std::make_unique<TResizeWatch>(FForm.PanelLecture, [this] { PlaceMovedButton(); });
      }
      if (FForm.LectureFullScreenClick) {
        // The form's handler is saved for RestoreForm, and the lecture button then sends every
        // view to full screen.
        FFormLectureClick = *FForm.LectureFullScreenClick;
        *FForm.LectureFullScreenClick = [this] { FullScreenClick(); };
        FTookLectureButton = true;
      }
      place("video", FForm.SizePanelVideo);
      // Without lecture pages the small box on the lecture area is where the video is seen.
      if (FForm.SizePanelVideo) {
        FForm.SizePanelVideo->show();
        FForm.SizePanelVideo->raise();
        FShowedSizePanel = true;
      }
      if (FForm.suiButVideoFullScreen) FForm.suiButVideoFullScreen->raise();
      // The video is hosted by the small box instead, so its usual panel is hidden.
      if (FForm.suiPanelVideo) FForm.suiPanelVideo->hide();
      break;
    case 7:
      place("mark", FForm.suiTabSheetMark);
      place("video", FForm.suiPanelVideo);
      place("lecture", FForm.PanelLecture);
      break;
    default:
      break;
  }
}

void TDelegatedManager::PlaceMovedButton() {
  QWidget* button = FForm.suiButVideoFullScreen;
  // Does nothing once the button has left the lecture area, as after RestoreForm reparents it.
  if (!button || !FForm.PanelLecture || button->parentWidget() != FForm.PanelLecture) return;
  // x is clamped at 0, so a lecture area narrower than MovedButtonFromRight puts the button at its
  // left edge.
  button->move(std::max(0, FForm.PanelLecture->width() - MovedButtonFromRight), MovedButtonTop);
  button->raise();
}

void TDelegatedManager::FullScreenClick() {
  // Each view on its own: one that fails does not keep the others from their full screen.
  auto views = FViews;
  for (std::size_t i = 0; i < FStreamNames.size() && i < views.size(); ++i) {
    if (!views[i]) continue;
    try {
      views[i]->GetState().FullScreen = true;
      views[i]->Update();
    } catch (...) {
    }
  }
}

void TDelegatedManager::ActualSizeClick() {
  SetStretch(false);
}

void TDelegatedManager::StretchClick() {
  SetStretch(true);
}

void TDelegatedManager::SetStretch(bool fit) {
  // Every registered view gets the choice, including any beyond the arranged streams. The copy
  // keeps the loop valid if an Update changes FViews.
  auto views = FViews;
  for (auto& view : views) {
    if (!view) continue;
    view->GetState().Stretch = fit;
    view->Update();
  }
}

}  // namespace kalvora
