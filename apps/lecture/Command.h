#pragma once
// Subcommands of the lecture program. Each lives in its own file and registers itself here, so a
// new tool is one new file.
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

namespace lecture {

using TCommandFn = std::function<int(const std::vector<std::string>& args)>;

struct RCommand {
  std::string Name;
  std::string Usage;    // arguments, shown by "lecture help"
  std::string Summary;  // one line
  TCommandFn Run;
  std::string Details = {};  // more lines for "lecture help NAME" and "lecture NAME --help" (optional)
};

std::vector<RCommand>& Commands();

// A subject that "lecture help NAME" explains beside the commands (the host-script lines, say).
struct RHelpTopic {
  std::string Name;
  std::string Summary;  // one line, listed by "lecture help"
  std::function<std::string()> Text;
};

std::vector<RHelpTopic>& HelpTopics();

struct TRegisterHelpTopic {
  TRegisterHelpTopic(RHelpTopic topic) { HelpTopics().push_back(std::move(topic)); }
};

struct TRegisterCommand {
  TRegisterCommand(RCommand command) { Commands().push_back(std::move(command)); }
};

// Thrown for wrong arguments: main prints the message with the command's usage and exits 2.
struct EUsage : std::runtime_error {
  using std::runtime_error::runtime_error;
};

}  // namespace lecture
