#pragma once
#include <QPointer>
#include <QVariant>
#include <QWebEngineView>

#include "common/components/WebPage.h"

class QWebEngineProfile;

namespace lecture {

class TQtPageConfinement;

// The web page component over Qt WebEngine.
class TQtWebPage : public IWebPage {
 public:
  explicit TQtWebPage(QWidget* Parent);
  ~TQtWebPage() override;

  REvents& Events() override { return FEvents; }
  void Navigate(const std::string& Url) override;
  std::string GetLocationURL() const override;
  bool GetBusy() const override { return FBusy; }
  void SetBodyBorder(const std::string& Style) override;
  void ClickFirstFrameBody() override;
  void SetVisible(bool Value) override;
  void SetAllowedRoot(const std::string& Folder) override;

  // Runs Script in the page and waits, running the event loop, for its value; an invalid QVariant
  // when no answer came within TimeoutMs.
  QVariant Evaluate(const QString& Script, int TimeoutMs = 10000);
  QWebEngineView* View() { return FView; }

 private:
  // The view lives in a host that may be freed before us; then every member does nothing or fails.
  QPointer<QWebEngineView> FView;
  REvents FEvents;
  bool FBusy = false;
  // The view's own off-the-record profile, so that no other view's pages share its confinement,
  // cache or storage; it is freed after the view's page.
  QPointer<QWebEngineProfile> FProfile;
  TQtPageConfinement* FConfinement = nullptr;  // owned by the profile
};

}  // namespace lecture
