/*
 * Decides how the static server's answers may be cached, and evaluates conditional requests
 * against a file's stamp. The date parser is built from small helpers that consume a prefix of a
 * string_view only when it matches. This lets ParseHttpDate try each of the three date forms on a
 * fresh copy of the input. NotModified and RangeStillApplies compare request headers with the tag
 * from EntityTagOf and with dates read by ParseHttpDate, to the whole second.
 */
#include "common/platform/HttpCaching.h"

#include <cstdio>
#include <ctime>

namespace lecture {

namespace {

const char* const kDays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
const char* const kLongDays[] = {"Sunday",   "Monday", "Tuesday", "Wednesday",
                                 "Thursday", "Friday", "Saturday"};
const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                               "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

bool AllDigits(std::string_view s) {
  if (s.empty()) return false;
  for (char c : s)
    if (c < '0' || c > '9') return false;
  return true;
}

// The decimal value of n digits at the start of s, consumed; -1 when they are not there.
int TakeNumber(std::string_view& s, std::size_t n) {
  // On failure nothing is consumed and callers store the -1 into tm, where TakeTime's range test
  // or Finish rejects it; a missing year becomes -1 - 1900 and fails the tm_year test.
  if (s.size() < n || !AllDigits(s.substr(0, n))) return -1;
  int v = 0;
  for (std::size_t i = 0; i < n; ++i) v = v * 10 + (s[i] - '0');
  s.remove_prefix(n);
  return v;
}

bool Take(std::string_view& s, std::string_view what) {
  // substr clamps to the end, so a shorter s never matches and stays untouched.
  if (s.substr(0, what.size()) != what) return false;
  s.remove_prefix(what.size());
  return true;
}

int TakeMonth(std::string_view& s) {
  for (int m = 0; m < 12; ++m)
    if (Take(s, kMonths[m])) return m;
  return -1;
}

bool TakeDayName(std::string_view& s, const char* const* names) {
  for (int d = 0; d < 7; ++d)
    if (Take(s, names[d])) return true;
  return false;
}

// "HH:MM:SS" into tm.
bool TakeTime(std::string_view& s, std::tm& tm) {
  tm.tm_hour = TakeNumber(s, 2);
  if (!Take(s, ":")) return false;
  tm.tm_min = TakeNumber(s, 2);
  if (!Take(s, ":")) return false;
  tm.tm_sec = TakeNumber(s, 2);
  return tm.tm_hour >= 0 && tm.tm_hour < 24 && tm.tm_min >= 0 && tm.tm_min < 60 && tm.tm_sec >= 0 &&
         tm.tm_sec < 61;
}

bool Finish(std::tm& tm, std::int64_t& out) {
  if (tm.tm_mday < 1 || tm.tm_mday > 31 || tm.tm_mon < 0 || tm.tm_year < 0) return false;
  // timegm reads tm as UTC; the day name was only skipped, never checked against the date.
  out = static_cast<std::int64_t>(::timegm(&tm));
  return true;
}

std::string_view Trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

// The tag of a member of an entity-tag list without its weakness mark, for weak comparison.
std::string_view Opaque(std::string_view tag) {
  return tag.substr(0, 2) == "W/" ? tag.substr(2) : tag;
}

}  // namespace

TCacheKind CacheKindOf(std::string_view path) {
  constexpr std::string_view folder = "/resource/screen/";
  std::size_t slash = path.rfind('/');
  // Only the characters just before the name are compared with the folder. So
  // "/resource/screen/inc12.dat" matches, with its last slash at 16 and 17 characters before the
  // name, and so does any longer path ending in that folder.
  if (slash == std::string_view::npos || slash + 1 < folder.size() ||
      path.substr(slash + 1 - folder.size(), folder.size()) != folder)
    return TCacheKind::Revalidated;
  std::string_view name = path.substr(slash + 1);
  // For example, "inc12.dat" has the digits "12" between prefix and suffix, while "inc.dat" is too
  // short and stays Revalidated.
  if (name.size() > 7 && name.substr(0, 3) == "inc" && name.substr(name.size() - 4) == ".dat" &&
      AllDigits(name.substr(3, name.size() - 7)))
    return TCacheKind::Immutable;
  if (name.size() > 4 && name.substr(name.size() - 4) == ".jpg" && AllDigits(name.substr(0, name.size() - 4)))
    return TCacheKind::Immutable;
  return TCacheKind::Revalidated;
}

const char* CacheControlFor(TCacheKind kind, unsigned status) {
  if (status != 200 && status != 206 && status != 304) return "no-store";
  return kind == TCacheKind::Immutable ? "public, max-age=31536000, immutable" : "no-cache";
}

std::string EntityTagOf(const RFileStamp& stamp) {
  char tag[96];
  // Each field is written in lower-case hex: seconds 255, nanos 16, size 10 and inode 1 give
  // "ff.10-a-1" in quotes. Four 64-bit values with the separators, quotes and terminator take at
  // most 70 bytes.
  std::snprintf(tag, sizeof tag, "\"%llx.%llx-%llx-%llx\"",
                static_cast<unsigned long long>(stamp.ModifiedSeconds),
                static_cast<unsigned long long>(stamp.ModifiedNanos),
                static_cast<unsigned long long>(stamp.Size), static_cast<unsigned long long>(stamp.Inode));
  return tag;
}

std::string HttpDate(std::int64_t unixSeconds) {
  std::time_t t = static_cast<std::time_t>(unixSeconds);
  std::tm tm{};
  ::gmtime_r(&t, &tm);
  char text[40];
  std::snprintf(text, sizeof text, "%s, %02d %s %04d %02d:%02d:%02d GMT", kDays[tm.tm_wday], tm.tm_mday,
                kMonths[tm.tm_mon], tm.tm_year + 1900, tm.tm_hour, tm.tm_min, tm.tm_sec);
  return text;
}

bool ParseHttpDate(std::string_view s, std::int64_t& out) {
  s = Trim(s);
  std::tm tm{};
  std::string_view rest = s;
  // IMF-fixdate: "Sun, 06 Nov 1994 08:49:37 GMT".
  if (TakeDayName(rest, kDays) && Take(rest, ", ")) {
    tm.tm_mday = TakeNumber(rest, 2);
    if (!Take(rest, " ") || (tm.tm_mon = TakeMonth(rest)) < 0 || !Take(rest, " ")) return false;
    tm.tm_year = TakeNumber(rest, 4) - 1900;
    return Take(rest, " ") && TakeTime(rest, tm) && rest == " GMT" && Finish(tm, out);
  }
  // RFC 850: "Sunday, 06-Nov-94 08:49:37 GMT"; a two-digit year more than 50 years ahead is past.
  rest = s;
  // For "Sunday, 06-Nov-94 ...", the IMF branch took "Sun" but failed on ", ", so rest starts over
  // here with the long day names.
  if (TakeDayName(rest, kLongDays) && Take(rest, ", ")) {
    tm.tm_mday = TakeNumber(rest, 2);
    if (!Take(rest, "-") || (tm.tm_mon = TakeMonth(rest)) < 0 || !Take(rest, "-")) return false;
    int year = TakeNumber(rest, 2);
    if (year < 0) return false;
    // Years below 70 count from 2000: "05" gives tm_year 105 (2005), while "94" gives 94 (1994).
    tm.tm_year = year < 70 ? year + 100 : year;
    return Take(rest, " ") && TakeTime(rest, tm) && rest == " GMT" && Finish(tm, out);
  }
  // asctime: "Sun Nov  6 08:49:37 1994".
  rest = s;
  if (TakeDayName(rest, kDays) && Take(rest, " ")) {
    // After the month, asctime pads a one-digit day with a space, as in "Nov  6", so a second
    // space means one digit follows.
    if ((tm.tm_mon = TakeMonth(rest)) < 0 || !Take(rest, " ")) return false;
    if (Take(rest, " "))
      tm.tm_mday = TakeNumber(rest, 1);
    else
      tm.tm_mday = TakeNumber(rest, 2);
    if (!Take(rest, " ") || !TakeTime(rest, tm) || !Take(rest, " ")) return false;
    tm.tm_year = TakeNumber(rest, 4) - 1900;
    return rest.empty() && Finish(tm, out);
  }
  return false;
}

bool NotModified(const char* ifNoneMatch, const char* ifModifiedSince, const RFileStamp& stamp) {
  if (ifNoneMatch) {
    const std::string tag = EntityTagOf(stamp);
    std::string_view list = ifNoneMatch;
    while (!list.empty()) {
      std::size_t comma = list.find(',');
      std::string_view member = Trim(list.substr(0, comma));
      // Opaque strips "W/" from the request's member only, and the file's own tag is strong, so a
      // member W/"ff.10-a-1" matches "ff.10-a-1". Empty members between commas trim to nothing and
      // never match.
      if (member == "*" || Opaque(member) == tag) return true;
      list = comma == std::string_view::npos ? std::string_view() : list.substr(comma + 1);
    }
    return false;
  }
  std::int64_t since = 0;
  // A present If-None-Match decides alone, even when nothing in it matched. The date test ignores
  // ModifiedNanos because HTTP dates carry whole seconds.
  return ifModifiedSince && ParseHttpDate(ifModifiedSince, since) && stamp.ModifiedSeconds <= since;
}

bool RangeStillApplies(const char* ifRange, const RFileStamp& stamp) {
  if (!ifRange) return true;
  std::string_view value = Trim(ifRange);
  // A weak tag begins with W, not a quote, so it goes to the date parse and fails there.
  if (!value.empty() && value.front() == '"') return value == EntityTagOf(stamp);
  std::int64_t date = 0;
  return ParseHttpDate(value, date) && date == stamp.ModifiedSeconds;
}

}  // namespace lecture
