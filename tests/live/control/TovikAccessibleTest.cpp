// What a screen reader finds on the viewer's form: every button, list and slider has a name that
// says what it does, in the language of the translation in use.
#include <gtest/gtest.h>

#include "tests/live/control/TovikFormFixture.h"
#include "tests/support/AccessibleControls.h"

namespace tovik::test {
namespace {

using lecture::test::AccessibleControls;
using lecture::test::HasChinese;
using lecture::test::NameOf;

TEST_F(TovikFormTest, EveryControlHasANameAsWritten) {
  const auto controls = AccessibleControls(Form.get());
  // The picture buttons of both transport strips, the bottom bar and the title bar, the four
  // knobs and the index list at least.
  EXPECT_GE(controls.size(), 30u);
  for (const auto& c : controls) EXPECT_FALSE(c.Name.trimmed().isEmpty()) << c.Where;
  EXPECT_EQ(QAccessible::queryAccessibleInterface(Form->TSImg_Play)->role(), QAccessible::Button);
  EXPECT_EQ(QAccessible::queryAccessibleInterface(Form->Img_Voice_Button)->role(), QAccessible::Slider);
  EXPECT_EQ(NameOf(Form->TSImg_Scr_Max), QString::fromUtf8("电子文档最大化"));
  EXPECT_EQ(NameOf(Form->TSImg_Single_Pause), NameOf(Form->TSImg_Pause));
}

TEST_F(TovikFormTest, UnderTheEnglishTranslationEveryNameIsEnglish) {
  Form.reset();
  lecture::test::TBuildTranslation english("en");
  ASSERT_TRUE(english.Loaded) << "build the lecture_lrelease target";
  Form = std::make_unique<TTovik>(Clock);
  for (const auto& c : AccessibleControls(Form.get())) {
    EXPECT_FALSE(c.Name.trimmed().isEmpty()) << c.Where;
    EXPECT_FALSE(HasChinese(c.Name)) << c.Where << ": " << c.Name.toStdString();
  }
  EXPECT_EQ(NameOf(Form->TSImg_Play).toStdString(), "Play");
  EXPECT_EQ(NameOf(Form->TSImg_Video_Close).toStdString(), "Close the video");
  EXPECT_EQ(Form->TSImg_Video_Close->toolTip().toStdString(), "Close the video");
}

TEST_F(TovikFormTest, APictureButtonIsPressedByItsAccessibleActionAndByTheKeyboard) {
  int clicks = 0;
  Form->TSImg_Sturcture_Show0->OnClick = [&] { ++clicks; };
  Form->show();
  QAccessibleInterface* button = QAccessible::queryAccessibleInterface(Form->TSImg_Sturcture_Show0);
  ASSERT_TRUE(button->actionInterface());
  button->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
  EXPECT_EQ(clicks, 1);
  EXPECT_EQ(Form->TSImg_Sturcture_Show0->focusPolicy(), Qt::TabFocus);
  QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
  QCoreApplication::sendEvent(Form->TSImg_Sturcture_Show0, &enter);
  EXPECT_EQ(clicks, 2);
}

}  // namespace
}  // namespace tovik::test
