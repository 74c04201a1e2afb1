// The registry store file, in any bytes: it must parse or fail with an error naming the line,
// never crash. A store that parsed, written out and parsed again, writes out the same text, and
// every key and value it lists reads back.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "common/platform/RegistryStore.h"

namespace {

void ReadEverything(const lecture::TRegistryData& data, const std::string& key, int depth) {
  if (depth > 64) return;
  for (const std::string& name : data.ValueNames(key))
    if (!data.Read(key, name)) __builtin_trap();
  for (const std::string& sub : data.SubKeys(key)) {
    std::string path = key.empty() ? sub : key + "\\" + sub;
    if (!data.KeyExists(path)) __builtin_trap();
    ReadEverything(data, path, depth + 1);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  lecture::TRegistryData store;
  try {
    store = lecture::TRegistryData::Parse(std::string_view(reinterpret_cast<const char*>(data), size));
  } catch (const lecture::ERegistry&) {
    return 0;
  }
  std::string text = store.Serialize();
  lecture::TRegistryData again = lecture::TRegistryData::Parse(text);
  if (again.Serialize() != text) __builtin_trap();
  ReadEverything(store, "", 0);
  return 0;
}
