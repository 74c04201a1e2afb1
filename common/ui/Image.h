#pragma once
// The picture control of the forms: shows one picture at its own size, centred, or stretched
// (keeping its proportions when asked), and can size itself to the picture. Skins and other
// groupings tell their pictures apart by the widget's tag.
#include <QPixmap>
#include <QWidget>
#include <functional>

class QMouseEvent;

namespace lecture {

// The tag of a widget (0 when none was given), as the forms use it for skin membership.
int Tag(const QWidget* widget);
void SetTag(QWidget* widget, int tag);

// Where a picture of size picture is drawn in a client area of size client.
QRect PictureRect(QSize picture, QSize client, bool stretch, bool proportional, bool center);

class TImage : public QWidget {
 public:
  explicit TImage(QWidget* parent, const QString& name = {});

  const QPixmap& Picture() const { return FPicture; }
  // Repaints; with AutoSize the control takes the picture's size.
  void SetPicture(const QPixmap& picture);
  bool AutoSize() const { return FAutoSize; }
  void SetAutoSize(bool value);

  bool Stretch = false;
  bool Center = false;
  bool Proportional = false;

  std::function<void(QMouseEvent*)> OnMouseDown, OnMouseMove, OnMouseUp;
  std::function<void()> OnClick;

 protected:
  void paintEvent(QPaintEvent*) override;
  void mousePressEvent(QMouseEvent* e) override;
  void mouseMoveEvent(QMouseEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;

 private:
  QPixmap FPicture;
  bool FAutoSize = false;
};

}  // namespace lecture
