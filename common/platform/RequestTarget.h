#pragma once
// The request target of an HTTP request as the static server reads it, and the escaping of what a
// client sent before it goes into a log line.
#include <string>
#include <string_view>

namespace lecture {

// The decoded path of a request target: the origin form ("/path?query") or the absolute form
// ("http://host/path?query", whose path it is; without one it names "/"). The query is dropped and
// percent escapes are decoded. Returns false (the server answers 400) for a target in another
// form, a malformed escape, and a NUL or other control character in the path, raw or encoded: no
// file of a lecture is named so, and such bytes are what forged log lines and truncated names are
// made of.
bool DecodeRequestTarget(std::string_view target, std::string& path);

// The text as it may go into one line of a log: printable ASCII and well-formed UTF-8 letters stay
// as they are; spaces, backslashes, control characters (C0, DEL, C1, line and paragraph separators,
// direction overrides) and bytes that are no UTF-8 become \xHH, so that a field never holds a blank
// and no line can be broken, forged or recoloured from outside.
std::string EscapeForLog(std::string_view text);

}  // namespace lecture
