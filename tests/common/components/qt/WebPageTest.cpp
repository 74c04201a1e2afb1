// The web page component on Qt WebEngine, showing the generated pages on the display.
#include <gtest/gtest.h>

#include <QWidget>

#include "common/components/qt/QtWebPage.h"
#include "tests/support/QtTestApp.h"

namespace lecture {
namespace {

// The host widget is sized and shown before the page is used. The DocumentComplete handler records
// each completed URL and whether the page still reported busy at that moment.
class WebPage : public ::testing::Test {
 protected:
  void SetUp() override {
    FHost.resize(400, 300);
    FHost.show();
    FPage.Events().DocumentComplete = [this](const std::string& Url) {
      FCompleted.push_back(Url);
      FBusyAtComplete = FPage.GetBusy();
    };
  }
  // Navigates and waits for the page to load.
  void Load(const std::string& Name) {
    // Counts completions before navigating, so Load waits for a new one even when the same page is
    // loaded again.
    const size_t before = FCompleted.size();
    FPage.Navigate(TestMediaPath(Name));
    ASSERT_TRUE(WaitFor([&] { return FCompleted.size() > before; })) << Name;
  }

  QWidget FHost;
  TQtWebPage FPage{&FHost};
  std::vector<std::string> FCompleted;
  // Starts true, so a test that checks it without any completion fails.
  bool FBusyAtComplete = true;
};

TEST_F(WebPage, IsBusyFromNavigateUntilDocumentComplete) {
  EXPECT_FALSE(FPage.GetBusy());
  FPage.Navigate(TestMediaPath("page.html"));
  // Navigate returns with the page busy and nothing completed yet. Completion only comes later,
  // from the event loop.
  EXPECT_TRUE(FPage.GetBusy());
  EXPECT_TRUE(FCompleted.empty()) << "the page completes later, from the event loop";
  ASSERT_TRUE(WaitFor([&] { return !FCompleted.empty(); }));
  EXPECT_EQ(FCompleted.back(), "file://" + TestMediaPath("page.html"));
  EXPECT_FALSE(FBusyAtComplete);
  EXPECT_EQ(FPage.GetLocationURL(), FCompleted.back());
  EXPECT_EQ(FPage.Evaluate("document.title").toString(), "page");

  FPage.Navigate("about:blank");
  EXPECT_TRUE(FPage.GetBusy());
  // The second navigation must bring the second completion.
  ASSERT_TRUE(WaitFor([&] { return FCompleted.size() == 2; }));
  EXPECT_EQ(FCompleted.back(), "about:blank");
}

TEST_F(WebPage, OpensALocalPageAtThePlaceAfterItsHash) {
  Load("page.html#second");
  EXPECT_EQ(FCompleted.back(), "file://" + TestMediaPath("page.html") + "#second");
  EXPECT_EQ(FPage.Evaluate("document.title").toString(), "page");
  EXPECT_EQ(FPage.Evaluate("location.hash").toString(), "#second");
}

TEST_F(WebPage, RefusesAnEmptyAddress) {
  // Both an empty address and one of only spaces throw, and neither leaves the page busy.
  EXPECT_THROW(FPage.Navigate(""), EComponentError);
  EXPECT_THROW(FPage.Navigate("   "), EComponentError);
  EXPECT_FALSE(FPage.GetBusy());
}

TEST_F(WebPage, SetsTheBodyBorder) {
  Load("page.html");
  EXPECT_EQ(FPage.Evaluate("document.body.style.borderStyle").toString(), "solid");
  FPage.SetBodyBorder("none");
  EXPECT_EQ(FPage.Evaluate("document.body.style.borderStyle").toString(), "none");
  // Quotes in the style cannot break out of the assignment.
  FPage.SetBodyBorder("1px solid red'; document.title = 'x");
  // The style tried to close its string and set the title. The title staying "page" shows the
  // whole text was taken as the border value.
  EXPECT_EQ(FPage.Evaluate("document.title").toString(), "page");
}

TEST_F(WebPage, ClicksTheBodyOfTheFirstFrameOfASlidePage) {
  Load("slide.html");
  FPage.ClickFirstFrameBody();
  FPage.ClickFirstFrameBody();
  // Two clicks must add two to the counter kept by the first frame.
  EXPECT_EQ(FPage.Evaluate("window.frames[0].clicks").toInt(), 2);
  // A new load of the slide starts its animation again.
  Load("slide.html");
  // With || 0, a counter not yet set in the reloaded frame reads as 0.
  EXPECT_EQ(FPage.Evaluate("window.frames[0].clicks || 0").toInt(), 0);
}

TEST_F(WebPage, ReportsAClickThatFindsNoFrame) {
  Load("page.html");
  try {
    FPage.ClickFirstFrameBody();
    // If no exception comes, this fails the test.
    FAIL() << "a page without frames was clicked";
  } catch (const EComponentError& e) {
    EXPECT_NE(std::string(e.what()).find("no frame"), std::string::npos) << e.what();
  }
}

}  // namespace
}  // namespace lecture
