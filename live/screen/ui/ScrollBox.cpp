/*
 * Scrolls one child widget over its viewport. The child either fills the viewport, when
 * client-aligned, or stands at its origin minus the scroll bar values. The ranges come from the
 * caller, not from the child's size. UpdateBars turns them into scroll bar limits and places the
 * child again, and it runs whenever the box or its viewport is resized.
 */
#include "live/screen/ui/ScrollBox.h"

#include <QResizeEvent>
#include <QScrollBar>
#include <algorithm>

namespace tovik {

TScrollBox::TScrollBox(QWidget* parent) : QAbstractScrollArea(parent) {
  setFrameShape(QFrame::NoFrame);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
}

void TScrollBox::SetContent(QWidget* content) {
  FContent = content;
  // Inside the viewport the child is clipped to the visible area and positioned relative to it.
  FContent->setParent(viewport());
  FContent->show();
  PlaceContent();
}

void TScrollBox::SetAlignClient(bool value) {
  if (FAlignClient == value) return;
  FAlignClient = value;
  UpdateBars();
}

void TScrollBox::SetContentOrigin(QPoint origin) {
  FOrigin = origin;
  PlaceContent();
}

void TScrollBox::SetHorzRange(int range) {
  // A negative range is clamped to 0.
  FHorzRange = std::max(0, range);
  UpdateBars();
}

void TScrollBox::SetVertRange(int range) {
  FVertRange = std::max(0, range);
  UpdateBars();
}

void TScrollBox::UpdateBars() {
  QSize visible = viewport()->size();
  // Content that fills the visible area leaves nothing to scroll, whatever the ranges say.
  int horz = FAlignClient ? 0 : FHorzRange, vert = FAlignClient ? 0 : FVertRange;
  // The maximum is the part of the range beyond the visible width: a range of 1024 in an 800-pixel
  // view gives 0..224, and a range below the view's width gives 0, so there is no scrolling.
  horizontalScrollBar()->setRange(0, std::max(0, horz - visible.width()));
  horizontalScrollBar()->setPageStep(visible.width());
  verticalScrollBar()->setRange(0, std::max(0, vert - visible.height()));
  verticalScrollBar()->setPageStep(visible.height());
  PlaceContent();
}

void TScrollBox::PlaceContent() {
  if (!FContent) return;
  if (FAlignClient) {
    FContent->setGeometry(viewport()->rect());
  } else {
    // Scrolling right by v moves the content left by v: with an x origin of 10 and a bar value of
    // 100, the content's x is -90.
    FContent->move(FOrigin.x() - horizontalScrollBar()->value(), FOrigin.y() - verticalScrollBar()->value());
  }
}

void TScrollBox::resizeEvent(QResizeEvent* event) {
  QAbstractScrollArea::resizeEvent(event);
  UpdateBars();
}

bool TScrollBox::viewportEvent(QEvent* event) {
  // The viewport changes size when a scroll bar comes or goes.
  if (event->type() == QEvent::Resize) UpdateBars();
  return QAbstractScrollArea::viewportEvent(event);
}

// The deltas are ignored, and the position is worked out again from the bar values.
void TScrollBox::scrollContentsBy(int, int) {
  PlaceContent();
}

}  // namespace tovik
