#pragma once
// Moving a free-standing child by dragging one of its handles (a title strip, say) with the left
// button, as a window is moved by its caption. The child stays inside its parent whenever it fits.
#include <QObject>
#include <QPoint>
#include <QWidget>

namespace lecture {

class TDragMove : public QObject {
 public:
  // target is moved; it owns the helper.
  explicit TDragMove(QWidget* target);
  // A widget inside target by which the user can drag it.
  void AddHandle(QWidget* handle);

  // Where target stands after a drag of delta pixels from grabbedAt (its position at the press),
  // kept inside its parent where it fits.
  QPoint Place(QPoint grabbedAt, QPoint delta) const;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QWidget* FTarget;
  QPoint FPressGlobal, FPressPos;
  bool FDragging = false;
};

}  // namespace lecture
