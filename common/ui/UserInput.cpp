/*
 * Synthesizes mouse input for widgets. Send moves the real cursor to the point and delivers a
 * QMouseEvent synchronously. The move, click and drag helpers build their sequences from it, each
 * beginning with a move over the target before any press.
 */
#include "common/ui/UserInput.h"

#include <QApplication>
#include <QCursor>
#include <QMouseEvent>
#include <QWidget>
#include <algorithm>
#include <cstdlib>

namespace lecture {

namespace {

void Send(QWidget* target, QEvent::Type type, QPoint at, Qt::MouseButton button, Qt::MouseButtons held) {
  const QPoint global = target->mapToGlobal(at);
  // The cursor is moved too, so code that reads QCursor::pos sees the same point as the event.
  QCursor::setPos(global);
  QMouseEvent e(type, QPointF(at), QPointF(global), button, held, Qt::NoModifier);
  QApplication::sendEvent(target, &e);
}

}  // namespace

void MouseMove(QWidget* target, std::optional<QPoint> at) {
  Send(target, QEvent::MouseMove, at.value_or(target->rect().center()), Qt::NoButton, Qt::NoButton);
}

void MouseClick(QWidget* target, std::optional<QPoint> at) {
  const QPoint p = at.value_or(target->rect().center());
  MouseMove(target, p);
  Send(target, QEvent::MouseButtonPress, p, Qt::LeftButton, Qt::LeftButton);
  Send(target, QEvent::MouseButtonRelease, p, Qt::LeftButton, Qt::NoButton);
}

void MouseDrag(QWidget* target, QPoint delta) {
  // Positions relative to where the drag began: the target may move under the pointer.
  const QPoint from = target->rect().center();
  const QPoint start = target->mapToGlobal(from);
  MouseMove(target, from);
  Send(target, QEvent::MouseButtonPress, from, Qt::LeftButton, Qt::LeftButton);
  // One step per 10 pixels along the larger axis, at least one. Example: delta (35, -120) gives 12
  // steps; delta (0, 0) gives 1.
  const int steps = std::max(1, std::max(std::abs(delta.x()), std::abs(delta.y())) / 10);
  for (int i = 1; i <= steps; ++i) {
    // Each point is mapped back into the target's current coordinates, so a target that moved
    // still gets the pointer's true place. The left button is in the held mask while the event's
    // own button is none.
    Send(target, QEvent::MouseMove, target->mapFromGlobal(start + delta * i / steps), Qt::NoButton,
         Qt::LeftButton);
    // Lets the target's reactions, such as a relayout, take effect before the next point is
    // mapped.
    QCoreApplication::processEvents();
  }
  Send(target, QEvent::MouseButtonRelease, target->mapFromGlobal(start + delta), Qt::LeftButton,
       Qt::NoButton);
}

}  // namespace lecture
