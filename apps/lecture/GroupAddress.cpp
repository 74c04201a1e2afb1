/*
 * Parses the command-line "GROUP:PORT" form into a group string and a port number.
 */
#include "apps/lecture/GroupAddress.h"

#include <charconv>

#include "apps/lecture/Command.h"

namespace lecture {

RGroupAddress ParseGroupAddress(const std::string& text) {
  // Splitting at the last colon keeps any colons inside the group, and a colon at index 0 means
  // there is no group.
  std::size_t colon = text.rfind(':');
  if (colon == std::string::npos || colon == 0) throw EUsage("expected GROUP:PORT, not \"" + text + "\"");
  const char* first = text.data() + colon + 1;
  const char* last = text.data() + text.size();
  unsigned port = 0;
  auto [end, ec] = std::from_chars(first, last, port);
  // The check end != last rejects trailing text such as "80x"; port 0 and ports above 65535 are
  // refused.
  if (first == last || ec != std::errc() || end != last || port == 0 || port > 65535)
    throw EUsage("the port must be 1..65535, not \"" + text.substr(colon + 1) + "\"");
  return {text.substr(0, colon), static_cast<std::uint16_t>(port)};
}

}  // namespace lecture
