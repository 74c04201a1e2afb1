#pragma once
// One line of a host script: "Name" (get), "Name = value" (put), "Name(arg, ...)" (method),
// "wait MS", "screenshot FILE", and the mouse of a person in front of the window: "move X Y",
// "click X Y", "drag X1 Y1 X2 Y2" (window coordinates). Values are written "text" (with \" and \\ escapes),
// integers, decimal numbers, true / false, and records {1, "url", "mms"}.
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
  enum TKind { Nothing, Get, Put, Call, Wait, Screenshot, Move, Click, Drag } Kind = Nothing;
  std::string Name;            // Get, Put, Call
  std::vector<TVariant> Args;  // Put: the value; Call: the arguments
  long WaitMs = 0;             // Wait
  std::string Path;            // Screenshot
  std::vector<int> Points;     // Move, Click: x y; Drag: x1 y1 x2 y2
};

// Blank lines and lines starting with "#" are Nothing. Throws EScriptSyntax.
RScriptLine ParseScriptLine(std::string_view line);
// A value the way a script writes it: "text" quoted and escaped, true / false, numbers, records
// in braces; "empty" for the empty value and "<object>" for an object.
std::string FormatScriptValue(const TVariant& value);

}  // namespace lecture
