// The layouts of the viewer as a person changes them: buttons of the title bar and of the
// single-video window, the two splitters, the video side, and the fixed layouts of the live modes.
#include <QScrollBar>

#include "live/control/TovikLayout.h"
#include "tests/live/control/TovikShownForm.h"
#include "tests/support/FakeMediaPlayer.h"

namespace tovik::test {
namespace {

TEST(SingleVideoWindow, HeightKeepsTheVideoFourByThreeInsideTheFrame) {
  struct {
    int32_t Width, Height;
  } cases[] = {
      {219, 237},
      {419, 387},
      {300, 298},
      // Halves go to the even neighbour: 148.5 -> 148, 151.5 -> 152.
      {221, 238},
      {225, 242},
  };
  for (const auto& c : cases) EXPECT_EQ(SingleVideoHeight(c.Width), c.Height) << c.Width;
}

TEST(SingleVideoWindow, OutlineCutsTheTopRightCornerOverTwelveRows) {
  QRegion region = SingleVideoRegion(219);
  // This is the number of pixels missing from the right end of each of the first rows. At width
  // 219, row 0 ends at x 206 with x 207 outside. From row 12 on, the row has its full width.
  const int cut[] = {12, 10, 8, 7, 6, 5, 4, 3, 2, 2, 1, 1, 0, 0};
  for (int row = 0; row < int(std::size(cut)); ++row) {
    EXPECT_TRUE(region.contains(QPoint(219 - cut[row] - 1, row))) << row;
    // A row with no cut has no outside pixel within the width to test, so only cut rows check the
    // first pixel past the edge.
    if (cut[row] > 0) EXPECT_FALSE(region.contains(QPoint(219 - cut[row], row))) << row;
  }
  EXPECT_TRUE(region.contains(QPoint(218, 12)));
  EXPECT_TRUE(region.contains(QPoint(0, 0)));
  EXPECT_TRUE(region.contains(QPoint(218, 236)));
  // At width 219 the height is 237, so y 237 is the first row below the window.
  EXPECT_FALSE(region.contains(QPoint(0, 237)));
  EXPECT_EQ(region.boundingRect(), QRect(0, 0, 219, 237));
}

// Floating and Button only shorten the lookups, by object name, of the floating video window and
// of the two-status image buttons.
class TovikLayoutTest : public TovikShownFormTest {
 protected:
  QWidget* Floating() { return Child("PanelFloating"); }
  TTwoStatusImage* Button(const char* name) { return Child<TTwoStatusImage>(name); }
};

// Each state of the layout with what a person sees in it.
struct RState {
  const char* Name;
  bool ScreenMaximized, VideoMaximized;
  std::vector<const char*> Shown, Hidden, Disabled;
  QRect Floating;
  // The expected FHoverCode after the click. Zero means no button is lit.
  int32_t HoverCode;
};

// Each step clicks one button and checks the whole state that results. The hover code is that of
// the button now standing where the clicked one was. For example, clicking TSImg_Scr_Max leaves
// code 5, TSImg_Scr_Reset, lit.
TEST_F(TovikLayoutTest, TitleBarButtonsMoveBetweenTheStatesOfTheLayout) {
  // In the normal layout the floating video is docked at the top of the right-hand column.
  const QRect docked(703, 26, 236, 178);
  const std::vector<const char*> normalShown = {"TSImg_Scr_Max",   "TSImg_Video_Max", "TSImg_Video_Full",
                                                "PanelRightTotal", "SplitterLR",      "PanelIndex"};
  const std::vector<const char*> normalHidden = {"TSImg_Scr_Reset", "TSImg_Video_Reset", "PanelSingleTop",
                                                 "PanelSingleVideoCtrl"};
  struct {
    const char* Click;
    RState Then;
  } steps[] = {
      {"TSImg_Scr_Max",
       {"screen maximised",
        true,
        false,
        {"TSImg_Scr_Reset", "TSImg_Video_Max", "TSImg_Video_Full", "PanelSingleTop", "PanelSingleLeft",
         "PanelSingleRight", "PanelSingleBottom", "PanelSingleVideoCtrl", "PanelScreenLeft",
         "PanelScreenRight"},
        {"TSImg_Scr_Max", "PanelRightTotal", "SplitterLR"},
        {"TSImg_Video_Max"},
        // The small window at the bottom-right corner of the desk-top.
        {941 - 219, 644 - 237, 219, 237},
        5}},
      {"TSImg_Video_Close",
       {"window out of view",
        true,
        false,
        {"TSImg_Scr_Reset"},
        {"PanelRightTotal"},
        {"TSImg_Video_Max"},
        {-229, 634, 219, 237},
        20}},
      {"TSImg_Video_Back", {"normal", false, false, normalShown, normalHidden, {}, docked, 0}},
      {"TSImg_Scr_Max",
       {"screen maximised",
        true,
        false,
        {"TSImg_Scr_Reset"},
        {},
        {"TSImg_Video_Max"},
        {722, 407, 219, 237},
        5}},
      {"TSImg_Scr_Reset", {"normal", false, false, normalShown, normalHidden, {}, docked, 4}},
      {"TSImg_Video_Max",
       {"video maximised",
        false,
        true,
        {"TSImg_Video_Reset", "TSImg_Scr_Max", "TSImg_Video_Full", "PanelRightTotal"},
        {"TSImg_Video_Max", "PanelScreen", "PanelIndex", "SplitterTB", "SplitterLR", "Img_Moddle_Fit"},
        {"TSImg_Scr_Max"},
        // Over the enlarged video place: the whole desk-top but the status and transport strips.
        {2, 26, 941 - 4, 644 - 24 - 82 - 2},
        3}},
      {"TSImg_Video_Reset", {"normal", false, false, normalShown, normalHidden, {}, docked, 2}},
  };
  // The steps run in order, so each step starts from the state the previous one left.
  for (const auto& step : steps) {
    SCOPED_TRACE(step.Then.Name);
    // The mouse travels from the last button to this one, which lights up under it.
    MouseAway();
    // The hover check has to clear the previous lit button first. The hover tests show that a
    // second button lights only after the first has gone back.
    Tick();
    MouseClick(Button(step.Click));
    const RState& s = step.Then;
    EXPECT_EQ(Form->FScreenMaximized, s.ScreenMaximized);
    EXPECT_EQ(Form->FVideoMaximized, s.VideoMaximized);
    for (const char* name : s.Shown) EXPECT_FALSE(Child(name)->isHidden()) << name;
    for (const char* name : s.Hidden) EXPECT_TRUE(Child(name)->isHidden()) << name;
    for (const char* name : {"TSImg_Scr_Max", "TSImg_Video_Max", "TSImg_Video_Full"}) {
      // Comparing against std::string_view compares characters, not pointers, so names match
      // whatever their storage.
      bool disabled =
          std::find(s.Disabled.begin(), s.Disabled.end(), std::string_view(name)) != s.Disabled.end();
      EXPECT_EQ(Child(name)->isEnabled(), !disabled) << name;
    }
    // In the "window out of view" state, x −229 puts the right edge at −11, left of the desk-top.
    // In "video maximised", 644 − 24 − 82 − 2 = 536 rows remain.
    EXPECT_EQ(Floating()->geometry(), s.Floating);
    EXPECT_EQ(Form->FHoverCode, s.HoverCode);
    if (s.HoverCode) EXPECT_TRUE(Form->HoverButton(s.HoverCode)->ShowBK());
    // The step expects FTimer1 to be enabled after every change of layout.
    EXPECT_TRUE(Form->FTimer1->Enabled());
  }
  // Back in the normal layout the video is a plain rectangle and the index list is back.
  EXPECT_TRUE(Floating()->mask().isEmpty());
  // 941 − 245 = 696, so the column stands against the right edge at its default width.
  EXPECT_EQ(Child("PanelRightTotal")->geometry(), QRect(696, 0, 245, 644));
  EXPECT_EQ(Child("PanelVideAndCtrl")->height(), 286);
}

TEST_F(TovikLayoutTest, MaximisedScreenShowsTheShapedWindowWithItsFrameAndKnob) {
  Form->FPosition = 0.5f;
  MouseClick(Button("TSImg_Scr_Max"));
  EXPECT_EQ(Floating()->mask(), SingleVideoRegion(219));
  EXPECT_EQ(Child("PanelSingleTop")->geometry(), QRect(0, 0, 219, 36));
  EXPECT_EQ(Child("PanelSingleRight")->geometry().right(), 218);
  EXPECT_EQ(Child("PanelSingleVideoCtrl")->height(), 46);
  // 196 × 147 is exactly 4:3. It is the video area of the 219 × 237 window from SingleVideoHeight.
  EXPECT_EQ(Child("PanelVideoFloating")->size(), QSize(219 - 23, 237 - 90));
  // The title buttons at the right of the title strip.
  EXPECT_EQ(Button("TSImg_Video_Back")->pos(), QPoint(219 - 19 - 16, 16));
  EXPECT_EQ(Button("TSImg_Video_Close")->pos(), QPoint(219 - 19 - 40, 16));
  // The position knob stands where the play position is.
  QWidget* track = Child("Img_Single_Posi_Fit");
  EXPECT_EQ(Child("Panel_Single_Posi_Button")->x(), track->x() + track->width() / 2 - 5);
}

TEST_F(TovikLayoutTest, RightStripWidensTheWindowToWhereTheButtonIsReleased) {
  auto* player = new lecture::TFakeMediaPlayer;
  Form->WmpControl.reset(player);
  int32_t kind = PlayerKind;
  PlayerKind = 1;
  MouseClick(Button("TSImg_Scr_Max"));
  const QPoint corner = Floating()->pos();
  struct {
    int32_t Release;
    QSize Size;
    bool Reshaped;
  } cases[] = {
      {419, {419, 387}, true},  {300, {300, 298}, true}, {100, {219, 237}, true},  // never narrower than 219
      {100, {219, 237}, false},  // already 219: nothing at all
      {500, {500, 448}, true},   // and no upper limit
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Release);
    player->ClearCalls();
    auto* strip = Child<TImage>("Img_Single_RightFit0");
    // The release point is given in the window's own coordinates and mapped into the strip's. So
    // c.Release becomes the new width, measured from the window's left edge.
    Release(strip, strip->mapFrom(Floating(), QPoint(c.Release, 100)));
    EXPECT_EQ(Floating()->size(), c.Size);
    // Only the size changes; the top-left corner stays put.
    EXPECT_EQ(Floating()->pos(), corner);
    EXPECT_EQ(Floating()->mask(), SingleVideoRegion(c.Size.width()));
    // Focus goes to the player only when the window was actually reshaped.
    EXPECT_EQ(player->Called("Focus"), c.Reshaped);
  }
  // The blue skin's strip does the same.
  Form->SetSkinType(1);
  auto* strip = Child<TImage>("Img_Single_RightFit1");
  Release(strip, strip->mapFrom(Floating(), QPoint(419, 100)));
  EXPECT_EQ(Floating()->size(), QSize(419, 387));
  PlayerKind = kind;
}

TEST_F(TovikLayoutTest, TitleStripDragsTheWindowWithinTheDeskTop) {
  MouseClick(Button("TSImg_Scr_Max"));
  QWidget* title = Child("Img_Single_UpFit0");
  MouseDrag(title, {-100, -50});
  // The window starts at the bottom-right corner (722, 407) and moves by the drag. A drag of −2000
  // clamps it to (0, 0).
  EXPECT_EQ(Floating()->pos(), QPoint(722 - 100, 407 - 50));
  MouseDrag(title, {-2000, -2000});
  EXPECT_EQ(Floating()->pos(), QPoint(0, 0));
  // Without the button held the mouse only passes over it.
  MouseMove(title, QPoint(300, 300));
  EXPECT_EQ(Floating()->pos(), QPoint(0, 0));
}

TEST_F(TovikLayoutTest, SplittersKeepTheVideoFourByThree) {
  QWidget* column = Child("PanelRightTotal");
  QWidget* video = Child("PanelVideAndCtrl");
  // The video place 200 high is raised to 250, and the column follows: (250 - 106) * 4 / 3 + 5.
  MouseDrag(Child("SplitterTB"), {0, 200 - 286});
  // 250 − 106 = 144 rows of video, and 144 × 4 / 3 = 192. Adding the 5-pixel separator gives the
  // 197-pixel column.
  EXPECT_EQ(video->height(), 250);
  EXPECT_EQ(column->width(), 197);
  // x = 941 − 197 + 5 + 2 = 751. The size is the 192 × 144 video less its border.
  EXPECT_EQ(Floating()->geometry(), QRect(941 - 197 + 5 + 2, 26, 192 - 4, 144 - 2));
  // A column made 305 wide gives a video 300 wide and 225 high under its status strip.
  MouseDrag(Child("SplitterLR"), {197 - 305, 0});
  EXPECT_EQ(column->width(), 305);
  // The video is 305 − 5 = 300 wide and 225 high, and 225 + 106 = 331. SplitterTB sits at y 331,
  // and PanelIndex starts 2 rows below it at 333.
  EXPECT_EQ(video->height(), 331);
  EXPECT_EQ(Child("SplitterTB")->y(), 331);
  EXPECT_EQ(Child("PanelIndex")->y(), 333);
  EXPECT_EQ(Floating()->geometry(), QRect(941 - 305 + 7, 26, 296, 223));
  // The column keeps at least 190, and so does the screen area.
  MouseDrag(Child("SplitterLR"), {500, 0});
  EXPECT_EQ(column->width(), 190);
  MouseDrag(Child("SplitterLR"), {-2000, 0});
  // 941 − 190 − 2 = 749. The 2 is the width of SplitterLR, so the screen area keeps its 190.
  EXPECT_EQ(column->width(), 941 - 190 - 2);
}

TEST_F(TovikLayoutTest, VideoSideMovesTheColumnItsSplitterMarginsAndButtons) {
  struct RSide {
    int32_t Side;
    QRect Column, Separator, Splitter, Screen, Center, Floating;
    const char *MarginShown, *MarginHidden;
    int VideoFull, VideoMax, ScrMax;
  } sides[] = {
      {0,
       {0, 0, 245, 644},
       {240, 0, 5, 644},
       {245, 0, 2, 644},
       {247, 0, 694, 644},
       {0, 2, 692, 640},
       {2, 26, 236, 178},
       "PanelScreenRight",
       "PanelScreenLeft",
       16,
       38,
       958 - 19 - 16},
      {1,
       {696, 0, 245, 644},
       {0, 0, 5, 644},
       {694, 0, 2, 644},
       {0, 0, 694, 644},
       {2, 2, 692, 640},
       {703, 26, 236, 178},
       "PanelScreenLeft",
       "PanelScreenRight",
       958 - 18 - 16,
       958 - 18 - 19 - 20,
       16},
  };
  // Going 0 → 1 → 0 reaches each side from the other one.
  for (const RSide& s : {sides[0], sides[1], sides[0]}) {
    SCOPED_TRACE(s.Side);
    Form->SetVideoAlign(s.Side);
    EXPECT_EQ(Child("PanelRightTotal")->geometry(), s.Column);
    EXPECT_EQ(Child("Img_Moddle_Fit")->geometry(), s.Separator);
    EXPECT_EQ(Child("SplitterLR")->geometry(), s.Splitter);
    EXPECT_EQ(Child("PanelScreen")->geometry(), s.Screen);
    EXPECT_EQ(Child("PanelScreenCenter")->geometry(), s.Center);
    EXPECT_EQ(Floating()->geometry(), s.Floating);
    EXPECT_FALSE(Child(s.MarginShown)->isHidden());
    EXPECT_TRUE(Child(s.MarginHidden)->isHidden());
    EXPECT_EQ(Button("TSImg_Video_Full")->x(), s.VideoFull);
    EXPECT_EQ(Button("TSImg_Video_Max")->x(), s.VideoMax);
    EXPECT_EQ(Button("TSImg_Video_Reset")->x(), s.VideoMax);
    EXPECT_EQ(Button("TSImg_Scr_Max")->x(), s.ScrMax);
    EXPECT_EQ(Button("TSImg_Scr_Reset")->x(), s.ScrMax);
    // The bottom-bar button shown offers the other side.
    EXPECT_EQ(Button("TSImg_Video_Left0")->isHidden(), s.Side == 0);
    EXPECT_EQ(Button("TSImg_Video_Right0")->isHidden(), s.Side == 1);
    EXPECT_EQ(Button("TSImg_Video_Left1")->isHidden(), s.Side == 0);
    EXPECT_EQ(Button("TSImg_Video_Right1")->isHidden(), s.Side == 1);
  }
  // The splitter drags the column on the left side too.
  MouseDrag(Child("SplitterLR"), {60, 0});
  EXPECT_EQ(Child("PanelRightTotal")->width(), 305);
  EXPECT_EQ(Child("PanelVideAndCtrl")->height(), 331);
}

TEST_F(TovikLayoutTest, SideSwitchedWhileTheScreenIsMaximisedTakesEffectOnRestore) {
  MouseClick(Button("TSImg_Scr_Max"));
  // While the screen is maximised the side change shows both margins and leaves the floating
  // window where it is. The column is placed only on restore.
  Form->SetVideoAlign(0);
  EXPECT_FALSE(Child("PanelScreenLeft")->isHidden());
  EXPECT_FALSE(Child("PanelScreenRight")->isHidden());
  EXPECT_TRUE(Child("PanelRightTotal")->isHidden());
  EXPECT_EQ(Floating()->geometry(), QRect(722, 407, 219, 237));
  Tick();
  MouseClick(Button("TSImg_Scr_Reset"));
  EXPECT_EQ(Child("PanelRightTotal")->geometry(), QRect(0, 0, 245, 644));
  EXPECT_EQ(Child("SplitterLR")->geometry(), QRect(245, 0, 2, 644));
  EXPECT_TRUE(Child("PanelScreenLeft")->isHidden());
  EXPECT_FALSE(Child("PanelScreenRight")->isHidden());
  EXPECT_EQ(Floating()->geometry(), QRect(2, 26, 236, 178));
}

TEST_F(TovikLayoutTest, ClosedWindowComesBackIntoTheColumnAndItsFrameIsWholeNextTime) {
  MouseClick(Button("TSImg_Scr_Max"));
  // Close moves the window out of view instead of hiding it; its right edge goes below 0.
  MouseClick(Button("TSImg_Video_Close"));
  EXPECT_LT(Floating()->geometry().right(), 0);
  Tick();
  MouseClick(Button("TSImg_Scr_Reset"));
  EXPECT_EQ(Floating()->geometry(), QRect(703, 26, 236, 178));
  EXPECT_FALSE(Floating()->isHidden());
  Tick();
  // After the restore, maximising again rebuilds the whole frame at 219 wide.
  MouseClick(Button("TSImg_Scr_Max"));
  EXPECT_EQ(Child("PanelSingleTop")->geometry(), QRect(0, 0, 219, 36));
  EXPECT_EQ(Child("PanelSingleRight")->geometry().right(), 218);
}

TEST_F(TovikLayoutTest, LiveModesFixTheirLayout) {
  // In video-only mode the reset button is shown but disabled, so the layout cannot leave that
  // mode.
  Form->ShowVideoOnly();
  EXPECT_TRUE(Form->FVideoMaximized);
  EXPECT_FALSE(Button("TSImg_Video_Reset")->isHidden());
  EXPECT_FALSE(Button("TSImg_Video_Reset")->isEnabled());
  EXPECT_EQ(Child("PanelRightTotal")->geometry(), QRect(0, 0, 941, 644));

  // A fresh form starts from the default layout, so screen-only mode is checked on its own.
  Form.reset(new TTovik(Clock));
  Form->show();
  Form->ShowScreenOnly();
  EXPECT_TRUE(Form->FScreenMaximized);
  EXPECT_LT(Floating()->geometry().right(), 0);
  EXPECT_FALSE(Button("TSImg_Scr_Reset")->isEnabled());
  EXPECT_FALSE(Button("TSImg_Video_Full")->isEnabled());
  EXPECT_EQ(Child("PanelScreen")->geometry(), QRect(0, 0, 941, 644));
  // The centre panel is the screen area inset by 2 on each side.
  EXPECT_EQ(Child("PanelScreenCenter")->geometry(), QRect(2, 2, 937, 640));
}

TEST_F(TovikLayoutTest, UnstretchedPictureStandsInTheMiddleOfTheScreenArea) {
  QWidget* box = Child("DBufPaintBoxScreen");
  auto* scroll = Child<TScrollBox>("ScrollBoxScreen");
  struct {
    const char* Name;
    int32_t Session;
    bool Stretch;
    bool Centred;
  } cases[] = {
      {"running", ssOnDemand, false, true},
      {"stretched", ssOnDemand, true, false},
      {"no session", ssStopped, false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    // The old form's children are destroyed with it, so box and scroll are looked up again on each
    // new form.
    Form.reset(new TTovik(Clock));
    Form->show();
    box = Child("DBufPaintBoxScreen");
    scroll = Child<TScrollBox>("ScrollBoxScreen");
    SessionState = c.Session;
    Form->SetScrStretch(c.Stretch);
    // The screen area is 692 × 640. (692 − 403) / 2 = 144.5 → 144, and (640 − 301) / 2 = 169.5 →
    // 170.
    box->resize(403, 301);  // a new picture; halves go to even: 144.5 -> 144, 169.5 -> 170
    EXPECT_EQ(box->pos(), c.Centred ? QPoint(144, 170) : QPoint(0, 0));
    // Now the area is 792 × 740. 389 / 2 = 194.5 → 194, and 439 / 2 = 219.5 → 220.
    Form->resize(1058, 813);  // the area grows by 100 each way
    EXPECT_EQ(box->pos(), c.Centred ? QPoint(194, 220) : QPoint(0, 0));
    // SessionState is reset so that later cases and tests start from a stopped session.
    SessionState = ssStopped;
  }
  // A picture larger than the area follows the scroll bars from the edge.
  Form.reset(new TTovik(Clock));
  Form->show();
  box = Child("DBufPaintBoxScreen");
  scroll = Child<TScrollBox>("ScrollBoxScreen");
  SessionState = ssOnDemand;
  box->resize(1000, 300);
  scroll->SetHorzRange(1000);
  // The scroll value 50 shifts the 1000-wide picture 50 pixels left of the area's edge.
  scroll->horizontalScrollBar()->setValue(50);
  EXPECT_EQ(box->x(), -50);
  Form->resize(1000, 713);
  // The picture is still wider than the area, so resizing keeps it at the scroll offset and does
  // not centre it.
  EXPECT_EQ(box->x(), -50);
  SessionState = ssStopped;
}

}  // namespace
}  // namespace tovik::test
