#include "recorded/control/uFormFloating.h"

#include <QCloseEvent>

namespace kalvora {

using lecture::TAlign;

TFormFloating::TFormFloating(Qt::WindowFlags flags) : QWidget(nullptr, Qt::Tool | flags) {
  FHost = this;
  // It belongs to the control's window: it neither keeps a program running nor ends it.
  setAttribute(Qt::WA_QuitOnClose, false);
}

void TFormFloating::AttachPanel(QWidget* panel) {
  FPanel = panel;
  FHomeParent = panel ? panel->parentWidget() : nullptr;
  FHomeAlign = panel ? lecture::GetAlign(panel) : TAlign::alNone;
}

bool TFormFloating::Floating() const {
  return FPanel && FHost && FPanel->parentWidget() == FHost;
}

void TFormFloating::FloatPanel() {
  if (!FPanel || !FHost) return;
  lecture::SetAlign(FPanel, TAlign::alNone);
  FPanel->setParent(FHost);
  FPanel->setGeometry(0, 0, FHost->width(), FHost->height());
  FPanel->show();
}

void TFormFloating::RestorePanel() {
  if (!isVisible()) return;
  if (FPanel && FHomeParent) {
    FPanel->setParent(FHomeParent);
    lecture::SetAlign(FPanel, FHomeAlign);
    FPanel->show();
  }
  hide();
}

void TFormFloating::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  // The window may reach its size only after the panel came in (a full screen is granted later).
  if (Floating() && FHost == this) FPanel->setGeometry(rect());
}

}  // namespace kalvora

namespace kalvora {

void TFormFloating::closeEvent(QCloseEvent* event) {
  // The panel comes home first; the window then closes (a refused close would also stop the
  // program from ending while the window shows).
  if (OnClose)
    OnClose();
  else
    RestorePanel();
  event->accept();
}

}  // namespace kalvora
