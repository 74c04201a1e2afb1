// lecture register [LIBRARY...]: writes the registrations of the component libraries (all shipped
// ones by default) into the registry store, so hosts can create their controls by ProgID.
#include <cstdio>

#include "apps/lecture/Command.h"
#include "apps/lecture/ComponentLibraries.h"
#include "common/com/ComCreate.h"
#include "common/platform/RegistryStore.h"

namespace lecture {

// Shared by register and unregister: each named (or shipped) library is found and told to
// (un)register itself. A library named explicitly must exist; shipped ones not built are skipped.
int RunRegistration(const std::vector<std::string>& args, bool reg) {
  bool explicitNames = !args.empty();
  const auto& names = explicitNames ? args : ShippedComponentLibraries();
  int done = 0, failed = 0;
  for (auto& name : names) {
    std::string path = FindComponentLibrary(name);
    if (path.empty()) {
      std::fprintf(stderr, "%s: component library %s not found\n", explicitNames ? "error" : "skipped",
                   name.c_str());
      failed += explicitNames;
      continue;
    }
    try {
      reg ? RegisterLibrary(path) : UnregisterLibrary(path);
      std::printf("%s %s\n", reg ? "registered" : "unregistered", path.c_str());
      ++done;
    } catch (const EComError& e) {
      std::fprintf(stderr, "error: %s\n", e.what());
      ++failed;
    }
  }
  if (done) std::printf("registry: %s\n", TRegistryStore::DefaultPath().c_str());
  return failed || !done ? 1 : 0;
}

namespace {
TRegisterCommand reg(
    {"register", "[LIBRARY...]",
     "register the component libraries (by name, e.g. KalvoraPlayer, or path) for creation by ProgID",
     [](const std::vector<std::string>& args) { return RunRegistration(args, true); }});
}  // namespace

}  // namespace lecture
