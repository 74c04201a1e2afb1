// The buttons light up under the mouse and go back when it leaves; the skin menu opens over the
// bottom bar and switches the skin; the bottom bar's buttons act.
#include <QLabel>

#include "tests/live/control/TovikShownForm.h"

namespace tovik::test {
namespace {

using TovikHoverTest = TovikShownFormTest;

TEST_F(TovikHoverTest, EveryButtonOfTheTableLightsWithItsCodeAndGoesBackWhenTheMouseLeaves) {
  struct {
    int32_t Code;
    const char* Button;
  } table[] = {
      {1, "TSImg_Video_Full"},       {2, "TSImg_Video_Max"},    {3, "TSImg_Video_Reset"},
      {4, "TSImg_Scr_Max"},          {5, "TSImg_Scr_Reset"},    {6, "TSImg_Skin_Type0"},
      {7, "TSImg_Video_Left0"},      {8, "TSImg_Video_Right0"}, {9, "TSImg_Sturcture_Show0"},
      {11, "TSImg_Skin_Type1"},      {12, "TSImg_Video_Left1"}, {13, "TSImg_Video_Right1"},
      {14, "TSImg_Sturcture_Show1"}, {16, "TSImg_Video_Back"},  {20, "TSImg_Video_Close"},
  };
  for (const auto& c : table) {
    SCOPED_TRACE(c.Button);
    auto* button = Child<TTwoStatusImage>(c.Button);
    EXPECT_EQ(Form->HoverButton(c.Code), button);
    // Hidden buttons hear no mouse; show the button for its own check.
    bool hidden = button->isHidden();
    QWidget* panel = button->parentWidget();
    bool panelHidden = panel->isHidden();
    panel->show();
    button->show();
    button->raise();
    MouseMove(button);
    EXPECT_TRUE(button->ShowBK());
    EXPECT_EQ(Form->FHoverCode, c.Code);
    EXPECT_TRUE(Form->FTimerCheckMouseOver->Enabled());
    Tick(100);
    EXPECT_TRUE(button->ShowBK()) << "the mouse is still over it";
    MouseAway();
    Tick();
    EXPECT_FALSE(button->ShowBK());
    EXPECT_EQ(Form->FHoverCode, 0);
    EXPECT_FALSE(Form->FTimerCheckMouseOver->Enabled());
    button->setVisible(!hidden);
    panel->setVisible(!panelHidden);
  }
  EXPECT_EQ(Form->HoverButton(10), nullptr);
}

TEST_F(TovikHoverTest, StraightFromOneLitButtonToAnotherTheSecondLightsOnlyAfterTheFirstWentBack) {
  auto* structure = Child<TTwoStatusImage>("TSImg_Sturcture_Show0");
  auto* side = Child<TTwoStatusImage>("TSImg_Video_Left0");
  MouseMove(structure);
  MouseMove(side);
  EXPECT_TRUE(structure->ShowBK());
  EXPECT_FALSE(side->ShowBK()) << "one lit button at a time";
  Tick();
  EXPECT_FALSE(structure->ShowBK());
  EXPECT_FALSE(side->ShowBK()) << "nothing moved over it since";
  MouseMove(side);
  EXPECT_TRUE(side->ShowBK());
  EXPECT_EQ(Form->FHoverCode, 7);
}

TEST_F(TovikHoverTest, ACodeOutsideTheTableStopsTheCheck) {
  Form->FHoverCode = 10;
  Form->FTimerCheckMouseOver->SetEnabled(true);
  Tick();
  EXPECT_EQ(Form->FHoverCode, 0);
  EXPECT_FALSE(Form->FTimerCheckMouseOver->Enabled());
}

TEST_F(TovikHoverTest, VideoSideButtonsHandTheLitStateToTheButtonThatTakesTheirPlace) {
  struct {
    int Skin;
    const char* Left;
    const char* Right;
    int32_t LeftCode, RightCode;
  } cases[] = {{0, "TSImg_Video_Left0", "TSImg_Video_Right0", 7, 8},
               {1, "TSImg_Video_Left1", "TSImg_Video_Right1", 12, 13}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Skin);
    Form->SetSkinType(c.Skin);
    auto* left = Child<TTwoStatusImage>(c.Left);
    auto* right = Child<TTwoStatusImage>(c.Right);
    QRect place = left->geometry();
    MouseClick(left);
    EXPECT_EQ(Form->FVideoAlign, 0);
    EXPECT_TRUE(left->isHidden());
    EXPECT_FALSE(right->isHidden());
    EXPECT_EQ(right->geometry(), place);
    EXPECT_FALSE(left->ShowBK());
    EXPECT_TRUE(right->ShowBK());
    EXPECT_EQ(Form->FHoverCode, c.RightCode);
    // The mouse stands over the new button: it stays lit until the mouse goes.
    QCursor::setPos(right->mapToGlobal(right->rect().center()));
    Tick();
    EXPECT_TRUE(right->ShowBK());
    MouseClick(right);
    EXPECT_EQ(Form->FVideoAlign, 1);
    EXPECT_FALSE(left->isHidden());
    EXPECT_TRUE(right->isHidden());
    EXPECT_EQ(left->geometry(), place);
    EXPECT_TRUE(left->ShowBK());
    EXPECT_FALSE(right->ShowBK());
    EXPECT_EQ(Form->FHoverCode, c.LeftCode);
    MouseAway();
    Tick();
    EXPECT_FALSE(left->ShowBK());
  }
}

TEST_F(TovikHoverTest, SkinMenuOpensOverTheBottomBarSwitchesTheSkinAndClosesWhenTheMouseLeavesIt) {
  auto* menu = Child("PanelStyleSelect");
  auto* type0 = Child<TTwoStatusImage>("TSImg_Skin_Type0");
  auto* type1 = Child<TTwoStatusImage>("TSImg_Skin_Type1");
  auto* hoar = Child<QLabel>("Label_Style0");
  auto* blue = Child<QLabel>("Label_Style1");
  QWidget* markBlue = Child("Image1");
  QWidget* markHoar = Child("Image2");

  // Made, the control leaves the mark beside "blue "; the menu a person opens marks the skin in use.
  EXPECT_FALSE(markBlue->isHidden());
  MouseClick(type0);
  ASSERT_FALSE(menu->isHidden());
  EXPECT_EQ(menu->geometry(), QRect(615, 679 - 50 + 2, 93, 50));
  EXPECT_EQ(Form->FHoverCode, 6);
  EXPECT_TRUE(markBlue->isHidden());
  EXPECT_FALSE(markHoar->isHidden());
  // Up from the button into the menu, over a check mark, onto a label: the menu stays.
  for (QWidget* w : {menu, markHoar, static_cast<QWidget*>(hoar)}) {
    QCursor::setPos(w->mapToGlobal(QPoint(2, 2)));
    Tick();
    EXPECT_FALSE(menu->isHidden());
  }
  // The skin shown already: nothing changes and the menu stays open.
  MouseClick(hoar);
  EXPECT_EQ(Form->FSkinType, 0);
  EXPECT_FALSE(menu->isHidden());
  EXPECT_TRUE(type0->ShowBK());

  MouseClick(blue);
  EXPECT_EQ(Form->FSkinType, 1);
  EXPECT_FALSE(Child("PanelStyle1")->isHidden());
  EXPECT_TRUE(Child("PanelStyle0")->isHidden());
  EXPECT_TRUE(type1->ShowBK()) << "the hover follows the skin button now shown";
  EXPECT_FALSE(type0->ShowBK());
  EXPECT_EQ(Form->FHoverCode, 11);
  EXPECT_FALSE(markBlue->isHidden());
  EXPECT_TRUE(markHoar->isHidden());
  Tick();
  EXPECT_FALSE(menu->isHidden());

  MouseAway();
  Tick();
  EXPECT_TRUE(menu->isHidden());
  EXPECT_FALSE(type1->ShowBK());
  EXPECT_EQ(Form->FHoverCode, 0);

  // And back to "hoar ", from the blue group's menu.
  MouseClick(type1);
  EXPECT_EQ(menu->x(), 615);
  MouseClick(hoar);
  EXPECT_EQ(Form->FSkinType, 0);
  EXPECT_TRUE(markBlue->isHidden());
  EXPECT_FALSE(markHoar->isHidden());
  EXPECT_EQ(Form->FHoverCode, 6);
}

TEST_F(TovikHoverTest, SkinTypeSetByTheHostLeavesTheLitButtonAndTheMarksAlone) {
  auto* type0 = Child<TTwoStatusImage>("TSImg_Skin_Type0");
  auto* type1 = Child<TTwoStatusImage>("TSImg_Skin_Type1");
  MouseClick(type0);
  MouseClick(Child("Label_Style0"));  // "hoar " marked now
  MouseMove(type0);
  Form->SetSkinType(1);
  EXPECT_EQ(Form->FHoverCode, 6);
  EXPECT_TRUE(type0->ShowBK());
  EXPECT_TRUE(Child("Image1")->isHidden());
  EXPECT_FALSE(Child("Image2")->isHidden());
  // The skin button of the other group is not lit; the check puts the hidden one back.
  EXPECT_FALSE(type1->ShowBK());
  MouseAway();
  Tick();
  EXPECT_FALSE(type0->ShowBK());
  EXPECT_EQ(Form->FHoverCode, 0);
  // Opened again, the menu marks the host's choice.
  MouseClick(type1);
  EXPECT_FALSE(Child("Image1")->isHidden());
  EXPECT_TRUE(Child("Image2")->isHidden());
}

TEST_F(TovikHoverTest, IndexButtonHidesAndShowsTheIndexList) {
  QWidget* index = Child("PanelIndex");
  auto* button = Child<TTwoStatusImage>("TSImg_Sturcture_Show0");
  MouseClick(button);
  EXPECT_TRUE(index->isHidden());
  MouseClick(button);
  EXPECT_FALSE(index->isHidden());
}

}  // namespace
}  // namespace tovik::test
