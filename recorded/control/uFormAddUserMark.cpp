#include "recorded/control/uFormAddUserMark.h"

#include <climits>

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
  auto spin = [this](const char* name, int x, int max) {
    auto* s = new QSpinBox(this);
    s->setObjectName(name);
    s->setRange(0, max);
    s->setGeometry(x, 24, 41, 21);
    return s;
  };
  Label3 = label("Label3", "时间", 16, 28);
  // Hours have no bound of their own; minutes and seconds stay within 0 to 59.
  SpinEditHour = spin("SpinEditHour", 56, INT_MAX / 3600000);
  Label1 = label("Label1", "：", 100, 28);
  SpinEditMin = spin("SpinEditMin", 112, 59);
  Label2 = label("Label2", "：", 156, 28);
  SpinEditSec = spin("SpinEditSec", 168, 59);
  Label4 = label("Label4", "标题", 16, 68);
  suiEditTitle = new QLineEdit(this);
  suiEditTitle->setObjectName("suiEditTitle");
  suiEditTitle->setGeometry(56, 64, 161, 21);
  suiButOk = new QPushButton("确定", this);
  suiButOk->setObjectName("suiButOk");
  suiButOk->setGeometry(56, 112, 65, 25);
  suiButCancel = new QPushButton("取消", this);
  suiButCancel->setObjectName("suiButCancel");
  suiButCancel->setGeometry(136, 112, 65, 25);
  connect(suiButOk, &QPushButton::clicked, this, [this] { suiButOkClick(); });
  connect(suiButCancel, &QPushButton::clicked, this, [this] { suiButCancelClick(); });
}

void TFormAddUserMark::showEvent(QShowEvent* event) {
  FormShow();
  QDialog::showEvent(event);
}

void TFormAddUserMark::FormShow() {
  RClockParts p = SplitClock(FTime);
  SpinEditHour->setValue(static_cast<int>(p.Hours));
  SpinEditMin->setValue(static_cast<int>(p.Minutes));
  SpinEditSec->setValue(static_cast<int>(p.Seconds));
  suiEditTitle->setText(QString::fromStdString(FTitle));
}

void TFormAddUserMark::suiButOkClick() {
  FTime = static_cast<std::uint32_t>(SpinEditHour->value()) * 3600000u +
          static_cast<std::uint32_t>(SpinEditMin->value()) * 60000u +
          static_cast<std::uint32_t>(SpinEditSec->value()) * 1000u;
  FTitle = suiEditTitle->text().toStdString();
  accept();
}

void TFormAddUserMark::suiButCancelClick() {
  reject();
}

}  // namespace kalvora
