#pragma once
// The splitter bar of the forms: a thin aligned bar between two areas. Dragged with the left
// button, it resizes the control it touches on its aligned side (the column to its right for a
// right-aligned bar, the panel above it for a top-aligned one) when the button is released, and
// then reports the move. Neither that control nor the area left over on the other side may become
// smaller than MinSize; the bar does not snap.
#include <QWidget>
#include <functional>

#include "common/ui/AlignPanel.h"

namespace lecture {

class TSplitter : public QWidget {
 public:
  // Aligns the bar at once: width thickness for left and right, height thickness for top and
  // bottom; the cursor shows the direction it moves in.
  TSplitter(QWidget* parent, const QString& name, TAlign align, int thickness);

  int MinSize = 30;
  // After a drag that changed the control's size.
  std::function<void()> OnMoved;

  // The control the bar resizes: the visible sibling right beside it on its aligned side; none when
  // there is none or the bar is not aligned.
  QWidget* Control() const;
  // The size the control would get for a drag of delta pixels (positive right or down), limits
  // applied.
  int SizeForDrag(int delta) const;
  // Gives the control the size for a drag of delta pixels and reports the move if the size changed.
  void DragBy(int delta);

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  bool Horizontal() const;
  QPoint FDown;
  bool FDragging = false;
};

}  // namespace lecture
