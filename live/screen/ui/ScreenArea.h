#pragma once
// The screen area of the broadcast viewer: the teacher's screen pictures on a double-buffered
// surface inside a scroll box, and pages in the web page view laid over it. Only the UI thread
// draws; everyone else posts WM_SHOWRESOURCE to ScreenWindow, which is this area.
#include <QWidget>
#include <functional>
#include <memory>

#include "common/components/WebPage.h"
#include "live/screen/ui/DBufPaintBox.h"
#include "live/screen/ui/ScrollBox.h"

namespace tovik {

class TScreenArea : public QWidget {
  Q_OBJECT

 public:
  explicit TScreenArea(QWidget* parent = nullptr);

  // The ScrStretch property: stretch pictures over the surface instead of showing them at their
  // own size (shrunk to fit, with their aspect kept, when they are larger than the area).
  bool FScrStretch = false;

  TScrollBox* ScrollBoxScreen;
  TDBufPaintBox* DBufPaintBoxScreen;
  QWidget* PanelWebBrowser;
  // The web page view inside PanelWebBrowser (made for it as its host window); none until given.
  std::unique_ptr<lecture::IWebPage> WebBrowser;

  // Given the newest picture, the one to draw instead (a look back at the screen); none draws the
  // newest.
  std::function<QImage(const QImage& newest)> ChoosePicture;

  // Shows the current resource: the picture for type "SCR", otherwise the page.
  void ShowResource();
  void DBufPaintBoxScreenResize();

 protected:
  bool event(QEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void ShowPage(const std::string& type);
  void ShowPicture();
  bool TooLarge(QSize picture) const;
  bool ShowingPictureInSession() const;

  QSize FShownSize;      // of the picture shown last
  bool FFitted = false;  // it was larger than the area, and is shown shrunk to fit
};

}  // namespace tovik
