#pragma once
// A link label: blue underlined text that turns red under the mouse; a click opens its address in
// the desktop's browser. Without an address the click does nothing.
#include <QColor>
#include <QLabel>
#include <QString>

namespace kalvora {

class TURLLabel : public QLabel {
  Q_OBJECT
  // The address a click opens (empty: none).
  Q_PROPERTY(QString URL READ URL WRITE SetURL)

 public:
  TURLLabel(const QString& text, QWidget* parent);

  QString URL() const { return FURL; }
  void SetURL(const QString& url) { FURL = url; }
  // The text's colour now: FontColor, or HoverColor while the mouse is over the label.
  QColor TextColor() const { return palette().color(QPalette::WindowText); }

  QColor FontColor = Qt::blue;
  QColor HoverColor = Qt::red;

 protected:
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  void Paint(const QColor& color);
  QString FURL;
  bool FPressed = false;
};

}  // namespace kalvora
