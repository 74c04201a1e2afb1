// The live index document of the HTTP channel, in any bytes: it must read or be refused, never
// crash, and never yield more than the 100 newest entries.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "live/screen/LiveTimeline.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  tovik::RLiveIndex index;
  bool read = tovik::ReadLiveIndex(std::string_view(reinterpret_cast<const char*>(data), size), index);
  if (index.Entries.size() > 100) __builtin_trap();
  if (!read && (!index.Entries.empty() || index.NextIncrement != 0)) __builtin_trap();
  return 0;
}
