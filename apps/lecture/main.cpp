// The lecture program: one entry point, one subcommand per file (see Command.h). Help and the
// version are handled here for every subcommand alike.
#include <algorithm>
#include <cstdio>
#include <exception>

#include "apps/lecture/Command.h"

namespace lecture {
// Both lists are made on first use, so they exist whenever they are first reached, even during
// another file's static initialisation.
std::vector<RCommand>& Commands() {
  static std::vector<RCommand> commands;
  return commands;
}
std::vector<RHelpTopic>& HelpTopics() {
  static std::vector<RHelpTopic> topics;
  return topics;
}
}  // namespace lecture

using namespace lecture;

namespace {

void PrintHelp(FILE* out) {
  // Sorts a copy, so the registered order of the commands stays as it is.
  auto list = Commands();
  std::sort(list.begin(), list.end(), [](auto& a, auto& b) { return a.Name < b.Name; });
  std::fprintf(out, "usage: lecture COMMAND [ARGS]\n       lecture --version\n\n");
  for (auto& c : list)
    std::fprintf(out, "  %-12s %s\n      lecture %s %s\n", c.Name.c_str(), c.Summary.c_str(), c.Name.c_str(),
                 c.Usage.c_str());
  std::fprintf(out, "\n'lecture help COMMAND' or 'lecture COMMAND --help' shows one command's help.\n");
  for (auto& t : HelpTopics())
    std::fprintf(out, "'lecture help %s': %s\n", t.Name.c_str(), t.Summary.c_str());
}

void PrintCommandHelp(FILE* out, const RCommand& c) {
  std::fprintf(out, "usage: lecture %s %s\n\n%s\n", c.Name.c_str(), c.Usage.c_str(), c.Summary.c_str());
  if (!c.Details.empty()) std::fprintf(out, "\n%s\n", c.Details.c_str());
}

const RHelpTopic* FindTopic(const std::string& name) {
  for (auto& t : HelpTopics())
    if (t.Name == name) return &t;
  return nullptr;
}

const RCommand* Find(const std::string& name) {
  for (auto& c : Commands())
    if (c.Name == name) return &c;
  return nullptr;
}

// Exit status 2 marks a usage error here and everywhere else in main.
int UnknownCommand(const std::string& name) {
  std::fprintf(stderr, "lecture: unknown command '%s'; 'lecture --help' lists the commands\n", name.c_str());
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  if (args.empty()) {
    // With no command, the help goes to standard error and the exit status is 2, as for any usage
    // error.
    PrintHelp(stderr);
    return 2;
  }
  const std::string& first = args[0];
  if (first == "--version") {
    std::printf("lecture %s\n", LECTURE_VERSION);
    return 0;
  }
  if (first == "help" || first == "--help" || first == "-h") {
    if (args.size() == 1) {
      PrintHelp(stdout);
      return 0;
    }
    // With one name after help, that name is looked up as a command first and then as a help
    // topic.
    const RCommand* c = args.size() == 2 ? Find(args[1]) : nullptr;
    if (args.size() > 2) {
      std::fprintf(stderr, "lecture help: expected at most one COMMAND\n");
      return 2;
    }
    if (!c) {
      const RHelpTopic* topic = args.size() == 2 ? FindTopic(args[1]) : nullptr;
      if (!topic) return UnknownCommand(args[1]);
      std::fputs(topic->Text().c_str(), stdout);
      return 0;
    }
    PrintCommandHelp(stdout, *c);
    return 0;
  }
  const RCommand* c = Find(first);
  if (!c) return UnknownCommand(first);
  std::vector<std::string> rest(args.begin() + 1, args.end());
  // Asked for anywhere among the arguments, since a person adds it to the line that failed.
  if (std::any_of(rest.begin(), rest.end(), [](auto& a) { return a == "--help" || a == "-h"; })) {
    PrintCommandHelp(stdout, *c);
    return 0;
  }
  try {
    // The command's own return value becomes the exit status. EUsage is caught first so that it
    // also prints the usage line and exits with 2; any other exception exits with 1.
    return c->Run(rest);
  } catch (const EUsage& e) {
    std::fprintf(stderr, "lecture %s: %s\nusage: lecture %s %s\n", first.c_str(), e.what(), first.c_str(),
                 c->Usage.c_str());
    return 2;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "lecture %s: %s\n", first.c_str(), e.what());
    return 1;
  }
}
