#pragma once
// Stands in for the message box in tests: remembers every message and answers as told.
#include <deque>
#include <string>
#include <vector>

#include "common/platform/MessageBox.h"

namespace lecture::test {

class TMessageBoxRecorder : public IMessageBox {
 public:
  struct RMessage {
    std::string Text;
    std::string Caption;
    TMsgIcon Icon;
    TMsgButtons Buttons;
  };
  // Installs itself for its lifetime.
  TMessageBoxRecorder() { SetMessageBox(this); }
  ~TMessageBoxRecorder() override { SetMessageBox(nullptr); }

  std::vector<RMessage> Messages;
  // Answers given in turn; when they run out, the first button (Ok or Yes) is the answer.
  std::deque<TMsgResult> Answers;

  TMsgResult Show(const std::string& text, const std::string& caption, TMsgIcon icon,
                  TMsgButtons buttons) override {
    Messages.push_back({text, caption, icon, buttons});
    if (Answers.empty())
      return buttons == TMsgButtons::YesNo || buttons == TMsgButtons::YesNoCancel ? TMsgResult::Yes
                                                                                  : TMsgResult::Ok;
    TMsgResult r = Answers.front();
    Answers.pop_front();
    return r;
  }
};

}  // namespace lecture::test
