/*
 * A bar that resizes its neighbour when dragged. The constructor makes it 3 px thick along its
 * parent, sets the cursor and sets the alignment. A press records the global pointer, and each
 * left-button move finds the neighbour again and grows or shrinks it by the travel since the last
 * move.
 */
#include "recorded/control/Splitter.h"

#include <QMouseEvent>
#include <algorithm>

namespace kalvora {

using lecture::TAlign;

TSplitter::TSplitter(QWidget* parent, const QString& name, TAlign align) : QWidget(parent), FAlign(align) {
  setObjectName(name);
  bool vertical = align == TAlign::alTop || align == TAlign::alBottom;
  setCursor(vertical ? Qt::SizeVerCursor : Qt::SizeHorCursor);
  resize(vertical ? QSize(parent->width(), 3) : QSize(3, parent->height()));
  lecture::SetAlign(this, align);
}

QWidget* TSplitter::Neighbour() const {
  // The visible sibling with the same alignment whose edge meets this bar.
  for (QObject* o : parentWidget()->children()) {
    auto* w = qobject_cast<QWidget*>(o);
    if (!w || w == this || w->isHidden() || lecture::GetAlign(w) != FAlign) continue;
    if (FAlign == TAlign::alTop && w->geometry().bottom() + 1 == y()) return w;
    if (FAlign == TAlign::alLeft && w->geometry().right() + 1 == x()) return w;
  }
  return nullptr;
}

void TSplitter::mousePressEvent(QMouseEvent* event) {
  // Global coordinates are used because the bar itself moves while its neighbour is resized.
  FLast = event->globalPosition().toPoint();
}

void TSplitter::mouseMoveEvent(QMouseEvent* event) {
  if (!(event->buttons() & Qt::LeftButton)) return;
  QPoint now = event->globalPosition().toPoint();
  QWidget* w = Neighbour();
  if (!w) return;
  // The size never drops below 0: a height of 100 dragged up by 30 becomes 70. FLast is updated
  // only when a neighbour was found.
  if (FAlign == TAlign::alTop)
    w->resize(w->width(), std::max(0, w->height() + now.y() - FLast.y()));
  else
    w->resize(std::max(0, w->width() + now.x() - FLast.x()), w->height());
  FLast = now;
}

}  // namespace kalvora
