#pragma once
// Message boxes go through this seam: programs install a real dialog, tests a recorder that
// answers as told and remembers what was asked.
#include <string>

namespace lecture {

enum class TMsgIcon { None, Information, Question, Warning, Error };
enum class TMsgButtons { Ok, OkCancel, YesNo, YesNoCancel };
enum class TMsgResult { Ok = 1, Cancel = 2, Yes = 6, No = 7 };

class IMessageBox {
 public:
  virtual ~IMessageBox() = default;
  // Shows text with caption modally and returns the button chosen.
  virtual TMsgResult Show(const std::string& text, const std::string& caption, TMsgIcon icon,
                          TMsgButtons buttons) = 0;
};

// The installed message box. Until one is installed, messages go to standard error and every
// question is answered with its cautious button (Cancel or No), so nothing is destroyed unasked.
IMessageBox& MessageBoxes();
// nullptr restores the default. The caller keeps ownership.
void SetMessageBox(IMessageBox* box);

}  // namespace lecture
