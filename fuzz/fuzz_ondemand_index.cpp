// On-demand index documents as the broadcast viewer reads them. The first byte picks the form (odd:
// GHX, even: XML); the rest is the document. Whatever an index holds, its rows can be made and the
// searching step agrees with the scan at every entry's time and beside it.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "live/screen/OnDemandIndex.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  const std::int32_t form = data[0] % 2 ? tovik::ifGhx : tovik::ifXml;
  std::vector<tovik::TOBCKelInfo> entries;
  try {
    entries = tovik::ParseOnDemandIndex(std::string(reinterpret_cast<const char*>(data + 1), size - 1), form);
  } catch (const tovik::EIndexError&) {
    return 0;
  }
  tovik::IndexRows(entries);
  const auto count = static_cast<std::int32_t>(entries.size());
  bool sorted = true;
  for (std::int32_t i = 1; i < count; ++i) sorted = sorted && entries[i - 1].Time <= entries[i].Time;
  if (!sorted) return 0;
  for (const auto& e : entries)
    for (std::uint32_t p : {e.Time - 1, e.Time, e.Time + 1})
      if (tovik::DueIndexEntry(entries.data(), count, true, p) !=
          tovik::DueIndexEntry(entries.data(), count, false, p))
        std::abort();
  return 0;
}
