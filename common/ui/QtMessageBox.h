#pragma once
// The real message box of the programs.
#include "common/platform/MessageBox.h"

namespace lecture {

class TQtMessageBox : public IMessageBox {
 public:
  TMsgResult Show(const std::string& text, const std::string& caption, TMsgIcon icon,
                  TMsgButtons buttons) override;
};

// Installs one process-wide TQtMessageBox (needs a QApplication).
void InstallQtMessageBox();

}  // namespace lecture
