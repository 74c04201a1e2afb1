#include <gtest/gtest.h>

#include <QApplication>
#include <memory>
#include <vector>

#include "common/ui/AlignPanel.h"

using lecture::TAlign;

namespace {

QApplication& App() {
  static int argc = 1;
  static char name[] = "test_common_ui";
  static char* argv[] = {name, nullptr};
  static QApplication app(argc, argv);
  return app;
}

struct RChild {
  TAlign Align;
  int Width, Height;
  bool Hidden = false;
  int X = 7, Y = 9;  // where the child stands before it is aligned
};

struct RCase {
  const char* Name;
  std::vector<RChild> Children;
  std::vector<QRect> Expected;  // per child, in child order; hidden children keep their own
};

// A 200 x 100 parent whose children are created, sized and aligned in the order given.
class AlignPanelTable : public ::testing::TestWithParam<RCase> {};

TEST_P(AlignPanelTable, PlacesChildrenInChildOrderPerSide) {
  App();
  const RCase& c = GetParam();
  QWidget parent;
  parent.resize(200, 100);
  std::vector<QWidget*> kids;
  for (const RChild& k : c.Children) {
    auto* w = new QWidget(&parent);
    w->setGeometry(k.X, k.Y, k.Width, k.Height);
    if (k.Hidden) w->hide();
    lecture::SetAlign(w, k.Align, false);
    kids.push_back(w);
  }
  lecture::Realign(&parent);
  for (size_t i = 0; i < kids.size(); ++i)
    EXPECT_EQ(kids[i]->geometry(), c.Expected[i]) << c.Name << " child " << i;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, AlignPanelTable,
    ::testing::Values(
        // Bottom is placed after top whatever the child order; client takes the rest.
        RCase{"frame",
              {{TAlign::alBottom, 5, 20},
               {TAlign::alTop, 5, 30},
               {TAlign::alClient, 1, 1},
               {TAlign::alLeft, 10, 5},
               {TAlign::alRight, 15, 5}},
              {QRect(0, 80, 200, 20), QRect(0, 0, 200, 30), QRect(10, 30, 175, 50), QRect(0, 30, 10, 50),
               QRect(185, 30, 15, 50)}},
        // Two of a side stack from the edge inwards: the one reaching further out goes first.
        RCase{"stacked rights",
              {{TAlign::alRight, 64, 5}, {TAlign::alRight, 93, 5}, {TAlign::alLeft, 20, 5}},
              {QRect(43, 0, 64, 100), QRect(107, 0, 93, 100), QRect(0, 0, 20, 100)}},
        // At the same place, child order decides.
        RCase{"stacked lefts",
              {{TAlign::alLeft, 64, 5, false, 0, 0}, {TAlign::alLeft, 93, 5, false, 0, 0}},
              {QRect(0, 0, 64, 100), QRect(64, 0, 93, 100)}},
        // A splitter standing left of a right column stays between it and the client.
        RCase{"splitter beside column",
              {{TAlign::alRight, 2, 5, false, 150, 0},
               {TAlign::alClient, 1, 1},
               {TAlign::alRight, 45, 5, false, 155, 0}},
              {QRect(153, 0, 2, 100), QRect(0, 0, 153, 100), QRect(155, 0, 45, 100)}},
        RCase{"splitter below top panel",
              {{TAlign::alTop, 5, 2, false, 0, 60},
               {TAlign::alClient, 1, 1},
               {TAlign::alTop, 5, 60, false, 0, 0}},
              {QRect(0, 60, 200, 2), QRect(0, 62, 200, 38), QRect(0, 0, 200, 60)}},
        // Hidden children take no space and keep their geometry.
        RCase{"hidden",
              {{TAlign::alTop, 5, 30, true}, {TAlign::alTop, 5, 10}, {TAlign::alClient, 1, 1}},
              {QRect(7, 9, 5, 30), QRect(0, 0, 200, 10), QRect(0, 10, 200, 90)}},
        // Unaligned children are left alone; a client child in too little space gets none.
        RCase{"none and overflow",
              {{TAlign::alNone, 12, 12},
               {TAlign::alTop, 5, 70},
               {TAlign::alBottom, 5, 50},
               {TAlign::alClient, 1, 1}},
              {QRect(7, 9, 12, 12), QRect(0, 0, 200, 70), QRect(0, 50, 200, 50), QRect(0, 70, 200, 0)}}),
    [](const auto& info) {
      std::string n = info.param.Name;
      for (char& ch : n)
        if (!isalnum(static_cast<unsigned char>(ch))) ch = '_';
      return n;
    });

TEST(AlignPanel, BuildsHiddenThenFollowsResizeShowHideAndNestedPanels) {
  App();
  QWidget form;  // not shown yet: building the tree lays it out all the same
  form.resize(300, 200);
  auto* top = new lecture::TPanel(&form, "top");
  top->resize(10, 35);
  lecture::SetAlign(top, TAlign::alTop);
  auto* desk = new lecture::TPanel(&form, "desk");
  lecture::SetAlign(desk, TAlign::alClient);
  auto* column = new QWidget(desk);
  column->resize(80, 1);
  lecture::SetAlign(column, TAlign::alRight);
  auto* screen = new QWidget(desk);
  lecture::SetAlign(screen, TAlign::alClient);

  int deskPasses = 0;
  lecture::SetConstrainedResize(desk, [&] { ++deskPasses; });
  deskPasses = 0;

  EXPECT_EQ(desk->geometry(), QRect(0, 35, 300, 165));
  EXPECT_EQ(screen->geometry(), QRect(0, 0, 220, 165));

  form.show();
  form.resize(400, 300);
  EXPECT_EQ(desk->geometry(), QRect(0, 35, 400, 265));
  EXPECT_EQ(column->geometry(), QRect(320, 0, 80, 265));
  EXPECT_EQ(screen->geometry(), QRect(0, 0, 320, 265));
  EXPECT_GE(deskPasses, 1);

  // Hiding the column gives its space to the client; showing it takes it back.
  column->hide();
  EXPECT_EQ(screen->geometry(), QRect(0, 0, 400, 265));
  column->show();
  EXPECT_EQ(screen->geometry(), QRect(0, 0, 320, 265));

  // A splitter-like width change of an aligned child is laid out at once.
  column->resize(120, column->height());
  EXPECT_EQ(column->geometry(), QRect(280, 0, 120, 265));
  EXPECT_EQ(screen->geometry(), QRect(0, 0, 280, 265));
  top->resize(top->width(), 50);
  EXPECT_EQ(desk->geometry(), QRect(0, 50, 400, 250));
  EXPECT_EQ(screen->height(), 250);
}

TEST(AlignPanel, PanelColourAndParentColour) {
  App();
  QWidget parent;
  lecture::TPanel panel(&parent, "p");
  panel.SetColor(QColor(110, 160, 227));
  EXPECT_EQ(panel.Color(), QColor(110, 160, 227));
  EXPECT_EQ(panel.objectName(), "p");
  panel.SetParentColor();
  EXPECT_EQ(panel.Color(), parent.palette().color(QPalette::Window));
}

}  // namespace

namespace {

TEST(AlignPanel, ChildrenAlignedOneAtATimeKeepChildOrder) {
  App();
  QWidget parent;
  parent.resize(300, 100);
  std::vector<QWidget*> lefts, rights;
  for (int i = 0; i < 3; ++i) {
    auto* l = new QWidget(&parent);
    l->resize(10 * (i + 1), 5);
    lecture::SetAlign(l, TAlign::alLeft);
    lefts.push_back(l);
    auto* r = new QWidget(&parent);
    r->resize(20, 5);
    lecture::SetAlign(r, TAlign::alRight);
    rights.push_back(r);
  }
  EXPECT_EQ(lefts[0]->x(), 0);
  EXPECT_EQ(lefts[1]->x(), 10);
  EXPECT_EQ(lefts[2]->x(), 30);
  EXPECT_EQ(rights[0]->x(), 280);
  EXPECT_EQ(rights[1]->x(), 260);
  EXPECT_EQ(rights[2]->x(), 240);
}

}  // namespace
