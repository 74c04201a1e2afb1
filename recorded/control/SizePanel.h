#pragma once
// A panel the viewer can resize by its edges; the video overlay of the maximised lecture panel.
#include <functional>

#include "common/ui/AlignPanel.h"

namespace kalvora {

class TSizePanel : public lecture::TPanel {
 public:
  TSizePanel(QWidget* parent, const QString& name);
  // The form's OnResize handler.
  std::function<void()> OnResize;

 protected:
  void resizeEvent(QResizeEvent* event) override;
};

}  // namespace kalvora
