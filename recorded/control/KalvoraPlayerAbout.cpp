#include "recorded/control/KalvoraPlayerAbout.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QScreen>

#include "recorded/control/KalvoraPictures.h"

namespace kalvora {

TKalvoraPlayerFormAbout::TKalvoraPlayerFormAbout()
    : QDialog(nullptr, Qt::Dialog | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint) {
  setObjectName("KalvoraPlayerFormAbout");
  setWindowTitle(QCoreApplication::translate("KalvoraPlayerAbout", "About"));
  setFixedSize(267, 127);
  CtlImage = new QToolButton(this);
  CtlImage->setObjectName("CtlImage");
  CtlImage->setAutoRaise(true);
  CtlImage->setGeometry(48, 16, 23, 22);
  CtlImage->setIconSize(QSize(19, 18));
  CtlImage->setIcon(QIcon(ControlPicture(19, 18)));
  NameLbl = new QLabel("KalvoraPlayerForm", this);
  NameLbl->setObjectName("NameLbl");
  QFont bold = NameLbl->font();
  bold.setBold(true);
  NameLbl->setFont(bold);
  NameLbl->move(80, 16);
  DescLbl = new QLabel(QCoreApplication::translate("KalvoraPlayerAbout", "Description"), this);
  DescLbl->setObjectName("DescLbl");
  DescLbl->move(80, 34);
  CopyrightLbl = new QLabel("Copyright © Brannok", this);
  CopyrightLbl->setObjectName("CopyrightLbl");
  CopyrightLbl->move(56, 72);
  OkBtn = new QPushButton(QCoreApplication::translate("KalvoraPlayerAbout", "OK"), this);
  OkBtn->setObjectName("OkBtn");
  OkBtn->setGeometry(96, 96, 75, 25);
  OkBtn->setDefault(true);
  connect(OkBtn, &QPushButton::clicked, this, &QDialog::accept);
  // Moves the dialog so its centre matches the screen's centre; with no screen it stays wherever
  // Qt places it.
  if (QScreen* screen = QGuiApplication::primaryScreen()) move(screen->geometry().center() - rect().center());
}

}  // namespace kalvora
