/*
 * Lets the viewer resize a panel by dragging its edges. HitTest sorts a point into a corner, an
 * edge band or the client area. Moves with no button pressed set the matching cursor. A press
 * records the grip, the pointer in parent coordinates and the geometry, and each left-button move
 * rebuilds the geometry from that record. Presses, moves and releases over the client area are
 * passed to the base panel.
 */
#include "recorded/control/SizePanel.h"

#include <QMouseEvent>
#include <algorithm>

namespace kalvora {

namespace {

Qt::CursorShape CursorOf(int hit) {
  switch (hit) {
    case TSizePanel::htLeft:
    case TSizePanel::htRight:
      return Qt::SizeHorCursor;
    case TSizePanel::htTop:
    case TSizePanel::htBottom:
      return Qt::SizeVerCursor;
    case TSizePanel::htTopLeft:
    case TSizePanel::htBottomRight:
      return Qt::SizeFDiagCursor;
    case TSizePanel::htTopRight:
    case TSizePanel::htBottomLeft:
      return Qt::SizeBDiagCursor;
    default:
      return Qt::ArrowCursor;
  }
}

}  // namespace

TSizePanel::TSizePanel(QWidget* parent, const QString& name) : lecture::TPanel(parent, name) {
  // The one-pixel margins keep client-aligned children off the outer frame, so the frame still
  // reaches the grip.
  setContentsMargins(1, 1, 1, 1);
  setMouseTracking(true);
}

// Corners are tested first, so they win over edges. The left band is x < 5 (pixels 0 to 4), while
// the right band is x > w - 5: with w = 100 that is 96 to 99, four pixels.
int TSizePanel::HitTest(int x, int y, int w, int h) {
  const int b = GripBand;
  if (x < b && y < b) return htTopLeft;
  if (x > w - b && y < b) return htTopRight;
  if (x > w - b && y > h - b) return htBottomRight;
  if (x < b && y > h - b) return htBottomLeft;
  if (x < b) return htLeft;
  if (y < b) return htTop;
  if (x > w - b) return htRight;
  if (y > h - b) return htBottom;
  return htClient;
}

void TSizePanel::resizeEvent(QResizeEvent* event) {
  lecture::TPanel::resizeEvent(event);
  if (OnResize) OnResize();
}

void TSizePanel::mousePressEvent(QMouseEvent* event) {
  FGrip = HitTest(event->position().toPoint());
  // In the parent's coordinates, which stay put while the panel changes.
  FPressed = mapToParent(event->position().toPoint());
  FPressedGeometry = geometry();
  // A press on a grip is kept here and not passed on; only client presses reach the base panel.
  if (FGrip == htClient) lecture::TPanel::mousePressEvent(event);
}

void TSizePanel::mouseMoveEvent(QMouseEvent* event) {
  if (!(event->buttons() & Qt::LeftButton) || FGrip == htClient) {
    if (!event->buttons()) setCursor(CursorOf(HitTest(event->position().toPoint())));
    return lecture::TPanel::mouseMoveEvent(event);
  }
  // The offset is measured from the press every time, so the geometry follows the pointer's total
  // travel. For example, with the left grip, left 10 and right 109, a drag of 95 to the right
  // gives min(105, 109 + 1 - 12) = 98, leaving a width of 12.
  const QPoint d = mapToParent(event->position().toPoint()) - FPressed;
  QRect r = FPressedGeometry;
  const bool left = FGrip == htLeft || FGrip == htTopLeft || FGrip == htBottomLeft;
  const bool right = FGrip == htRight || FGrip == htTopRight || FGrip == htBottomRight;
  const bool top = FGrip == htTop || FGrip == htTopLeft || FGrip == htTopRight;
  const bool bottom = FGrip == htBottom || FGrip == htBottomLeft || FGrip == htBottomRight;
  // The edge that is dragged moves; the one across from it stays.
  if (left) r.setLeft(std::min(r.left() + d.x(), r.right() + 1 - MinimumSide));
  if (right) r.setRight(std::max(r.right() + d.x(), r.left() + MinimumSide - 1));
  if (top) r.setTop(std::min(r.top() + d.y(), r.bottom() + 1 - MinimumSide));
  if (bottom) r.setBottom(std::max(r.bottom() + d.y(), r.top() + MinimumSide - 1));
  setGeometry(r);
}

void TSizePanel::mouseReleaseEvent(QMouseEvent* event) {
  // Resetting FGrip sends later moves back to the hover path, which sets the cursor. The release
  // that ends a grip drag is not passed on.
  const bool grip = FGrip != htClient;
  FGrip = htClient;
  if (!grip) lecture::TPanel::mouseReleaseEvent(event);
}

}  // namespace kalvora
