// The lecture program: one entry point, one subcommand per file (see Command.h).
#include <algorithm>
#include <cstdio>
#include <exception>

#include "apps/lecture/Command.h"

namespace lecture {
std::vector<RCommand>& Commands() {
  static std::vector<RCommand> commands;
  return commands;
}
}  // namespace lecture

using namespace lecture;

static void PrintHelp(FILE* out) {
  auto list = Commands();
  std::sort(list.begin(), list.end(), [](auto& a, auto& b) { return a.Name < b.Name; });
  std::fprintf(out, "usage: lecture COMMAND [ARGS]\n\n");
  for (auto& c : list) std::fprintf(out, "  %-12s %s\n      %s %s\n", c.Name.c_str(), c.Summary.c_str(), c.Name.c_str(), c.Usage.c_str());
}

int main(int argc, char** argv) {
  if (argc < 2 || std::string(argv[1]) == "help" || std::string(argv[1]) == "--help") {
    PrintHelp(argc < 2 ? stderr : stdout);
    return argc < 2 ? 2 : 0;
  }
  std::string name = argv[1];
  for (auto& c : Commands()) {
    if (c.Name != name) continue;
    try {
      return c.Run(std::vector<std::string>(argv + 2, argv + argc));
    } catch (const EUsage& e) {
      std::fprintf(stderr, "lecture %s: %s\nusage: lecture %s %s\n", name.c_str(), e.what(), name.c_str(), c.Usage.c_str());
      return 2;
    } catch (const std::exception& e) {
      std::fprintf(stderr, "lecture %s: %s\n", name.c_str(), e.what());
      return 1;
    }
  }
  std::fprintf(stderr, "lecture: unknown command '%s'\n", name.c_str());
  PrintHelp(stderr);
  return 2;
}
