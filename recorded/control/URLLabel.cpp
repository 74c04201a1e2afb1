/*
 * A link label. The constructor underlines the text, and Paint sets the palette's WindowText
 * colour to FontColor or HoverColor as the mouse enters and leaves. A left press and a release
 * together decide whether a click opens FURL.
 */
#include "recorded/control/URLLabel.h"

#include <QDesktopServices>
#include <QMouseEvent>
#include <QUrl>

namespace kalvora {

TURLLabel::TURLLabel(const QString& text, QWidget* parent) : QLabel(text, parent) {
  setCursor(Qt::PointingHandCursor);
  QFont f = font();
  f.setUnderline(true);
  setFont(f);
  Paint(FontColor);
}

void TURLLabel::Paint(const QColor& color) {
  QPalette p = palette();
  p.setColor(QPalette::WindowText, color);
  setPalette(p);
}

void TURLLabel::enterEvent(QEnterEvent* event) {
  Paint(HoverColor);
  QLabel::enterEvent(event);
}

void TURLLabel::leaveEvent(QEvent* event) {
  Paint(FontColor);
  QLabel::leaveEvent(event);
}

void TURLLabel::mousePressEvent(QMouseEvent* event) {
  FPressed = event->button() == Qt::LeftButton;
  QLabel::mousePressEvent(event);
}

void TURLLabel::mouseReleaseEvent(QMouseEvent* event) {
  // A click needs a left press followed by a left release inside the label; releasing outside the
  // label opens nothing.
  const bool click =
      FPressed && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint());
  FPressed = false;
  QLabel::mouseReleaseEvent(event);
  // The base handler runs before the address is opened.
  if (click && !FURL.isEmpty()) QDesktopServices::openUrl(QUrl(FURL));
}

}  // namespace kalvora
