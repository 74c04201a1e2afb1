/*
 * Checks TVariant::ChangeType against Automation coercion rules, including the HRESULT it throws
 * through EComError when a conversion fails. It also checks the UTF-8 and UTF-16 helpers, which
 * replace malformed sequences with U+FFFD.
 */
#include <gtest/gtest.h>

#include "common/com/ComError.h"
#include "common/com/Variant.h"
#include "tests/common/com/ComTestSupport.h"

namespace lecture {
namespace {

// Runs f and returns the code of any EComError it throws, or S_OK if it returns normally. Other
// exception types are not caught here.
HRESULT CodeOf(const std::function<void()>& f) {
  try {
    f();
  } catch (const EComError& e) {
    return e.Code();
  }
  return S_OK;
}

// True converts to the integer -1. Doubles round half to even, so 2.5 gives 2, 3.5 gives 4 and
// -2.5 gives -2. Any nonzero number converts to true, and an empty variant becomes 0, an empty
// string or false.
TEST(VariantTest, ConvertsInTheAutomationManner) {
  struct RCase {
    TVariant From;
    TVarType To;
    TVariant Expected;
  };
  const RCase cases[] = {
      {TVariant(), VT_I4, TVariant(0)},
      {TVariant(), VT_BSTR, TVariant(u"")},
      {TVariant(), VT_BOOL, TVariant(false)},
      {TVariant(true), VT_I4, TVariant(-1)},
      {TVariant(true), VT_BSTR, TVariant(u"True")},
      {TVariant(std::int16_t(-7)), VT_I4, TVariant(-7)},
      {TVariant(70000), VT_R8, TVariant(70000.0)},
      {TVariant(2.5), VT_I4, TVariant(2)},
      {TVariant(3.5), VT_I4, TVariant(4)},
      {TVariant(-2.5), VT_I2, TVariant(std::int16_t(-2))},
      {TVariant(0.5), VT_BOOL, TVariant(true)},
      {TVariant(u"-12"), VT_I4, TVariant(-12)},
      {TVariant(u"1.25"), VT_R8, TVariant(1.25)},
      {TVariant(u"TRUE"), VT_BOOL, TVariant(true)},
      {TVariant(u"0"), VT_BOOL, TVariant(false)},
      {TVariant(1.5), VT_BSTR, TVariant(u"1.5")},
      {TVariant(-3), VT_BSTR, TVariant(u"-3")},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.From.AsUtf8() + " to " + std::to_string(c.To));
    EXPECT_EQ(c.From.ChangeType(c.To), c.Expected);
  }
}

// The number 40000 is beyond the 16-bit range and 1e10 is beyond the 32-bit range, so both give
// DISP_E_OVERFLOW. Strings that are not numbers, including the empty string and a value too large
// for a double, give a type mismatch. So does a record converted either way.
TEST(VariantTest, RefusesWhatCannotConvert) {
  struct RCase {
    TVariant From;
    TVarType To;
    HRESULT Expected;
  };
  const RCase cases[] = {
      {TVariant(u"ten"), VT_I4, DISP_E_TYPEMISMATCH},
      {TVariant(u""), VT_I4, DISP_E_TYPEMISMATCH},
      {TVariant(u"1e999"), VT_R8, DISP_E_TYPEMISMATCH},
      {TVariant(40000), VT_I2, DISP_E_OVERFLOW},
      {TVariant(1e10), VT_I4, DISP_E_OVERFLOW},
      {TVariant(TRecord{}), VT_I4, DISP_E_TYPEMISMATCH},
      {TVariant(TRecord{}), VT_BSTR, DISP_E_TYPEMISMATCH},
      {TVariant(5), VT_RECORD, DISP_E_TYPEMISMATCH},
      {TVariant(5), VT_DISPATCH, DISP_E_TYPEMISMATCH},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.From.Type()) + " to " + std::to_string(c.To));
    EXPECT_EQ(CodeOf([&] { c.From.ChangeType(c.To); }), c.Expected);
  }
}

TEST(VariantTest, Utf16RoundTripsAndRepairsBrokenText) {
  const std::string text = "视频 über 𝄞";
  EXPECT_EQ(ToUtf8(ToUtf16(text)), text);
  // Each invalid byte becomes its own U+FFFD. The truncated pair gives two replacements, the
  // overlong C0 AF gives two, and the encoded surrogate ED A0 80 gives three.
  EXPECT_EQ(ToUtf16("\xE8\xA7"), u"\uFFFD\uFFFD");  // cut short
  EXPECT_EQ(ToUtf16("a\xC0\xAF"
                    "b"),
            u"a\uFFFD\uFFFDb");                               // overlong
  EXPECT_EQ(ToUtf16("\xED\xA0\x80"), u"\uFFFD\uFFFD\uFFFD");  // encoded surrogate
  // A lone high surrogate turns into U+FFFD, written in UTF-8 as the three bytes EF BF BD.
  EXPECT_EQ(ToUtf8(std::u16string(1, char16_t(0xD800)) + u"x"), "\xEF\xBF\xBDx");
}

}  // namespace
}  // namespace lecture
