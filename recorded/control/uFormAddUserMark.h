#pragma once
// The dialog that asks for a user mark's time and title. One per process; FTime carries over from
// one use to the next.
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <cstdint>
#include <string>

namespace kalvora {

class TFormAddUserMark : public QDialog {
 public:
  TFormAddUserMark();

  std::uint32_t FTime = 0;  // ms; read when shown, written on OK
  std::string FTitle;       // read when shown, written on OK

  QLabel *Label3, *Label1, *Label2, *Label4;
  QSpinBox *SpinEditHour, *SpinEditMin, *SpinEditSec;
  QLineEdit* suiEditTitle;
  QPushButton *suiButOk, *suiButCancel;

  void FormShow();
  void suiButOkClick();
  void suiButCancelClick();

 protected:
  void showEvent(QShowEvent* event) override;
};

}  // namespace kalvora
