// lecture unregister [LIBRARY...]: removes what register wrote.
#include "apps/lecture/Command.h"

namespace lecture {

int RunRegistration(const std::vector<std::string>& args, bool reg);

namespace {
TRegisterCommand reg({"unregister", "[LIBRARY...]", "remove the registrations of the component libraries",
                      [](const std::vector<std::string>& args) { return RunRegistration(args, false); }});
}  // namespace

}  // namespace lecture
