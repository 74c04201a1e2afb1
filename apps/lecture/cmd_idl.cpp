// lecture idl LIBRARY: prints the type library of a component library as IDL.
#include <cstdio>

#include "apps/lecture/Command.h"
#include "apps/lecture/ComponentLibraries.h"
#include "common/com/ComCreate.h"

namespace lecture {
namespace {

int Idl(const std::vector<std::string>& args) {
  if (args.size() != 1) throw EUsage("one library expected");
  std::string path = FindComponentLibrary(args[0]);
  if (path.empty()) throw std::runtime_error("component library " + args[0] + " not found");
  const TTypeLib* lib = LoadComModule(path).GetTypeLib();
  std::fputs(lib->ToIdl().c_str(), stdout);
  return 0;
}

TRegisterCommand reg({"idl", "LIBRARY", "print the type library of a component library (name or path) as IDL",
                      Idl});

}  // namespace
}  // namespace lecture
