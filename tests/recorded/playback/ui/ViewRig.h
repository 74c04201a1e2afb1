#pragma once
// A stand-in for the control's form: the areas the view manager places streams in, the buttons it
// takes over, and a master player over the widget views, with component fakes and virtual time.
#include <QPushButton>
#include <QWidget>
#include <memory>
#include <string>
#include <vector>

#include "common/platform/VirtualScheduler.h"
#include "common/ui/AlignPanel.h"
#include "recorded/model/KelBase.h"
#include "recorded/model/KelCourseWare.h"
#include "recorded/playback/KelPlayer.h"
#include "recorded/playback/ui/WidgetViews.h"
#include "tests/recorded/playback/Courseware.h"
#include "tests/support/FakeComponentFactory.h"
#include "tests/support/TempDir.h"

namespace kalvora::test {

struct TFormRig {
  TFormRig() {
    Form.resize(940, 662);
    PanelLecture = new lecture::TPanel(&Form, "PanelLecture");
    PanelLecture->setGeometry(300, 0, 640, 662);
    suiPanelVideo = new lecture::TPanel(&Form, "suiPanelVideo");
    suiPanelVideo->setGeometry(0, 0, 289, 308);
    suiPanelVideo->setContentsMargins(0, 19, 0, 0);  // its caption bar
    suiTabSheetMark = new QWidget(&Form);
    suiTabSheetMark->setObjectName("suiTabSheetMark");
    suiTabSheetMark->setGeometry(0, 311, 289, 351);
    SizePanelVideo = new lecture::TPanel(PanelLecture, "SizePanelVideo");
    SizePanelVideo->setGeometry(10, 400, 200, 219);
    SizePanelVideo->hide();
    suiButVideoFullScreen = new QPushButton("<>", suiPanelVideo);
    suiButVideoFullScreen->setGeometry(289 - 69, 2, 15, 15);
    // The form's own handler of the lecture "<>".
    LectureFullScreenClick = [this] { ++FormLectureFullScreens; };
  }

  RViewForm Parts() {
    RViewForm parts;
    parts.PanelLecture = PanelLecture;
    parts.suiPanelVideo = suiPanelVideo;
    parts.suiTabSheetMark = suiTabSheetMark;
    parts.SizePanelVideo = SizePanelVideo;
    parts.suiButVideoFullScreen = suiButVideoFullScreen;
    parts.VideoFullScreenClick = &VideoFullScreenClick;
    parts.LectureFullScreenClick = &LectureFullScreenClick;
    parts.OriginSizeClick = &OriginSizeClick;
    parts.StretchClick = &StretchClick;
    parts.MaximizeVideo = [this] { ++Maximised; };
    return parts;
  }

  // The name of the area a widget is, for messages and tables.
  std::string NameOf(const QWidget* w) const {
    if (!w) return "none";
    return w->objectName().toStdString();
  }

  QWidget Form;
  lecture::TPanel* PanelLecture;
  lecture::TPanel* suiPanelVideo;
  QWidget* suiTabSheetMark;
  lecture::TPanel* SizePanelVideo;
  QPushButton* suiButVideoFullScreen;
  TClickSlot VideoFullScreenClick, LectureFullScreenClick, OriginSizeClick, StretchClick;
  int Maximised = 0;
  int FormLectureFullScreens = 0;
};

// A master player on the rig's form with the component fakes.
struct TViewRig : TFormRig {
  lecture::TVirtualScheduler S;
  lecture::TFakeComponentFactory Components;
  TWidgetViewFactory Views{Parts(), RViewServices{&Components, &S}};
  lecture::test::TTempDir Dir;
  std::unique_ptr<TKelPlayer> Player;

  TKelPlayer& Open(const std::vector<RStreamDef>& streams, TDataTransferType type = DT_LOCAL) {
    RCoursewareSpec spec;
    spec.DataTransferType = type;
    spec.CoursewareUrl = Dir.Write("c/x.kcw", Pack(CoursewareXml(streams))).string();
    return Start(spec);
  }
  TKelPlayer& Start(const RCoursewareSpec& spec) {
    Player.reset();
    Player = std::make_unique<TKelPlayer>(spec, Views, S);
    Player->Initialize();
    return *Player;
  }
  TDelegatedManager& Manager() const { return *dynamic_cast<TDelegatedManager*>(Player->ViewManager()); }
  // The view of the stream at index, as the type the test expects.
  template <typename TView>
  TView* View(int index) const {
    return dynamic_cast<TView*>(Player->StreamPlayers().at(index)->View().get());
  }
  // The fakes of the lecture view of stream index.
  lecture::TFakeMediaPlayer& Video(int index) const {
    return dynamic_cast<lecture::TFakeMediaPlayer&>(View<TLectureViewer>(index)->VideoPlayer().Player());
  }
  lecture::TFakeWebPage& Page(int index) const {
    return dynamic_cast<lecture::TFakeWebPage&>(View<TLectureViewer>(index)->Browser());
  }
  std::vector<TPlayState> States() const {
    std::vector<TPlayState> v;
    for (auto& p : Player->StreamPlayers()) v.push_back(p->State());
    return v;
  }
  std::vector<std::int32_t> Positions() const {
    std::vector<std::int32_t> v;
    for (auto& p : Player->StreamPlayers()) v.push_back(p->GetPosition());
    return v;
  }
};

}  // namespace kalvora::test
