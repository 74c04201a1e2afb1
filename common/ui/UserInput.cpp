#include "common/ui/UserInput.h"

#include <QApplication>
#include <QCursor>
#include <QMouseEvent>
#include <QWidget>
#include <algorithm>
#include <cstdlib>

namespace lecture {

namespace {

QWidget* Under(QWidget* window, QPoint at) {
  QWidget* w = window->childAt(at);
  return w ? w : window;
}

void Send(QWidget* window, QWidget* target, QEvent::Type type, QPoint at, Qt::MouseButton button,
          Qt::MouseButtons held) {
  const QPoint global = window->mapToGlobal(at);
  QCursor::setPos(global);
  QMouseEvent e(type, QPointF(target->mapFromGlobal(global)), QPointF(global), button, held, Qt::NoModifier);
  QApplication::sendEvent(target, &e);
  QCoreApplication::processEvents();
}

}  // namespace

void MouseMove(QWidget* window, QPoint at) {
  Send(window, Under(window, at), QEvent::MouseMove, at, Qt::NoButton, Qt::NoButton);
}

void MouseClick(QWidget* window, QPoint at) {
  MouseMove(window, at);
  QWidget* target = Under(window, at);
  Send(window, target, QEvent::MouseButtonPress, at, Qt::LeftButton, Qt::LeftButton);
  Send(window, target, QEvent::MouseButtonRelease, at, Qt::LeftButton, Qt::NoButton);
}

void MouseDrag(QWidget* window, QPoint from, QPoint to) {
  MouseMove(window, from);
  QWidget* target = Under(window, from);
  Send(window, target, QEvent::MouseButtonPress, from, Qt::LeftButton, Qt::LeftButton);
  const QPoint d = to - from;
  const int steps = std::max(1, std::max(std::abs(d.x()), std::abs(d.y())) / 10);
  for (int i = 1; i <= steps; ++i)
    Send(window, target, QEvent::MouseMove, from + d * i / steps, Qt::NoButton, Qt::LeftButton);
  Send(window, target, QEvent::MouseButtonRelease, to, Qt::LeftButton, Qt::NoButton);
}

}  // namespace lecture
