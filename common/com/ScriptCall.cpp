/*
 * Parses one line of a test script into an RScriptLine and formats values in the same syntax.
 * TParser walks a string_view by position, skipping blanks before every token and throwing
 * EScriptSyntax with the column on any error. ParseScriptLine returns blank and '#' lines with
 * default fields. It recognises wait, wait file, resize, answer and screenshot by their first
 * word. Anything else is read as a member name followed by "= value" for a put, "(args)" for a
 * call, or nothing for a get. FormatScriptValue escapes text exactly as Text() reads it.
 */
#include "common/com/ScriptCall.h"

#include <strings.h>

#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace lecture {

namespace {

class TParser {
 public:
  explicit TParser(std::string_view s) : FText(s) {}

  void Blanks() {
    while (FPos < FText.size() && std::isspace(static_cast<unsigned char>(FText[FPos]))) ++FPos;
  }
  bool AtEnd() {
    Blanks();
    return FPos >= FText.size();
  }
  // Skipping blanks first lets "( 1 , 2 )" parse like "(1,2)".
  bool Take(char c) {
    Blanks();
    if (FPos < FText.size() && FText[FPos] == c) {
      ++FPos;
      return true;
    }
    return false;
  }
  [[noreturn]] void Fail(const std::string& what) {
    // The column is 1-based: a failure at position 0 reports column 1.
    throw EScriptSyntax(what + " at column " + std::to_string(FPos + 1) + ": " + std::string(FText));
  }
  std::string Name() {
    Blanks();
    std::size_t b = FPos;
    while (FPos < FText.size() &&
           (std::isalnum(static_cast<unsigned char>(FText[FPos])) || FText[FPos] == '_'))
      ++FPos;
    // Names start with a letter or underscore; "2x" fails.
    if (b == FPos || std::isdigit(static_cast<unsigned char>(FText[b]))) Fail("name expected");
    return std::string(FText.substr(b, FPos - b));
  }
  // The word w, standing alone, is next: it is taken.
  bool TakeWord(std::string_view w) {
    Blanks();
    if (FText.substr(FPos, w.size()) != w) return false;
    const std::size_t after = FPos + w.size();
    // "wait files" does not take "file" because an 's' follows it.
    if (after < FText.size() &&
        (std::isalnum(static_cast<unsigned char>(FText[after])) || FText[after] == '_'))
      return false;
    FPos = after;
    return true;
  }
  // Takes everything left, trimmed at both ends, so AtEnd is true afterwards.
  std::string_view Rest() {
    Blanks();
    auto r = FText.substr(FPos);
    while (!r.empty() && std::isspace(static_cast<unsigned char>(r.back()))) r.remove_suffix(1);
    FPos = FText.size();
    return r;
  }

  TVariant Value(int depth = 0) {
    // Bounds the recursion through nested records.
    if (depth > 32) Fail("records nested too deeply");
    Blanks();
    if (FPos >= FText.size()) Fail("value expected");
    char c = FText[FPos];
    if (c == '"') return TVariant::FromUtf8(Text());
    if (c == '{') {
      ++FPos;
      TRecord r;
      if (!Take('}')) {
        // Record fields are positional, with no names, and "{}" is an empty record. "{1,}" fails
        // with "name expected" because '}' cannot start a value.
        do r.Fields.push_back(Value(depth + 1));
        while (Take(','));
        if (!Take('}')) Fail("'}' expected");
      }
      return TVariant(std::move(r));
    }
    // A leading '.' goes to Number, so ".5" is 0.5.
    if (c == '-' || c == '+' || c == '.' || std::isdigit(static_cast<unsigned char>(c))) return Number();
    std::string word = Name();
    if (word == "true") return TVariant(true);
    if (word == "false") return TVariant(false);
    if (word == "empty") return TVariant();
    Fail("unknown value '" + word + "'");
  }

 private:
  std::string Text() {
    ++FPos;  // opening quote
    std::string r;
    while (FPos < FText.size()) {
      char c = FText[FPos++];
      if (c == '"') return r;
      if (c == '\\') {
        if (FPos >= FText.size()) break;
        c = FText[FPos++];
        if (c != '"' && c != '\\') Fail(std::string("unknown escape \\") + c);
      }
      r += c;
    }
    Fail("unterminated text");
  }
  TVariant Number() {
    std::size_t b = FPos;
    if (FText[FPos] == '-' || FText[FPos] == '+') ++FPos;
    // A '.' or an exponent makes the number a double. Otherwise it must fit in 32 bits, so "42" is
    // VT_I4 and "3000000000" is out of range.
    bool decimal = false;
    while (FPos < FText.size() &&
           (std::isdigit(static_cast<unsigned char>(FText[FPos])) || FText[FPos] == '.')) {
      decimal |= FText[FPos] == '.';
      ++FPos;
    }
    // An exponent, as large and small numbers are written back ("1.2e+49").
    if (FPos < FText.size() && (FText[FPos] == 'e' || FText[FPos] == 'E')) {
      std::size_t e = FPos + 1;
      if (e < FText.size() && (FText[e] == '-' || FText[e] == '+')) ++e;
      // "1e" with no digits leaves the 'e' unread, for the caller to reject as unexpected text.
      if (e < FText.size() && std::isdigit(static_cast<unsigned char>(FText[e]))) {
        while (e < FText.size() && std::isdigit(static_cast<unsigned char>(FText[e]))) ++e;
        FPos = e;
        decimal = true;
      }
    }
    std::string digits(FText.substr(b, FPos - b));
    char* end = nullptr;
    if (decimal) {
      double d = std::strtod(digits.c_str(), &end);
      // "1.2.3" leaves text after strtod stops. "1e999" overflows to infinity; both fail.
      if (*end || !std::isfinite(d)) Fail("malformed number");
      return TVariant(d);
    }
    errno = 0;
    long long v = std::strtoll(digits.c_str(), &end, 10);
    if (*end || errno || digits == "-" || digits == "+") Fail("malformed number");
    if (v < INT32_MIN || v > INT32_MAX) Fail("integer out of range");
    return TVariant(static_cast<std::int32_t>(v));
  }

  std::string_view FText;
  std::size_t FPos = 0;
};

}  // namespace

RScriptLine ParseScriptLine(std::string_view line) {
  TParser p(line);
  RScriptLine r;
  if (p.AtEnd() || p.Take('#')) return r;
  r.Name = p.Name();
  // Checked before plain wait because "file" would otherwise be read as a value.
  if (r.Name == "wait" && p.TakeWord("file")) {
    TVariant path = p.AtEnd() ? TVariant() : p.Value();
    // The text is optional and defaults to empty.
    TVariant text = p.AtEnd() ? TVariant::FromUtf8("") : p.Value();
    if (!p.AtEnd() || path.Type() != VT_BSTR || path.AsUtf8().empty() || text.Type() != VT_BSTR)
      p.Fail("wait file takes a file's name and a text it must hold, both quoted");
    r.Kind = RScriptLine::WaitFile;
    r.Path = path.AsUtf8();
    r.Text = text.AsUtf8();
    return r;
  }
  // A command word with nothing after it, such as a bare "wait" or "resize", falls through and is
  // read as a get of a member of that name.
  if (r.Name == "wait" && !p.AtEnd()) {
    TVariant ms = p.Value();
    if (!p.AtEnd() || ms.Type() != VT_I4 || ms.AsLong() < 0) p.Fail("wait takes a number of milliseconds");
    r.Kind = RScriptLine::Wait;
    r.WaitMs = ms.AsLong();
    return r;
  }
  if (r.Name == "resize" && !p.AtEnd()) {
    TVariant width = p.Value();
    // A missing height becomes empty, which fails side(), so both sides are required.
    TVariant height = p.AtEnd() ? TVariant() : p.Value();
    auto side = [](const TVariant& v) { return v.Type() == VT_I4 && v.AsLong() >= 1 && v.AsLong() <= 16384; };
    if (!p.AtEnd() || !side(width) || !side(height))
      p.Fail("resize takes a width and a height from 1 to 16384");
    r.Kind = RScriptLine::Resize;
    r.Width = width.AsLong();
    r.Height = height.AsLong();
    return r;
  }
  if (r.Name == "answer" && !p.AtEnd()) {
    std::string_view button = p.Rest();
    for (const char* b : {"OK", "Cancel", "Yes", "No"})
      if (button.size() == std::strlen(b) && strncasecmp(button.data(), b, button.size()) == 0) r.Button = b;
    if (r.Button.empty()) p.Fail("answer takes OK, Cancel, Yes or No");
    r.Kind = RScriptLine::Answer;
    return r;
  }
  if (r.Name == "screenshot" && !p.AtEnd()) {
    r.Kind = RScriptLine::Screenshot;
    // The path is the raw rest of the line, not a quoted value.
    r.Path = std::string(p.Rest());
    return r;
  }
  if (p.Take('=')) {
    r.Kind = RScriptLine::Put;
    // Exactly one value follows '='; "x = 1, 2" fails as unexpected text.
    r.Args.push_back(p.Value());
  } else if (p.Take('(')) {
    r.Kind = RScriptLine::Call;
    if (!p.Take(')')) {
      do r.Args.push_back(p.Value());
      while (p.Take(','));
      if (!p.Take(')')) p.Fail("')' expected");
    }
  } else {
    r.Kind = RScriptLine::Get;
  }
  if (!p.AtEnd()) p.Fail("unexpected text");
  return r;
}

std::string FormatScriptValue(const TVariant& v) {
  switch (v.Type()) {
    case VT_EMPTY:
      return "empty";
    case VT_BOOL:
      return v.AsBool() ? "true" : "false";
    case VT_BSTR: {
      std::string r = "\"";
      for (char c : v.AsUtf8()) {
        // Mirrors the escapes Text() accepts.
        if (c == '"' || c == '\\') r += '\\';
        r += c;
      }
      return r + "\"";
    }
    case VT_RECORD: {
      std::string r = "{";
      const auto& f = v.AsRecord().Fields;
      for (std::size_t i = 0; i < f.size(); ++i) r += (i ? ", " : "") + FormatScriptValue(f[i]);
      return r + "}";
    }
    case VT_DISPATCH:
    case VT_UNKNOWN:
      return "<object>";
    default:
      // Numbers and any other type take their text from AsUtf8.
      return v.AsUtf8();
  }
}

}  // namespace lecture
