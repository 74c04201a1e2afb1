#include "apps/lecture/ViewerWindow.h"

#include <QApplication>
#include <cstdio>

namespace lecture {

TViewerWindow::TViewerWindow(TControlWindow& window, IDispatch* control, bool withBar, std::string program)
    : FActions(TComPtr<IDispatch>(control).As<IViewerControl>(IID_IViewerControl)) {
  if (withBar) {
    FBar = new TTransportBar(FActions, &window);
    window.AddBar(FBar);
  }
  // A refused key or click is said where the person looks: in the bar, or without one on the
  // terminal the program runs in.
  FActions.OnRefused = [this, program = std::move(program)](const std::string& reason) {
    if (FBar)
      FBar->ShowMessage(QString::fromStdString(reason));
    else
      std::fprintf(stderr, "lecture %s: %s\n", program.c_str(), reason.c_str());
  };
  FActions.OnDone = [this] {
    if (FBar) FBar->Refresh();
  };
  FKeys = std::make_unique<TViewerKeys>(FActions, window);
}

TViewerWindow::~TViewerWindow() {
  SetBusy("");
  FKeys.reset();
  delete FBar.data();
}

void TViewerWindow::SetBusy(const std::string& text) {
  if (FBar) FBar->SetBusy(QString::fromStdString(text));
  const bool busy = !text.empty();
  if (busy == FBusy) return;
  FBusy = busy;
  if (busy)
    QApplication::setOverrideCursor(Qt::BusyCursor);
  else
    QApplication::restoreOverrideCursor();
}

}  // namespace lecture
