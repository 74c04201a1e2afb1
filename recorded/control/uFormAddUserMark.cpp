/*
 * Builds the mark dialog at a fixed size, with hour, minute and second spin boxes and a title
 * field. FormShow fills them from FTime and FTitle each time the dialog is shown. OK writes the
 * values back and accepts. Changing the hour or minute lowers the bound of the fields after it, so
 * the time entered never passes LatestTime.
 */
#include "recorded/control/uFormAddUserMark.h"

#include <QCoreApplication>

#include "recorded/model/KelUtils.h"

namespace kalvora {

TFormAddUserMark::TFormAddUserMark() : QDialog(nullptr, Qt::Dialog) {
  setObjectName("FormAddUserMark");
  setFixedSize(252, 156);
  auto label = [this](const char* name, const QString& text, int x, int y) {
    auto* l = new QLabel(text, this);
    l->setObjectName(name);
    l->move(x, y);
    return l;
  };
  auto spin = [this](const char* name, int x, int width) {
    auto* s = new QSpinBox(this);
    s->setObjectName(name);
    s->setGeometry(x, 24, width, 21);
    return s;
  };
  // LatestTime bounds the hour box; the minute and second bounds follow from it in
  // KeepWithinLatestTime.
  const RClockParts latest = SplitClock(LatestTime);
  Label3 = label("Label3", QCoreApplication::translate("KalvoraPlayerForm", "时间"), 16, 28);
  // Hours have no bound of their own but what the time can hold, and take three digits and more.
  SpinEditHour = spin("SpinEditHour", 48, 53);
  SpinEditHour->setRange(0, static_cast<int>(latest.Hours));
  Label1 = label("Label1", "：", 103, 28);
  SpinEditMin = spin("SpinEditMin", 115, 41);
  SpinEditMin->setRange(0, 59);
  Label2 = label("Label2", "：", 158, 28);
  SpinEditSec = spin("SpinEditSec", 170, 41);
  SpinEditSec->setRange(0, 59);
  Label4 = label("Label4", QCoreApplication::translate("KalvoraPlayerForm", "标题"), 16, 68);
  suiEditTitle = new QLineEdit(this);
  suiEditTitle->setObjectName("suiEditTitle");
  suiEditTitle->setGeometry(48, 64, 163, 21);
  suiButOk = new QPushButton(QCoreApplication::translate("KalvoraPlayerForm", "确定"), this);
  suiButOk->setObjectName("suiButOk");
  suiButOk->setGeometry(56, 112, 65, 25);
  suiButCancel = new QPushButton(QCoreApplication::translate("KalvoraPlayerForm", "取消"), this);
  suiButCancel->setObjectName("suiButCancel");
  suiButCancel->setGeometry(136, 112, 65, 25);
  connect(suiButOk, &QPushButton::clicked, this, [this] { suiButOkClick(); });
  // Esc reaches reject() as well: both end the dialog with Cancel and leave FTime and FTitle alone.
  connect(suiButCancel, &QPushButton::clicked, this, [this] { suiButCancelClick(); });
  // Seconds are not connected because they bound no other field.
  connect(SpinEditHour, &QSpinBox::valueChanged, this, [this] { KeepWithinLatestTime(); });
  connect(SpinEditMin, &QSpinBox::valueChanged, this, [this] { KeepWithinLatestTime(); });
}

void TFormAddUserMark::KeepWithinLatestTime() {
  const RClockParts latest = SplitClock(LatestTime);
  // If LatestTime splits into 2 h 30 min 15 s, choosing hour 2 caps minutes at 30, and minute 30
  // then caps seconds at 15. Choosing hour 1 restores 59 for both. Lowering a maximum pulls a
  // larger value down to it.
  const bool lastHour = static_cast<std::uint32_t>(SpinEditHour->value()) == latest.Hours;
  SpinEditMin->setMaximum(lastHour ? static_cast<int>(latest.Minutes) : 59);
  const bool lastMinute = lastHour && static_cast<std::uint32_t>(SpinEditMin->value()) == latest.Minutes;
  SpinEditSec->setMaximum(lastMinute ? static_cast<int>(latest.Seconds) : 59);
}

void TFormAddUserMark::showEvent(QShowEvent* event) {
  FormShow();
  QDialog::showEvent(event);
}

void TFormAddUserMark::FormShow() {
  // The milliseconds are dropped: the dialog edits whole seconds.
  RClockParts p = SplitClock(FTime);
  SpinEditHour->setValue(static_cast<int>(p.Hours));
  SpinEditMin->setValue(static_cast<int>(p.Minutes));
  SpinEditSec->setValue(static_cast<int>(p.Seconds));
  suiEditTitle->setText(QString::fromStdString(FTitle));
  suiEditTitle->setFocus();
}

void TFormAddUserMark::suiButOkClick() {
  // Whole seconds are turned into milliseconds: 1:02:03 gives 3600000 + 120000 + 3000 = 3723000.
  FTime = static_cast<std::uint32_t>(SpinEditHour->value()) * 3600000u +
          static_cast<std::uint32_t>(SpinEditMin->value()) * 60000u +
          static_cast<std::uint32_t>(SpinEditSec->value()) * 1000u;
  FTitle = suiEditTitle->text().toStdString();
  // FTime and FTitle are set before accept, so the caller reads them once the dialog has ended.
  accept();
}

void TFormAddUserMark::suiButCancelClick() {
  reject();
}

}  // namespace kalvora
