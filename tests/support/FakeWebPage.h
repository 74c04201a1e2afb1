#pragma once
// Fake of the web page: calls are logged, Navigate makes it busy until the test raises
// DocumentComplete, and clicks are counted per page (a navigation starts a new count).
#include "common/components/WebPage.h"
#include "tests/support/FakeComponent.h"

namespace lecture {

class TFakeWebPage : public IWebPage, public TFakeComponent {
 public:
  std::string Location;
  bool Busy = false;
  std::string BodyBorder;
  std::string AllowedRoot;
  // Clicks on the first frame's body since the last navigation.
  int Clicks = 0;
  // When not empty, ClickFirstFrameBody throws EComponentError with it (Error covers Navigate).
  std::string ClickError;
  // Runs at the end of every navigation: a test may finish the load at once, or post its end.
  std::function<void()> OnNavigate;

  // The page at Location has loaded.
  void RaiseDocumentComplete() {
    Busy = false;
    if (auto handler = FEvents.DocumentComplete) handler(Location);
  }

  REvents& Events() override { return FEvents; }
  void Navigate(const std::string& Url) override {
    Refusable("Navigate=" + Url);
    Location = Url;
    Busy = true;
    Clicks = 0;
    if (auto after = OnNavigate) after();
  }
  std::string GetLocationURL() const override { return Location; }
  bool GetBusy() const override { return Busy; }
  void SetBodyBorder(const std::string& Style) override { Log("BodyBorder", BodyBorder = Style); }
  void ClickFirstFrameBody() override {
    Log("ClickFirstFrameBody");
    if (!ClickError.empty()) throw EComponentError(ClickError);
    ++Clicks;
  }
  void SetVisible(bool Value) override { Log("Visible", Visible = Value); }
  // Kept, not logged: the confinement is no step of what a view shows.
  void SetAllowedRoot(const std::string& Folder) override { AllowedRoot = Folder; }

 private:
  REvents FEvents;
};

}  // namespace lecture
