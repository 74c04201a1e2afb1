// Increment files of the live HTTP channel, as fetched bodies: any bytes must read as text and
// values or be refused, never crash. A value never holds the "#" that ends it, and a read file
// always has a type.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "live/screen/LiveTimeline.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view body(reinterpret_cast<const char*>(data), size);
  std::string text = tovik::IncrementText(body);
  if (body.find('\0') != std::string_view::npos && !text.empty()) __builtin_trap();
  tovik::RIncrement inc;
  // The body as it came too: the reader must not rely on the fetch having cleaned it.
  for (std::string_view t : {std::string_view(text), body}) {
    if (!tovik::ReadIncrement(std::string(t), inc)) continue;
    if (inc.Type.empty()) __builtin_trap();
    for (const std::string* v : {&inc.Url, &inc.Curl, &inc.Type})
      if (v->find('#') != std::string::npos) __builtin_trap();
  }
  return 0;
}
