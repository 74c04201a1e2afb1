// The pictures of the two skins as the form shows them, and the knob windows cut from them.
#include <QPainter>

#include "common/ui/Image.h"
#include "live/control/TovikSkins.h"
#include "tests/live/control/TovikShownForm.h"

namespace tovik::test {
namespace {

using TovikSkinsTest = TovikShownFormTest;

// Averages the RGB of pixels whose alpha is at least 128, so transparent margins do not pull the
// mean. A picture with no such pixels yields an invalid QColor.
QColor Mean(const QPixmap& picture) {
  QImage img = picture.toImage().convertToFormat(QImage::Format_ARGB32);
  double r = 0, g = 0, b = 0, n = 0;
  for (int y = 0; y < img.height(); ++y)
    for (int x = 0; x < img.width(); ++x) {
      QColor c = img.pixelColor(x, y);
      if (c.alpha() < 128) continue;
      r += c.red();
      g += c.green();
      b += c.blue();
      ++n;
    }
  return n ? QColor(int(r / n), int(g / n), int(b / n)) : QColor();
}

// Sums the mean's three channels, giving a value from 0 for black to 765 for white.
int Lightness(const QPixmap& picture) {
  QColor c = Mean(picture);
  return c.red() + c.green() + c.blue();
}

// Each named child's picture must have the listed size. The child is read as a TImage when the
// dynamic_cast succeeds, and otherwise as a TTwoStatusImage.
TEST_F(TovikSkinsTest, PicturesHaveTheirDesignedSizes) {
  struct {
    const char* Name;
    QSize Size;
  } cases[] = {
      {"Img_Top_Left0", {102, 35}},
      {"Img_Top_Right1", {102, 35}},
      {"Img_Title1", {241, 35}},
      {"Img_Top_Fit0", {5, 35}},
      {"Img_Left_Fit1", {8, 5}},
      {"Img_Right_Fit0", {9, 5}},
      {"Img_Bottom_Left1", {64, 34}},
      {"Img_Bottom_Right0", {64, 34}},
      {"TSImg_Skin_Type1", {93, 34}},
      {"TSImg_Video_Full", {18, 16}},
      {"TSImg_Scr_Max", {19, 16}},
      {"TSImg_Video_Close", {18, 16}},
      {"TSImg_Play", {34, 38}},
      {"TSImg_Stop", {30, 38}},
      {"TSImg_Pause", {28, 38}},
      {"TSImg_Sound", {23, 38}},
      {"TSImg_Single_Play", {33, 26}},
      {"TSImg_Single_Stop_bak", {29, 26}},
      {"Img_Voice_Bg", {60, 13}},
      {"Img_Blank", {8, 38}},
      {"Img_Posi_Left", {7, 32}},
      {"Img_Conners_Right", {5, 12}},
      {"Img_Single_Voice_BG", {76, 26}},
      {"Img_Single_Posi_Fit", {5, 20}},
      {"Img_Single_RightUp1", {97, 36}},
      {"Img_Single_RightFit0", {13, 6}},
      {"Img_Single_RightDown1", {13, 8}},
      {"Img_Posi_Button", {17, 32}},
      {"Img_Voice_Button", {12, 12}},
      {"Img_Single_Voice_Button", {10, 26}},
      {"Image1", {16, 16}},
      {"Image2", {16, 16}},
  };
  for (const auto& c : cases) {
    QWidget* w = Child(c.Name);
    QPixmap picture = dynamic_cast<TImage*>(w) ? static_cast<TImage*>(w)->Picture()
                                               : static_cast<TTwoStatusImage*>(w)->Picture();
    EXPECT_EQ(picture.size(), c.Size) << c.Name;
  }
}

// Every one of the form's 29 image buttons needs a second picture of the same size. Its mean
// lightness must be lower by more than 30.
TEST_F(TovikSkinsTest, EveryButtonHasADarkerSecondPictureOfTheSameSize) {
  std::vector<TTwoStatusImage*> buttons;
  for (QWidget* w : Form->findChildren<QWidget*>())
    if (auto* b = dynamic_cast<TTwoStatusImage*>(w)) buttons.push_back(b);
  ASSERT_EQ(buttons.size(), 29u);  // every image button of the form
  for (TTwoStatusImage* b : buttons) {
    SCOPED_TRACE(b->objectName().toStdString());
    ASSERT_FALSE(b->Picture().isNull());
    EXPECT_EQ(b->BKPicture().size(), b->Picture().size());
    EXPECT_LT(Lightness(b->BKPicture()) + 30, Lightness(b->Picture()));
  }
}

// The Tag of each framed picture chooses its skin. Tag 0 must be near white and grey: every
// channel at least 190 and the spread at most 12. Any other tag must be blue, exceeding red by
// more than 60 and green by more than 30. Buttons count only inside the PanelStyle panels. At
// least 40 pictures must be checked, so an empty search cannot pass.
TEST_F(TovikSkinsTest, SkinZeroIsGreyWhiteAndSkinOneBlue) {
  int frames = 0;
  for (const char* panel :
       {"PanelTop", "PanelBottom", "PanelLeft", "PanelRight", "PanelSingleTop", "PanelSingleLeft",
        "PanelSingleRight", "PanelSingleBottom", "PanelStyle0", "PanelStyle1"}) {
    for (QObject* o : Child(panel)->children()) {
      QPixmap picture;
      if (auto* i = dynamic_cast<TImage*>(o)) picture = i->Picture();
      if (auto* b = dynamic_cast<TTwoStatusImage*>(o); b && std::string_view(panel).starts_with("PanelStyle"))
        picture = b->Picture();  // the bottom-bar buttons belong to their skin
      if (picture.isNull()) continue;
      ++frames;
      QColor c = Mean(picture);
      SCOPED_TRACE(o->objectName().toStdString());
      if (lecture::Tag(static_cast<QWidget*>(o)) == 0) {
        EXPECT_GE(std::min({c.red(), c.green(), c.blue()}), 190);
        EXPECT_LE(std::max({c.red(), c.green(), c.blue()}) - std::min({c.red(), c.green(), c.blue()}), 12);
      } else {
        EXPECT_GT(c.blue(), c.red() + 60);
        EXPECT_GT(c.blue(), c.green() + 30);
      }
    }
  }
  EXPECT_GE(frames, 40);
}

// Each knob's mask must have the listed bounds. The round knobs leave out the top-left corner of
// their bounds, while the single-window volume knob keeps it. The single-window position knob has
// no mask at all.
TEST_F(TovikSkinsTest, KnobWindowsAreCutFromTheirPictures) {
  struct {
    const char* Panel;
    QRect Bounds;
    bool Round;
  } cases[] = {
      {"Panel_Posi_Button", {0, 7, 17, 18}, true},            // the disc, rows 7 to 24
      {"Panel_Voice_Button", {1, 1, 10, 10}, true},           // the ring, rows 1 to 10
      {"Panel_Single_Voice_Button", {0, 13, 10, 10}, false},  // the body, rows 13 to 22
  };
  for (const auto& c : cases) {
    QRegion mask = Child(c.Panel)->mask();
    EXPECT_EQ(mask.boundingRect(), c.Bounds) << c.Panel;
    // A round knob leaves the white corners of its picture out.
    EXPECT_EQ(mask.contains(c.Bounds.topLeft()), !c.Round) << c.Panel;
  }
  EXPECT_TRUE(Child("Panel_Single_Posi_Button")->mask().isEmpty());
}

// ShapeKnobs gives each column one run from its topmost to its lowest dark pixel. For example,
// column 3 with marks at rows 0 and 5 becomes a 1×6 run from row 0. In the single knob, outer
// columns 0 and 9 lose their top row, so marks 12–20 give rows 13–20 and marks 15–18 give rows
// 16–18. Middle column 5 keeps rows 12–20.
TEST_F(TovikSkinsTest, KnobColumnsSpanFromTheirTopmostToTheirLowestMark) {
  // Marks at row 0 count; white between marks stays inside; the single-window volume knob drops
  // the top row of its outer columns.
  auto picture = [](QSize size, std::vector<QPoint> marks) {
    QImage img(size, QImage::Format_RGB32);
    img.fill(Qt::white);
    for (QPoint p : marks) img.setPixelColor(p, Qt::black);
    return QPixmap::fromImage(img);
  };
  Child<TImage>("Img_Voice_Button")->SetPicture(picture({12, 12}, {{3, 0}, {3, 5}, {7, 11}}));
  Child<TImage>("Img_Single_Voice_Button")
      ->SetPicture(picture({10, 26}, {{0, 12}, {0, 20}, {5, 12}, {5, 20}, {9, 15}, {9, 18}}));
  Form->ShapeKnobs();
  QRegion volume = Child("Panel_Voice_Button")->mask();
  EXPECT_EQ(volume, QRegion(3, 0, 1, 6) + QRegion(7, 11, 1, 1));
  QRegion single = Child("Panel_Single_Voice_Button")->mask();
  EXPECT_EQ(single, QRegion(0, 13, 1, 8) + QRegion(5, 12, 1, 9) + QRegion(9, 16, 1, 3));
}

// SkinPicture returns a tile of the requested size for a name it does not know, and a null pixmap
// when the width is 0.
TEST(TovikSkinPictures, UnknownNamesGetAPlainTileAndEmptySizesNothing) {
  EXPECT_EQ(SkinPicture("Img_Nothing0", {4, 4}, 0).size(), QSize(4, 4));
  EXPECT_TRUE(SkinPicture("Img_Top_Fit0", {0, 35}, 0).isNull());
}

}  // namespace
}  // namespace tovik::test
