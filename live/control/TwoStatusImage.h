#pragma once
// An image button with two pictures: the normal one and a second, darker one shown while the mouse
// is over it or while its state is lit. ToggleStatus is the only way between the two.
#include <QPixmap>
#include <QWidget>
#include <functional>

class QMouseEvent;
class QPainter;

namespace tovik {

class TTwoStatusImage : public QWidget {
 public:
  explicit TTwoStatusImage(QWidget* parent, const QString& name = {});

  const QPixmap& Picture() const { return FPicture; }
  // The normal picture; with AutoSize the button takes its size.
  void SetPicture(const QPixmap& picture);
  const QPixmap& BKPicture() const { return FBKPicture; }
  void SetBKPicture(const QPixmap& picture) { FBKPicture = picture; }
  bool AutoSize() const { return FAutoSize; }
  void SetAutoSize(bool value);

  // The button's canvas: draws on its normal picture (an empty one first becomes a white picture of
  // the button's size), then shows the result as a new picture would be shown.
  void PaintCanvas(const std::function<void(QPainter&)>& draw);

  void ToggleStatus();
  bool ShowBK() const { return FShowBK; }

  bool Center = false;
  bool Stretch = false;
  bool Proportional = false;

  std::function<void()> OnClick;
  std::function<void(QMouseEvent*)> OnMouseMove;

 protected:
  void paintEvent(QPaintEvent*) override;
  void mouseMoveEvent(QMouseEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;
  // Reached by Tab, pressed by Enter or Space like any button; marked while the keyboard is on it.
  void keyPressEvent(QKeyEvent* e) override;
  void focusInEvent(QFocusEvent* e) override;
  void focusOutEvent(QFocusEvent* e) override;

 private:
  QPixmap FPicture;
  QPixmap FBKPicture;
  bool FShowBK = false;
  bool FPainting = false;
  bool FAutoSize = false;
  bool FKeyboardFocus = false;
};

}  // namespace tovik
