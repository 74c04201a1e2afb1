#pragma once
// One line of a host script: "Name" (get), "Name = value" (put), "Name(arg, ...)" (method),
// "wait MS", "wait file "FILE" ["TEXT"]" (until the file is there, holding the text when one is
// given), "screenshot FILE", "resize WIDTH HEIGHT", "answer OK|Cancel|Yes|No" (the button for a
// modal box). Values are written "text" (with \" and \\ escapes), integers, decimal numbers, true /
// false, and records {1, "url", "mms"}.
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "common/com/Variant.h"

namespace lecture {

class EScriptSyntax : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

struct RScriptLine {
  enum TKind { Nothing, Get, Put, Call, Wait, WaitFile, Screenshot, Answer, Resize } Kind = Nothing;
  std::string Name;            // Get, Put, Call
  std::vector<TVariant> Args;  // Put: the value; Call: the arguments
  long WaitMs = 0;             // Wait
  std::string Path;            // Screenshot, WaitFile
  std::string Text;            // WaitFile: what the file must hold ("" for any content)
  std::string Button;          // Answer: "OK", "Cancel", "Yes" or "No", as written here
  int Width = 0, Height = 0;   // Resize: the container window's new size, 1 to 16384 each
};

// Blank lines and lines starting with "#" are Nothing. Throws EScriptSyntax.
RScriptLine ParseScriptLine(std::string_view line);
// A value the way a script writes it: "text" quoted and escaped, true / false, numbers, records
// in braces; "empty" for the empty value and "<object>" for an object.
std::string FormatScriptValue(const TVariant& value);

}  // namespace lecture
