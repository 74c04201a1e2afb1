/*
 * Moves a widget by dragging handles. The helper is owned by the target and filters the handles'
 * mouse events. A left press records the global cursor position and the target's position. Each
 * move with the left button held moves the target by the cursor's travel since the press, kept
 * inside the parent by Place. A left release ends the drag.
 */
#include "common/ui/DragMove.h"

#include <QMouseEvent>
#include <algorithm>

namespace lecture {

TDragMove::TDragMove(QWidget* target) : QObject(target), FTarget(target) {}

void TDragMove::AddHandle(QWidget* handle) {
  handle->installEventFilter(this);
}

QPoint TDragMove::Place(QPoint grabbedAt, QPoint delta) const {
  QPoint p = grabbedAt + delta;
  QWidget* parent = FTarget->parentWidget();
  if (!parent) return p;
  // Where the target is larger than its parent, the parent's left or top edge wins.
  p.setX(std::max(0, std::min(p.x(), parent->width() - FTarget->width())));
  p.setY(std::max(0, std::min(p.y(), parent->height() - FTarget->height())));
  return p;
}

bool TDragMove::eventFilter(QObject*, QEvent* event) {
  switch (event->type()) {
    case QEvent::MouseButtonPress: {
      auto* e = static_cast<QMouseEvent*>(event);
      if (e->button() == Qt::LeftButton) {
        FDragging = true;
        // Global coordinates are used because the handle moves with the target, which would shift
        // its local coordinates during the drag.
        FPressGlobal = e->globalPosition().toPoint();
        FPressPos = FTarget->pos();
      }
      break;
    }
    case QEvent::MouseMove: {
      auto* e = static_cast<QMouseEvent*>(event);
      if (FDragging && (e->buttons() & Qt::LeftButton))
        FTarget->move(Place(FPressPos, e->globalPosition().toPoint() - FPressGlobal));
      break;
    }
    case QEvent::MouseButtonRelease:
      if (static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) FDragging = false;
      break;
    default:
      break;
  }
  // The handles still receive every event.
  return false;
}

}  // namespace lecture
