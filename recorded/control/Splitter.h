#pragma once
// The splitter of the form: a thin aligned bar that, dragged, resizes the control aligned just
// before it on the same side.
#include "common/ui/AlignPanel.h"

namespace kalvora {

class TSplitter : public QWidget {
 public:
  // align is alTop (a bar 3 px high that resizes the control above) or alLeft (3 px wide, resizes
  // the control to its left).
  TSplitter(QWidget* parent, const QString& name, lecture::TAlign align);

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;

 private:
  QWidget* Neighbour() const;
  lecture::TAlign FAlign;
  QPoint FLast;
};

}  // namespace kalvora
