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
  FContent->setParent(viewport());
  FContent->show();
  PlaceContent();
}

void TScrollBox::SetAlignClient(bool value) {
  if (FAlignClient == value) return;
  FAlignClient = value;
  PlaceContent();
}

void TScrollBox::SetHorzRange(int range) {
  FHorzRange = std::max(0, range);
  UpdateBars();
}

void TScrollBox::SetVertRange(int range) {
  FVertRange = std::max(0, range);
  UpdateBars();
}

void TScrollBox::UpdateBars() {
  QSize visible = viewport()->size();
  horizontalScrollBar()->setRange(0, std::max(0, FHorzRange - visible.width()));
  horizontalScrollBar()->setPageStep(visible.width());
  verticalScrollBar()->setRange(0, std::max(0, FVertRange - visible.height()));
  verticalScrollBar()->setPageStep(visible.height());
  PlaceContent();
}

void TScrollBox::PlaceContent() {
  if (!FContent) return;
  if (FAlignClient) {
    FContent->setGeometry(viewport()->rect());
  } else {
    FContent->move(-horizontalScrollBar()->value(), -verticalScrollBar()->value());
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

void TScrollBox::scrollContentsBy(int, int) {
  PlaceContent();
}

}  // namespace tovik
