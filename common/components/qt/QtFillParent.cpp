#include "common/components/qt/QtFillParent.h"

#include <QEvent>

namespace lecture {

TQtFillParent::TQtFillParent(QWidget* Child, QWidget* Parent) : QObject(Child), FChild(Child) {
  if (!Parent) return;
  Child->setParent(Parent);
  Child->setGeometry(Parent->contentsRect());
  // A component placed in its host shows there, as the platform's controls do; a child widget
  // added to a host that is already on screen would otherwise stay hidden.
  Child->show();
  Parent->installEventFilter(this);
}

bool TQtFillParent::eventFilter(QObject* Watched, QEvent* Event) {
  if (Event->type() == QEvent::Resize && FChild && Watched == FChild->parentWidget())
    FChild->setGeometry(FChild->parentWidget()->contentsRect());
  return false;
}

}  // namespace lecture
