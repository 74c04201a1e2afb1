/*
 * Keeps an off-screen back image and a front image that the widget paints. Callers draw on the
 * back buffer through BackCanvas while holding CanvasLock, and Flip, or every paint when AutoFlip
 * is on, copies the back buffer into the front. Present takes a finished image as the front
 * without copying pixels and marks it, so the next BackCanvas or resize first copies it into the
 * back buffer. FBackDrawn lets a flip be skipped when nothing new was drawn, and try_to_lock makes
 * a flip give up rather than block while another thread holds the canvas.
 */
#include "live/screen/ui/DBufPaintBox.h"

#include <QPainter>

namespace tovik {

namespace {

// Grows image to at least size, keeping what it holds; the new area gets fill.
void GrowImage(QImage& image, QSize size, QColor fill) {
  QSize grown = image.size().expandedTo(size);
  // A smaller or equal target, or an empty size such as 0x0 before layout, leaves the image as it
  // is, so the buffer never shrinks.
  if (grown == image.size() || grown.isEmpty()) return;
  QImage larger(grown, QImage::Format_RGB32);
  larger.fill(fill);
  if (!image.isNull()) {
    QPainter painter(&larger);
    // Source mode copies pixels outright instead of blending them over the fill.
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.drawImage(0, 0, image);
  }
  image = std::move(larger);
}

}  // namespace

TDBufPaintBox::TDBufPaintBox(QWidget* parent) : QWidget(parent) {
  GrowImage(FBackBuffer, size(), FInitColor);
}

void TDBufPaintBox::SetAutoFlip(bool value) {
  FAutoFlip = value;
  update();
}

void TDBufPaintBox::Loaded() {
  std::lock_guard lock(FCanvasLock);
  FBackBuffer = QImage();
  FBackDrawn = true;
  FPresented = false;
  GrowImage(FBackBuffer, size(), FInitColor);
  if (!FBackBuffer.isNull()) FBackBuffer.fill(FInitColor);
}

bool TDBufPaintBox::CopyToFront() {
  std::unique_lock lock(FCanvasLock, std::try_to_lock);
  if (!lock.owns_lock()) return false;
  QRect client(QPoint(0, 0), size());
  // A paint with AutoFlip after a flip would copy the same pixels again.
  if (!FBackDrawn && FFront.size() == size()) return true;
  if (FFront.size() != size()) {
    FFront = QImage(size(), QImage::Format_RGB32);
    if (FFront.isNull()) return true;
    FFront.fill(FInitColor);
  }
  QPainter painter(&FFront);
  painter.setCompositionMode(QPainter::CompositionMode_Source);
  // Only the control's rectangle is copied, because the back buffer may be larger: with an 800x600
  // buffer and a 640x480 control, only the top-left 640x480 is copied.
  painter.drawImage(client, FBackBuffer, client);
  FBackDrawn = false;
  return true;
}

bool TDBufPaintBox::Present(const QImage& image) {
  std::unique_lock lock(FCanvasLock, std::try_to_lock);
  if (!lock.owns_lock() || image.size() != size()) return false;
  // QImage shares its data implicitly, so the front holds the given image itself and no pixels are
  // copied.
  FFront = image;
  FBackDrawn = false;
  FPresented = true;
  update();
  return true;
}

QImage& TDBufPaintBox::BackCanvas() {
  // When a presented image is showing, the back buffer receives it first, so new drawing starts
  // from what is on screen.
  CatchUpBack();
  // The caller is about to draw, so the next flip must copy.
  FBackDrawn = true;
  return FBackBuffer;
}

void TDBufPaintBox::CatchUpBack() {
  if (!FPresented) return;
  FPresented = false;
  QPainter painter(&FBackBuffer);
  painter.setCompositionMode(QPainter::CompositionMode_Source);
  painter.drawImage(0, 0, FFront);
}

void TDBufPaintBox::Flip() {
  if (CopyToFront()) update();
}

void TDBufPaintBox::paintEvent(QPaintEvent*) {
  if (OnPaint) OnPaint();
  // OnPaint runs first, so whatever it draws is part of this flip.
  if (FAutoFlip) CopyToFront();
  QPainter painter(this);
  if (!FFront.isNull()) painter.drawImage(0, 0, FFront);
}

void TDBufPaintBox::resizeEvent(QResizeEvent* event) {
  {
    std::lock_guard lock(FCanvasLock);
    // The presented image is copied in before the buffer grows, so the larger buffer still holds
    // it.
    CatchUpBack();
    GrowImage(FBackBuffer, size(), FInitColor);
    FBackDrawn = true;
  }
  QWidget::resizeEvent(event);
  if (OnResize) OnResize();
}

}  // namespace tovik
