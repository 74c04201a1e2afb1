/*
 * Answers the modal boxes that appear while a TModalAnswers lives. A timer polls for a new active
 * modal widget, takes a button from the source, and presses it. When there is no answer, or the
 * box has no such button, it closes the box with its most cautious button; a button the box lacks
 * is counted as a mismatch.
 */
#include "apps/lecture/ModalAnswers.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QMessageBox>
#include <cstdio>

namespace lecture {

namespace {

QMessageBox::StandardButton StandardButton(const std::string& button) {
  if (button == "OK") return QMessageBox::Ok;
  if (button == "Cancel") return QMessageBox::Cancel;
  if (button == "Yes") return QMessageBox::Yes;
  // Any other text, unknown words included, maps to No.
  return QMessageBox::No;
}

}  // namespace

TModalAnswers::TModalAnswers(TSource source)
    : FSource(std::move(source)), FBefore(QApplication::activeModalWidget()) {
  // Timers keep running inside the nested event loop of a modal box, so this sees every box.
  FTimer.setInterval(50);
  connect(&FTimer, &QTimer::timeout, this, [this] { Check(); });
  FTimer.start();
}

void TModalAnswers::Check() {
  QWidget* modal = QApplication::activeModalWidget();
  // Returns early for the box present at construction and for a box not yet shown.
  if (!modal || !modal->isVisible() || modal == FBefore) return;
  std::string line = "box \"" + modal->windowTitle().toStdString() + "\"";
  if (auto* box = qobject_cast<QMessageBox*>(modal)) line += ": " + box->text().toStdString();
  std::string button = FSource();
  if (!button.empty() && Press(modal, button)) {
    std::printf("%s -> %s\n", line.c_str(), button.c_str());
  } else {
    if (!button.empty()) {
      ++FMismatches;
      std::fprintf(stderr, "lecture host: the box \"%s\" has no %s button\n",
                   modal->windowTitle().toStdString().c_str(), button.c_str());
    }
    std::printf("%s -> closed unanswered\n", line.c_str());
    CloseCautiously(modal);
  }
  std::fflush(stdout);
}

bool TModalAnswers::Press(QWidget* modal, const std::string& button) {
  if (auto* box = qobject_cast<QMessageBox*>(modal)) {
    QAbstractButton* b = box->button(StandardButton(button));
    if (!b) return false;
    b->click();
    return true;
  }
  // Another dialog: a button with that caption, else what the answer means to any dialog.
  for (QAbstractButton* b : modal->findChildren<QAbstractButton*>()) {
    if (b->isVisible() &&
        b->text().remove('&').compare(QString::fromStdString(button), Qt::CaseInsensitive) == 0) {
      b->click();
      return true;
    }
  }
  auto* dialog = qobject_cast<QDialog*>(modal);
  if (!dialog) return false;
  // With no matching caption, OK and Yes accept the dialog; any other answer rejects it.
  if (button == "OK" || button == "Yes")
    dialog->accept();
  else
    dialog->reject();
  return true;
}

void TModalAnswers::CloseCautiously(QWidget* modal) {
  if (auto* box = qobject_cast<QMessageBox*>(modal)) {
    // The first button present in the order Cancel, No, Ok is pressed.
    for (auto sb : {QMessageBox::Cancel, QMessageBox::No, QMessageBox::Ok}) {
      if (QAbstractButton* b = box->button(sb)) {
        b->click();
        return;
      }
    }
  }
  // A modal widget that is not a dialog is simply closed.
  if (auto* dialog = qobject_cast<QDialog*>(modal))
    dialog->reject();
  else
    modal->close();
}

}  // namespace lecture
