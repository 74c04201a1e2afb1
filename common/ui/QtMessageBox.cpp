/*
 * Shows a modal QMessageBox as the IMessageBox implementation. Show maps the requested icon and
 * button set onto Qt's, runs the dialog, and maps the pressed button back to a TMsgResult.
 * InstallQtMessageBox registers one static instance through SetMessageBox, so later message box
 * calls reach it.
 */
#include "common/ui/QtMessageBox.h"

#include <QMessageBox>

namespace lecture {

TMsgResult TQtMessageBox::Show(const std::string& text, const std::string& caption, TMsgIcon icon,
                               TMsgButtons buttons) {
  QMessageBox box;
  box.setWindowTitle(QString::fromStdString(caption));
  box.setText(QString::fromStdString(text));
  switch (icon) {
    case TMsgIcon::None:
      box.setIcon(QMessageBox::NoIcon);
      break;
    case TMsgIcon::Information:
      box.setIcon(QMessageBox::Information);
      break;
    case TMsgIcon::Question:
      box.setIcon(QMessageBox::Question);
      break;
    case TMsgIcon::Warning:
      box.setIcon(QMessageBox::Warning);
      break;
    case TMsgIcon::Error:
      box.setIcon(QMessageBox::Critical);
      break;
  }
  switch (buttons) {
    case TMsgButtons::Ok:
      box.setStandardButtons(QMessageBox::Ok);
      break;
    case TMsgButtons::OkCancel:
      box.setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel);
      break;
    case TMsgButtons::YesNo:
      box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
      break;
    case TMsgButtons::YesNoCancel:
      box.setStandardButtons(QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
      break;
  }
  // exec blocks until the box closes; any answer other than Ok, Yes or No, including Cancel or
  // closing the window, becomes Cancel.
  switch (box.exec()) {
    case QMessageBox::Ok:
      return TMsgResult::Ok;
    case QMessageBox::Yes:
      return TMsgResult::Yes;
    case QMessageBox::No:
      return TMsgResult::No;
    default:
      return TMsgResult::Cancel;
  }
}

void InstallQtMessageBox() {
  // Static, so the pointer handed to SetMessageBox stays valid for the rest of the process;
  // repeated calls register the same instance again.
  static TQtMessageBox box;
  SetMessageBox(&box);
}

}  // namespace lecture
