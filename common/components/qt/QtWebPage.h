#pragma once
#include <QPointer>
#include <QVariant>
#include <QWebEngineView>

#include "common/components/WebPage.h"

namespace lecture {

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

  // Runs Script in the page and waits, running the event loop, for its value; an invalid QVariant
  // when no answer came within TimeoutMs.
  QVariant Evaluate(const QString& Script, int TimeoutMs = 10000);
  QWebEngineView* View() { return FView; }

 private:
  QPointer<QWebEngineView> FView;
  REvents FEvents;
  bool FBusy = false;
};

}  // namespace lecture
