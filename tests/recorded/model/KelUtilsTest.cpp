/*
 * Tests the clock and path helpers: formatting milliseconds as clock text and splitting them into
 * parts, the lenient ParseClock that wraps in 32 bits, ParseClockInRange that refuses what would
 * wrap, and JoinPath and UrlFolder.
 */
#include <gtest/gtest.h>

#include "recorded/model/KelUtils.h"

namespace kalvora {
namespace {

TEST(KelUtils, FormatsClockText) {
  struct {
    uint32_t ms;
    const char* withMs;
    const char* withoutMs;
  } cases[] = {
      {0, "00:00:00.000", "00:00:00"},
      {3723004, "01:02:03.004", "01:02:03"},
      {3723999, "01:02:03.999", "01:02:03"},  // dropped, not rounded
      {360000000, "100:00:00.000", "100:00:00"},
      {0xFFFFFFFFu, "1193:02:47.295", "1193:02:47"},  // -1 read as unsigned
  };
  // Hours have no width limit, and when milliseconds are left out they are dropped, not rounded.
  for (auto& c : cases) {
    EXPECT_EQ(FormatClockMs(c.ms), c.withMs);
    EXPECT_EQ(FormatClock(c.ms), c.withoutMs);
  }
  RClockParts p = SplitClock(3723004);
  EXPECT_EQ(p.Hours, 1u);
  EXPECT_EQ(p.Minutes, 2u);
  EXPECT_EQ(p.Seconds, 3u);
  EXPECT_EQ(p.Milliseconds, 4u);
}

TEST(KelUtils, ParsesClockText) {
  struct {
    const char* text;
    uint32_t ms;
  } cases[] = {
      {"01:02:03.004", 3723004},
      {"1.2.3:4", 3723004},
      {"00:00:05", 5000},
      {"0:0:1.5", 1005},
      {"0:90:0", 5400000},
      {"::0:0:7.500", 7500},
      {"1:2:3.4.junk", 3723004},
      {"0\n0\r\n9", 9000},
      {"-0:0:1", 1000},
      {"1193:02:47.295", 0xFFFFFFFFu},
      {"+1:0:0", 3600000},
      {"1:2:3.", 3723000},
      {"0000000001:00:00", 3600000},
      {"000000001:0:0.000000001", 3600001},
  };
  // The digits after the point are read as a plain millisecond count, so .5 is 5 ms and .000000001
  // is 1; fields are not bounded, so 90 minutes gives 5400000.
  for (auto& c : cases) {
    EXPECT_EQ(ParseClock(c.text), c.ms) << c.text;
    EXPECT_EQ(ParseClockInRange(c.text), c.ms) << c.text << ": within the range, both read alike";
  }
  // Fewer than three fields, stray non-digits, or an hour value with more digits than 32 bits can
  // hold fail both parsers alike.
  for (const char* bad : {"", "12:30", "a:b:c", "1:2:x", "1:2:3.x", "1:2:3 4", "99999999999:0:0", "1:-:3"}) {
    EXPECT_THROW(ParseClock(bad), EClockError) << bad;
    EXPECT_THROW(ParseClockInRange(bad), EClockError) << bad;
  }
}

// Times 32-bit milliseconds cannot hold wrap round in ParseClock, as courseware times always have;
// ParseClockInRange refuses them instead of reading another time.
TEST(KelUtils, RefusesClockTextOutOfRangeWhereAsked) {
  struct {
    const char* text;
    uint32_t wrapped;
  } cases[] = {
      {"1193:02:47.296", 0},     {"99999999:99:99.999", 138656575u}, {"0:-1:0", 0xFFFF15A0u},
      {"0:0:0.-1", 0xFFFFFFFFu}, {"2000000:0:0", 1634811904u},
  };
  // 1193:02:47.296 is exactly 2^32 ms and wraps to 0; a minus inside a field makes it negative, so
  // minus one minute wraps to 2^32 minus 60000, 0xFFFF15A0.
  for (auto& c : cases) {
    EXPECT_EQ(ParseClock(c.text), c.wrapped) << c.text;
    EXPECT_THROW(ParseClockInRange(c.text), EClockRange) << c.text;
  }
}

TEST(KelUtils, JoinsAndCutsPaths) {
  struct {
    const char *base, *name;
    char sep;
    const char* joined;
  } cases[] = {
      {"C:\\a\\", "\\b.xml", '\\', "C:\\a\\b.xml"},
      {"C:\\a", "b.xml", '\\', "C:\\a\\b.xml"},
      {"x/", "//y", '/', "x//y"},
      {"", "name", '/', "name"},
      {"base", "", '/', "base"},
      {"a\\", "/b", '/', "a\\/b"},  // the other slash is left alone
      {"http://h/c/", "p.html", '/', "http://h/c/p.html"},
  };
  // Only one separator is dropped where the base ends with one and the name starts with one, so x/
  // plus //y keeps two; the other slash kind is never treated as the separator.
  for (auto& c : cases) EXPECT_EQ(JoinPath(c.base, c.name, c.sep), c.joined) << c.base << " + " << c.name;

  EXPECT_EQ(UrlFolder("http://h/c/x.kcw"), "http://h/c/");
  EXPECT_EQ(UrlFolder("http://h/c/"), "http://h/c/");
  // Only forward slashes count, so a path with only backslashes has no folder.
  EXPECT_EQ(UrlFolder("c:\\no\\slash"), "");
  EXPECT_EQ(UrlFolder(""), "");
}

}  // namespace
}  // namespace kalvora
