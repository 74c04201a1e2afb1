// What a screen reader finds on the player's form: every button, list and tab has a name that
// says what it does, in the language of the translation in use.
#include <gtest/gtest.h>

#include <QPushButton>
#include <QTabWidget>

#include "tests/recorded/control/KalvoraControlFixture.h"
#include "tests/support/AccessibleControls.h"

namespace kalvora::test {
namespace {

using lecture::test::AccessibleControls;
using lecture::test::HasChinese;
using lecture::test::NameOf;

TEST_F(KalvoraPlayerControlTest, EveryControlHasANameAsWritten) {
  const auto controls = AccessibleControls(FForm);
  // The seven tabs, the caption bars' seven buttons, five tab buttons, two lists and two radios.
  EXPECT_GE(controls.size(), 20u);
  for (const auto& c : controls) EXPECT_FALSE(c.Name.trimmed().isEmpty()) << c.Where;
  EXPECT_EQ(NameOf(FForm->findChild<QPushButton*>("suiButMaxVideo")), QString::fromUtf8("视频最大化"));
  EXPECT_EQ(NameOf(FForm->findChild<QWidget*>("ListViewUserMark")), QString::fromUtf8("书签"));
}

TEST_F(KalvoraPlayerControlTest, UnderTheEnglishTranslationEveryCaptionAndNameIsEnglish) {
  FControl.Reset();
  lecture::test::TBuildTranslation english("en");
  ASSERT_TRUE(english.Loaded) << "build the lecture_lrelease target";
  FControl = CreateObject("KalvoraPlayer.KalvoraPlayerForm");
  void* widget = nullptr;
  ASSERT_EQ(FControl.As<IWidgetControl>(IID_IWidgetControl)->GetWidget(&widget), S_OK);
  auto* form = static_cast<QWidget*>(widget);
  for (const auto& c : AccessibleControls(form)) {
    EXPECT_FALSE(c.Name.trimmed().isEmpty()) << c.Where;
    EXPECT_FALSE(HasChinese(c.Name)) << c.Where << ": " << c.Name.toStdString();
  }
  auto* pages = form->findChild<QTabWidget*>("suiPageControlInfo");
  EXPECT_EQ(pages->tabText(pages->indexOf(form->findChild<QWidget*>("suiTabSheetUserMark"))).toStdString(),
            "Bookmarks");
  // A mnemonic where the English caption has one; the name a screen reader says has no marker.
  EXPECT_EQ(form->findChild<QPushButton*>("suiButtonAddUserMark")->text().toStdString(), "&Add");
  EXPECT_EQ(NameOf(form->findChild<QPushButton*>("suiButtonAddUserMark")).toStdString(), "Add");
  FControl.Reset();
}

}  // namespace
}  // namespace kalvora::test
