#include "recorded/control/uFormLecture.h"

namespace kalvora {

TFormLecture::TFormLecture() : QWidget(nullptr, Qt::Window | Qt::FramelessWindowHint) {
  setObjectName("FormLecture");
  setWindowTitle("FormLecture");
  SizePanelVideo = new TSizePanel(this, "SizePanelVideo");
  SizePanelVideo->hide();
}

}  // namespace kalvora
