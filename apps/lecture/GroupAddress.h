#pragma once
// "GROUP:PORT", the multicast screen channel as a live configuration names it, on the command line.
#include <cstdint>
#include <string>

namespace lecture {

struct RGroupAddress {
  std::string Group;
  std::uint16_t Port = 0;
};

// Splits at the last ":"; the port must be 1..65535. Throws EUsage otherwise. Whether the group is
// a multicast address is for the socket to say.
RGroupAddress ParseGroupAddress(const std::string& text);

}  // namespace lecture
