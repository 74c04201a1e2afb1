#pragma once
// A paint box that draws off screen and reaches the screen in one block copy, so the teacher's
// screen never flickers while a new picture is drawn.
#include <QColor>
#include <QImage>
#include <QWidget>
#include <functional>
#include <mutex>

namespace tovik {

class TDBufPaintBox : public QWidget {
  Q_OBJECT
  Q_PROPERTY(bool AutoFlip READ AutoFlip WRITE SetAutoFlip)
  Q_PROPERTY(QColor InitColor READ InitColor WRITE SetInitColor)

 public:
  explicit TDBufPaintBox(QWidget* parent = nullptr);

  // When true, every paint copies the back buffer to the screen.
  bool AutoFlip() const { return FAutoFlip; }
  void SetAutoFlip(bool value);
  QColor InitColor() const { return FInitColor; }
  void SetInitColor(QColor value) { FInitColor = value; }

  // The off-screen image. It is at least as large as the control and never shrinks. Draw on it
  // while holding CanvasLock().
  QImage& BackCanvas();
  std::mutex& CanvasLock() { return FCanvasLock; }

  // Sizes the back buffer to the control and fills it with InitColor; done once the form is built.
  void Loaded();
  // Copies the back buffer to the screen, unless another thread holds the canvas: then this flip is
  // skipped rather than waited for.
  void Flip();
  // Puts image, of the control's size, on the screen as drawing it on the back buffer and flipping
  // would, but without a copy: the screen shares the image itself, and the back buffer is given it
  // only when it is asked for next. False, with nothing done, when the image has another size or
  // another thread holds the canvas.
  bool Present(const QImage& image);

  std::function<void()> OnPaint;
  std::function<void()> OnResize;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  bool CopyToFront();
  // Copies a presented image into the back buffer, which has not had it yet; under the canvas lock.
  void CatchUpBack();

  QImage FBackBuffer;
  QImage FFront;            // what the control shows
  bool FBackDrawn = true;   // the back buffer may hold what the control does not show yet
  bool FPresented = false;  // the control shows an image the back buffer does not hold yet
  std::mutex FCanvasLock;
  bool FAutoFlip = false;
  QColor FInitColor = Qt::white;
};

}  // namespace tovik
