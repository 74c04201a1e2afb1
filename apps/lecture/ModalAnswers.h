#pragma once
// A host script must never hang on a modal box that a control opens (a message box, the about
// box). While it lives, every modal box that appears (one already open when it was made is left to
// whoever drives it) is answered with the button its source names
// ("OK", "Cancel", "Yes", "No"), or, when the source names none, closed with its cautious button
// (Cancel, then No, then the only one). Each box is printed on standard output as
//   box "CAPTION": TEXT -> BUTTON
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <functional>
#include <string>

class QWidget;

namespace lecture {

class TModalAnswers : public QObject {
 public:
  // Gives the button for the box that just appeared, or "" when there is none to give.
  using TSource = std::function<std::string()>;
  explicit TModalAnswers(TSource source);

  // Answers naming a button the box did not have (the box was then closed cautiously).
  int Mismatches() const { return FMismatches; }

 private:
  void Check();
  bool Press(QWidget* modal, const std::string& button);
  void CloseCautiously(QWidget* modal);

  TSource FSource;
  QPointer<QWidget> FBefore;
  QTimer FTimer;
  int FMismatches = 0;
};

}  // namespace lecture
