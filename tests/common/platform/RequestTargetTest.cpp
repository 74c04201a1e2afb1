/*
 * Checks two helpers for request targets. DecodeRequestTarget turns an origin-form or
 * absolute-form target into a percent-decoded path without its query. EscapeForLog turns any byte
 * string into one line of printable text.
 */
#include <gtest/gtest.h>

#include "common/platform/RequestTarget.h"

namespace lecture {
namespace {

// Decoding is a single pass, so %252e yields the literal %2e. Refused are raw or decoded control
// bytes, including NUL and DEL. So are malformed or truncated escapes, and targets that are
// neither rooted at / nor absolute URLs, such as * and the empty string.
TEST(RequestTarget, DecodesTheServedPathOfEveryFormAndRefusesControlCharacters) {
  struct {
    std::string Target;
    bool Ok;
    std::string Path;
  } cases[] = {
      {"/a/b.txt", true, "/a/b.txt"},
      {"/a%20b.txt?x=1&y", true, "/a b.txt"},
      {"/%E8%AF%BE.kcw", true, "/\xE8\xAF\xBE.kcw"},
      {"/%252e", true, "/%2e"},
      {"http://host:8080/live/screen.xml?t=1", true, "/live/screen.xml"},
      {"HTTP://HOST/a", true, "/a"},
      {"http://host", true, "/"},
      {"http://host?q", true, "/"},
      {"/a.txt%00.jpg", false, ""},
      {std::string("/a.txt\0.jpg", 11), false, ""},
      {"/a%0a.txt", false, ""},
      {"/a%0D%0Ab", false, ""},
      {"/a\x01", false, ""},
      {"/a%1b[31m", false, ""},
      {"/a%7f", false, ""},
      {"/a\x7f", false, ""},
      {"http://ho\nst/a", false, ""},
      {"/a%zz", false, ""},
      {"/a%4", false, ""},
      {"/a%", false, ""},
      {"a.txt", false, ""},
      {"*", false, ""},
      {"", false, ""},
  };
  for (const auto& c : cases) {
    // Pre-filled; only accepted targets compare the path, so what a refused one leaves there is
    // not checked.
    std::string path = "left over";
    EXPECT_EQ(DecodeRequestTarget(c.Target, path), c.Ok) << c.Target;
    if (c.Ok) EXPECT_EQ(path, c.Path) << c.Target;
  }
}

// Bytes come out as \xNN in lower-case hex when they are controls, space, backslash or DEL, or
// belong to invalid UTF-8. So do C1 breaks and Unicode line or direction characters. Ordinary
// multibyte text stays as it is.
TEST(RequestTarget, LogTextKeepsToOneLineOfFieldsWhateverItHolds) {
  struct {
    std::string Text;
    std::string Logged;
  } cases[] = {
      {"/lesson/a.kcw", "/lesson/a.kcw"},
      {"/\xE8\xAF\xBE\xE4\xBB\xB6.kcw", "/\xE8\xAF\xBE\xE4\xBB\xB6.kcw"},
      {"/x\nGET /forged 200 1", "/x\\x0aGET\\x20/forged\\x20200\\x201"},
      {"/a\r\x1b[31mred", "/a\\x0d\\x1b[31mred"},
      {std::string("/a\0b", 4), "/a\\x00b"},
      {"/back\\slash", "/back\\x5cslash"},
      {"/\x7f", "/\\x7f"},
      {"/\xC2\x85", "/\\xc2\\x85"},                         // NEL, a C1 line break
      {"/\xE2\x80\xA8", "/\\xe2\\x80\\xa8"},                // line separator
      {"/\xE2\x80\xAEtxt.exe", "/\\xe2\\x80\\xaetxt.exe"},  // right-to-left override
      {"/\xFF\xC3", "/\\xff\\xc3"},                         // no UTF-8
      {"/\xC0\xAF", "/\\xc0\\xaf"},                         // an overlong slash
      {"/\xED\xA0\x80", "/\\xed\\xa0\\x80"},                // a surrogate
  };
  for (const auto& c : cases) EXPECT_EQ(EscapeForLog(c.Text), c.Logged);
}

}  // namespace
}  // namespace lecture
