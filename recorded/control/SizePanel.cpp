#include "recorded/control/SizePanel.h"

namespace kalvora {

TSizePanel::TSizePanel(QWidget* parent, const QString& name) : lecture::TPanel(parent, name) {}

void TSizePanel::resizeEvent(QResizeEvent* event) {
  lecture::TPanel::resizeEvent(event);
  if (OnResize) OnResize();
}

}  // namespace kalvora
