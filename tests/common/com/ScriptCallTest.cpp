/*
 * Tests the script line parser and the value formatter. ParseScriptLine turns one text line into
 * an RScriptLine whose Kind decides which fields are filled: Name and Args for gets, puts and
 * calls, and WaitMs, Path, Text, Width, Height or Button for the other commands. It throws
 * EScriptSyntax on malformed input. FormatScriptValue writes a TVariant as script text, and the
 * last test feeds that text back through ParseScriptLine to check that it reads back as the same
 * value.
 */
#include <gtest/gtest.h>

#include <tuple>

#include "common/com/ScriptCall.h"
#include "tests/common/com/ComTestSupport.h"

namespace lecture {
namespace {

// Each case gives the line and the Kind, Name and Args it must produce. Blank lines and lines
// starting with # parse to Nothing, with an empty name and no args.
TEST(ScriptCallTest, ParsesEveryKindOfLine) {
  struct RCase {
    const char* Line;
    RScriptLine::TKind Kind;
    std::string Name;
    std::vector<TVariant> Args;
  };
  // In the CourseWare case the script text is "/tmp/a \"b\" \\c.kcw", so the parsed string holds a
  // literal quote pair and one backslash. A braced list becomes an unnamed TRecord, and braces may
  // nest or be empty.
  const RCase cases[] = {
      {"", RScriptLine::Nothing, "", {}},
      {"   # a comment", RScriptLine::Nothing, "", {}},
      {"Length", RScriptLine::Get, "Length", {}},
      {"  ShowMode = 1 ", RScriptLine::Put, "ShowMode", {TVariant(1)}},
      {"CourseWare = \"/tmp/a \\\"b\\\" \\\\c.kcw\"",
       RScriptLine::Put,
       "CourseWare",
       {TVariant(u"/tmp/a \"b\" \\c.kcw")}},
      {"Play()", RScriptLine::Call, "Play", {}},
      {"SetAccessories(\"a\", \"\", \"视频\")",
       RScriptLine::Call,
       "SetAccessories",
       {TVariant(u"a"), TVariant(u""), TVariant(u"视频")}},
      {"ShowAccessories(1, -2, true, false, 0, 3)",
       RScriptLine::Call,
       "ShowAccessories",
       {TVariant(1), TVariant(-2), TVariant(true), TVariant(false), TVariant(0), TVariant(3)}},
      {"CoursewareSpec = {1, \"http://h/c.kcw\", \"mms\"}",
       RScriptLine::Put,
       "CoursewareSpec",
       {TVariant(TRecord{"", {TVariant(1), TVariant(u"http://h/c.kcw"), TVariant(u"mms")}})}},
      {"Volume = 0.5", RScriptLine::Put, "Volume", {TVariant(0.5)}},
      {"Nested({{1}, {}})",
       RScriptLine::Call,
       "Nested",
       {TVariant(TRecord{"", {TVariant(TRecord{"", {TVariant(1)}}), TVariant(TRecord{})}})}},
  };
  for (auto& c : cases) {
    // Labels any failed expectation with the input line, so a failing case can be told apart from
    // the others in the table.
    SCOPED_TRACE(c.Line);
    RScriptLine r = ParseScriptLine(c.Line);
    EXPECT_EQ(r.Kind, c.Kind);
    EXPECT_EQ(r.Name, c.Name);
    EXPECT_EQ(r.Args, c.Args);
  }
  // The wait command takes a bare non-negative integer, kept in WaitMs.
  RScriptLine wait = ParseScriptLine("wait 1500");
  EXPECT_EQ(wait.Kind, RScriptLine::Wait);
  EXPECT_EQ(wait.WaitMs, 1500);
  // The wait file command takes a quoted path and an optional second quoted string. Quoting keeps
  // the space in "/tmp/a b.xml", and escapes inside the text are decoded to text="m 1". Without
  // the second string, Text is empty.
  for (auto [line, path, text] :
       {std::tuple{"wait file \"/tmp/go\"", "/tmp/go", ""},
        {"wait file \"/tmp/a b.xml\" \"text=\\\"m 1\\\"\"", "/tmp/a b.xml", "text=\"m 1\""}}) {
    RScriptLine waitFile = ParseScriptLine(line);
    EXPECT_EQ(waitFile.Kind, RScriptLine::WaitFile) << line;
    EXPECT_EQ(waitFile.Path, path) << line;
    EXPECT_EQ(waitFile.Text, text) << line;
  }
  // The screenshot path is unquoted and runs to the end of the line. Inner spaces are kept and
  // trailing spaces are dropped.
  RScriptLine shot = ParseScriptLine("screenshot /tmp/out dir/shot.png  ");
  EXPECT_EQ(shot.Kind, RScriptLine::Screenshot);
  EXPECT_EQ(shot.Path, "/tmp/out dir/shot.png");
  // The resize command takes exactly two integers, width then height.
  RScriptLine resize = ParseScriptLine("resize 1280 900");
  EXPECT_EQ(resize.Kind, RScriptLine::Resize);
  EXPECT_EQ(resize.Width, 1280);
  EXPECT_EQ(resize.Height, 900);
  // Button names are matched without regard to case, stored in the capitalised form, and
  // surrounding spaces are ignored.
  for (auto [line, button] : {std::pair{"answer OK", "OK"},
                              {"answer  cancel ", "Cancel"},
                              {"answer YES", "Yes"},
                              {"answer no", "No"}}) {
    RScriptLine answer = ParseScriptLine(line);
    EXPECT_EQ(answer.Kind, RScriptLine::Answer) << line;
    EXPECT_EQ(answer.Button, button) << line;
  }
}

// Every line here must throw EScriptSyntax. The list covers unclosed or trailing-comma calls, a
// missing name or value, unknown escapes such as \n, bare words, numbers too large to hold, and
// wait or wait file with wrong arguments. It also covers unknown buttons, a resize with a zero,
// oversized or fractional size, and exponents with no digits.
TEST(ScriptCallTest, RejectsMalformedLines) {
  for (const char* line : {"Play(",
                           "Play(1,)",
                           "= 3",
                           "A = ",
                           "A = \"open",
                           "A = \"bad \\n escape\"",
                           "A = maybe",
                           "A = 99999999999",
                           "A B",
                           "wait -5",
                           "wait soon",
                           "wait file",
                           "wait file /tmp/go",
                           "wait file \"\"",
                           "wait file \"/tmp/go\" 3",
                           "wait file \"/tmp/go\" \"a\" \"b\"",
                           "wait files \"/tmp/go\"",
                           "A = {1, 2",
                           "1abc",
                           "answer Maybe",
                           "answer OK Cancel",
                           "resize 10",
                           "resize 0 10",
                           "resize 10 20000",
                           "resize 10 20 30",
                           "resize 1.5 2",
                           "A = 1e",
                           "A = 2e+",
                           "A = 1e400"}) {
    SCOPED_TRACE(line);
    EXPECT_THROW(ParseScriptLine(line), EScriptSyntax);
  }
}

// FormatScriptValue prints an empty variant as the word empty and booleans as true or false.
// Strings are quoted with their quotes and backslashes escaped, and records are printed as a
// braced list of their fields.
TEST(ScriptCallTest, FormatsValuesTheWayScriptsWriteThem) {
  struct RCase {
    TVariant Value;
    const char* Text;
  };
  const RCase cases[] = {
      {TVariant(), "empty"},
      {TVariant(true), "true"},
      {TVariant(false), "false"},
      {TVariant(-5), "-5"},
      {TVariant(std::int16_t(7)), "7"},
      {TVariant(0.25), "0.25"},
      {TVariant(1.2e49), "1.2e+49"},  // large and small numbers are written with an exponent
      {TVariant(-1e-7), "-1e-07"},
      {TVariant(u"say \"hi\" \\ 视频"), "\"say \\\"hi\\\" \\\\ 视频\""},
      {TVariant(TRecord{"", {TVariant(0), TVariant(u""), TVariant(u"")}}), "{0, \"\", \"\"}"},
  };
  for (auto& c : cases) {
    EXPECT_EQ(FormatScriptValue(c.Value), c.Text);
    // What is printed parses back to the same value (integers come back as long).
    if (c.Value.Type() != VT_EMPTY && c.Value.Type() != VT_I2) {
      // Prefixing "X = " makes the text a put line, so the single parsed argument is the value
      // read back.
      EXPECT_EQ(ParseScriptLine(std::string("X = ") + c.Text).Args[0], c.Value);
    }
  }
}

}  // namespace
}  // namespace lecture
