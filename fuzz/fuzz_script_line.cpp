// Lines of a host script, in any bytes: each must parse or fail with a syntax error, never crash.
// A value the parser took, written the way a script writes it, must parse again to the same text.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "common/com/ScriptCall.h"

namespace {

void Line(std::string_view line) {
  lecture::RScriptLine r;
  try {
    r = lecture::ParseScriptLine(line);
  } catch (const lecture::EScriptSyntax&) {
    return;
  }
  for (const lecture::TVariant& v : r.Args) {
    std::string text = lecture::FormatScriptValue(v);
    lecture::RScriptLine again = lecture::ParseScriptLine("x = " + text);
    if (again.Kind != lecture::RScriptLine::Put || lecture::FormatScriptValue(again.Args.at(0)) != text)
      __builtin_trap();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view script(reinterpret_cast<const char*>(data), size);
  Line(script);  // as one line, whatever it holds
  std::size_t start = 0;
  while (start <= script.size()) {
    std::size_t end = script.find('\n', start);
    if (end == std::string_view::npos) end = script.size();
    Line(script.substr(start, end - start));
    start = end + 1;
  }
  return 0;
}
