#pragma once
// The dialog that asks for a user mark's time and title. Each control keeps one for its whole
// life, so FTime carries over from one use to the next.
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
  // The latest time a mark can have: the whole seconds within 32-bit milliseconds (1193:02:47).
  static constexpr std::uint32_t LatestTime = 4294967000u;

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

 private:
  // Minutes and seconds run 0 to 59, except in the last hour and minute 32-bit milliseconds
  // reach, so that no time entered wraps round.
  void KeepWithinLatestTime();
};

}  // namespace kalvora
