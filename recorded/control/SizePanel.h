#pragma once
// A panel the viewer can resize by its edges: the video overlays of the maximised lecture panel and
// of the full-screen lecture window. Its outer bands act as a resize grip (5 pixels on the left and
// top, 4 on the right and bottom); what lies inside answers as usual, so over a child the child
// answers. Children aligned to its client area keep a 1-pixel frame free for the grip.
#include <QPoint>
#include <QRect>
#include <functional>

#include "common/ui/AlignPanel.h"

namespace kalvora {

class TSizePanel : public lecture::TPanel {
 public:
  // Answers of the hit test, with the numbers the windowing system gives them.
  enum THitTest : int {
    htClient = 1,
    htLeft = 10,
    htRight = 11,
    htTop = 12,
    htTopLeft = 13,
    htTopRight = 14,
    htBottomLeft = 16,
    htBottomRight = 17,
    htBottom = 15,
  };
  static constexpr int GripBand = 5;
  // The smallest size a drag leaves the panel.
  static constexpr int MinimumSide = 2 * GripBand + 2;

  TSizePanel(QWidget* parent, const QString& name);

  // The answer for the point (x, y) of the panel's client area of width w and height h.
  static int HitTest(int x, int y, int w, int h);
  int HitTest(QPoint point) const { return HitTest(point.x(), point.y(), width(), height()); }

  // The form's OnResize handler.
  std::function<void()> OnResize;

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  int FGrip = htClient;
  QPoint FPressed;
  QRect FPressedGeometry;
};

}  // namespace kalvora
