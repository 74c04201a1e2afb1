#pragma once
// The media engine's pictures, painted by an ordinary widget. Panels that hold a video can move,
// float, go full screen and change parents on every display server: there is no native child
// window for a window system to lose track of.
#include <QImage>
#include <QPointer>
#include <QWidget>

namespace lecture {

class TQtVideoWidget : public QWidget {
 public:
  explicit TQtVideoWidget(QWidget* Parent);
  ~TQtVideoWidget() override;

  // The picture to show; a null image shows black.
  void SetFrame(const QImage& Frame);
  const QImage& Frame() const { return FFrame; }

  // Fit: the whole picture as large as the area allows. Off: the picture at its own size, centred,
  // shrunk only where the area is smaller. Both keep the picture's shape.
  void SetFit(bool Value);
  bool Fit() const { return FFit; }
  // Where the picture is drawn inside the widget.
  QRect PictureRect() const;

  // A window of its own covering the screen, showing the same pictures, until Esc or a call closes it.
  void SetFullScreen(bool Value);
  bool FullScreen() const;
  TQtVideoWidget* FullScreenView() const { return FFullScreen; }

 protected:
  void paintEvent(QPaintEvent* Event) override;
  void keyPressEvent(QKeyEvent* Event) override;

 private:
  QImage FFrame;
  bool FFit = true;
  QPointer<TQtVideoWidget> FFullScreen;
};

}  // namespace lecture
