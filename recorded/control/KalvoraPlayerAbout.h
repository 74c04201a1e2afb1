#pragma once
// The about box of the control.
#include <QDialog>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>

namespace kalvora {

class TKalvoraPlayerFormAbout : public QDialog {
 public:
  TKalvoraPlayerFormAbout();
  QToolButton* CtlImage;
  QLabel *NameLbl, *DescLbl, *CopyrightLbl;
  QPushButton* OkBtn;
};

}  // namespace kalvora
