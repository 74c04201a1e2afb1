/*
 * Routes message boxes to an installed IMessageBox, or else to a fallback that prints to standard
 * error and answers without asking anyone.
 */
#include "common/platform/MessageBox.h"

#include <cstdio>

namespace lecture {

namespace {

class TStderrMessageBox : public IMessageBox {
 public:
  TMsgResult Show(const std::string& text, const std::string& caption, TMsgIcon,
                  TMsgButtons buttons) override {
    std::fprintf(stderr, "[%s] %s\n", caption.c_str(), text.c_str());
    switch (buttons) {
      case TMsgButtons::Ok:
        return TMsgResult::Ok;
      case TMsgButtons::YesNo:
        return TMsgResult::No;
      // OkCancel and YesNoCancel both end as Cancel.
      default:
        return TMsgResult::Cancel;
    }
  }
};

IMessageBox*& Installed() {
  // A function-local static is null before any SetMessageBox, whatever the order of static
  // initialisation.
  static IMessageBox* box = nullptr;
  return box;
}

}  // namespace

IMessageBox& MessageBoxes() {
  static TStderrMessageBox fallback;
  return Installed() ? *Installed() : fallback;
}

void SetMessageBox(IMessageBox* box) {
  Installed() = box;
}

}  // namespace lecture
