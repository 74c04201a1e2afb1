/*
 * A splitter bar that, when a left-button drag is released, turns the pointer's travel along its
 * axis into a new size for the sibling it touches on its aligned side. Control finds that sibling
 * by probing one point just past the bar, SizeForDrag clamps the wanted size, and DragBy applies
 * it and fires OnMoved. The press and release handlers share FDown and FDragging.
 */
#include "common/ui/Splitter.h"

#include <QMouseEvent>
#include <algorithm>

namespace lecture {

TSplitter::TSplitter(QWidget* parent, const QString& name, TAlign align, int thickness) : QWidget(parent) {
  setObjectName(name);
  bool horizontal = align == TAlign::alLeft || align == TAlign::alRight;
  setCursor(horizontal ? Qt::SplitHCursor : Qt::SplitVCursor);
  // parent must not be null here, because its height or width sizes the bar before it is aligned.
  resize(horizontal ? QSize(thickness, parent->height()) : QSize(parent->width(), thickness));
  SetAlign(this, align);
}

bool TSplitter::Horizontal() const {
  TAlign a = GetAlign(this);
  return a == TAlign::alLeft || a == TAlign::alRight;
}

QWidget* TSplitter::Control() const {
  QWidget* parent = parentWidget();
  if (!parent) return nullptr;
  // The point just outside the bar on its aligned side.
  QPoint p = pos();
  // Example: a left-aligned bar at x 200 probes x 199; a right-aligned bar 4 wide at x 200 probes
  // x 204, the first pixel past its right edge.
  switch (GetAlign(this)) {
    case TAlign::alLeft:
      p.rx() -= 1;
      break;
    case TAlign::alRight:
      p.rx() += width();
      break;
    case TAlign::alTop:
      p.ry() -= 1;
      break;
    case TAlign::alBottom:
      p.ry() += height();
      break;
    default:
      return nullptr;
  }
  for (QObject* o : parent->children()) {
    auto* w = qobject_cast<QWidget*>(o);
    // Only visible, aligned, non-window child widgets can be the control; the first one in child
    // order whose rect holds the probe point wins.
    if (!w || w == this || w->isHidden() || w->isWindow() || GetAlign(w) == TAlign::alNone) continue;
    QRect r = w->geometry();
    // A control of no width or height still counts as touching the bar.
    if (r.width() == 0) r.adjust(-1, 0, 1, 0);
    if (r.height() == 0) r.adjust(0, -1, 0, 1);
    if (r.contains(p)) return w;
  }
  return nullptr;
}

int TSplitter::SizeForDrag(int delta) const {
  QWidget* control = Control();
  if (!control) return 0;
  TAlign align = GetAlign(this);
  bool horizontal = Horizontal();
  int size = horizontal ? control->width() : control->height();
  // What the other aligned controls on this axis take, the bar included, leaves the most the
  // control may have while the rest keeps MinSize.
  int most = (horizontal ? parentWidget()->contentsRect().width() : parentWidget()->contentsRect().height()) -
             MinSize + size;
  for (QObject* o : parentWidget()->children()) {
    auto* w = qobject_cast<QWidget*>(o);
    if (!w || w->isHidden() || w->isWindow()) continue;
    TAlign a = GetAlign(w);
    // This loop also subtracts the bar and the control itself, which is why the control's size was
    // added back above. Example: content width 800, MinSize 30, control 200, bar 4, one more left
    // column 150: most = 800 - 30 + 200 - 200 - 4 - 150 = 616.
    if (horizontal && (a == TAlign::alLeft || a == TAlign::alRight)) most -= w->width();
    if (!horizontal && (a == TAlign::alTop || a == TAlign::alBottom)) most -= w->height();
  }
  // Left and top bars grow their control when dragged right or down; right and bottom bars shrink
  // it. Example: a right bar's 200-wide control dragged by +50 wants 150.
  int wanted = align == TAlign::alLeft || align == TAlign::alTop ? size + delta : size - delta;
  // If most falls below MinSize, MinSize still wins.
  return std::max(MinSize, std::min(wanted, most));
}

void TSplitter::DragBy(int delta) {
  QWidget* control = Control();
  if (!control) return;
  int size = SizeForDrag(delta);
  // An unchanged size returns early, so OnMoved fires only after a real change.
  if (size == (Horizontal() ? control->width() : control->height())) return;
  if (Horizontal())
    control->resize(size, control->height());
  else
    control->resize(control->width(), size);
  if (OnMoved) OnMoved();
}

void TSplitter::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return;
  // A global position keeps the delta right even if the bar moves while the button is down.
  FDown = event->globalPosition().toPoint();
  FDragging = true;
}

void TSplitter::mouseReleaseEvent(QMouseEvent* event) {
  // A release without a matching press is ignored.
  if (event->button() != Qt::LeftButton || !FDragging) return;
  FDragging = false;
  QPoint d = event->globalPosition().toPoint() - FDown;
  DragBy(Horizontal() ? d.x() : d.y());
}

}  // namespace lecture
