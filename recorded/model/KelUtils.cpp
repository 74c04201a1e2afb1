/*
 * Converts 32-bit millisecond times to and from clock text and joins path pieces. Formatting
 * splits a time into hours, minutes, seconds and milliseconds, with hours left unbounded.
 * ParseClock first tries a digits-only reader and otherwise splits the text into up to four signed
 * pieces. Both ways add the pieces in unsigned 32-bit arithmetic, so they agree, and large or
 * negative pieces wrap round. ParseClockInRange always splits and sums in 64 bits so that it can
 * reject what would wrap.
 */
#include "recorded/model/KelUtils.h"

#include <array>
#include <charconv>
#include <cstdio>

namespace kalvora {

// For example, 3723004 ms is 1 h 2 min 3 s 4 ms.
RClockParts SplitClock(uint32_t ms) {
  uint32_t totalSeconds = ms / 1000;
  uint32_t totalMinutes = totalSeconds / 60;
  return {totalMinutes / 60, totalMinutes % 60, totalSeconds % 60, ms % 1000};
}

std::string FormatClockMs(uint32_t ms) {
  RClockParts p = SplitClock(ms);
  char buf[48];
  std::snprintf(buf, sizeof buf, "%02u:%02u:%02u.%03u", p.Hours, p.Minutes, p.Seconds, p.Milliseconds);
  return buf;
}

std::string FormatClock(uint32_t ms) {
  char buf[40];
  std::snprintf(buf, sizeof buf, "%02u:%02u:%02u", ms / 3600000, (ms / 60000) % 60, (ms / 1000) % 60);
  return buf;
}

namespace {
// An optionally signed decimal integer that fits 32 bits, surrounding blanks allowed.
int32_t PieceToInt(std::string_view piece, std::string_view text) {
  // Only spaces and tabs are trimmed. A leading "+" is removed here because from_chars accepts
  // only "-".
  size_t b = piece.find_first_not_of(" \t");
  size_t e = piece.find_last_not_of(" \t");
  std::string_view s = b == std::string_view::npos ? std::string_view() : piece.substr(b, e - b + 1);
  if (!s.empty() && s[0] == '+') s.remove_prefix(1);
  int32_t v = 0;
  auto [ptr, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  // A trailing character, as in "1a", or a value beyond int32 makes this fail.
  if (s.empty() || ec != std::errc() || ptr != s.data() + s.size() || (s[0] == '-' && s.size() == 1)) {
    throw EClockError("'" + std::string(piece) + "' is not a valid integer value in clock text '" +
                      std::string(text) + "'");
  }
  return v;
}
}  // namespace

namespace {
// The form documents are written in, "h:m:s" or "h:m:s.z" with nothing but digits (at most nine
// each, so every piece fits), read without splitting; false for anything else, which takes the
// general way below with the same result.
bool ParsePlainClock(std::string_view text, uint32_t& ms) {
  // "hh:mm:ss.zzz", exactly as this system writes times, read by position.
  if (text.size() == 12 && text[2] == ':' && text[5] == ':' && text[8] == '.') {
    // Unsigned subtraction sends any byte below '0' to a huge value, so an OR below 10 proves that
    // every position holds a digit. Digits whose OR reaches 10, such as 8 and 2, fall through to
    // the general loop, which gives the same value.
    auto digit = [&](size_t i) { return static_cast<uint32_t>(static_cast<unsigned char>(text[i]) - '0'); };
    if ((digit(0) | digit(1) | digit(3) | digit(4) | digit(6) | digit(7) | digit(9) | digit(10) | digit(11)) <
        10) {
      ms = (digit(0) * 10 + digit(1)) * 3600000u + (digit(3) * 10 + digit(4)) * 60000u +
           (digit(6) * 10 + digit(7)) * 1000u + digit(9) * 100 + digit(10) * 10 + digit(11);
      return true;
    }
  }
  uint32_t parts[4] = {0, 0, 0, 0};
  size_t i = 0;
  int count = 0;
  for (;;) {
    size_t start = i;
    uint32_t v = 0;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9')
      v = v * 10 + static_cast<uint32_t>(text[i++] - '0');
    // At most nine digits keep v below 10^9, so it cannot overflow, and such a piece also fits
    // int32 when ClockPieces reads it.
    if (i == start || i - start > 9) return false;
    parts[count++] = v;
    if (i == text.size()) break;
    // Pieces one and two must be followed by ':', the third by '.', and nothing may follow a
    // fourth.
    char separator = count < 3 ? ':' : '.';
    if (count == 4 || text[i] != separator) return false;
    ++i;
  }
  if (count < 3) return false;
  ms = parts[3] + parts[1] * 60000u + parts[0] * 3600000u + parts[2] * 1000u;
  return true;
}
}  // namespace

namespace {
// The four pieces of a clock text as ParseClock reads them, the fourth 0 when it is missing.
std::array<int32_t, 4> ClockPieces(std::string_view text) {
  std::string_view pieces[4];
  size_t count = 0, start = 0;
  for (size_t i = 0; i <= text.size() && count < 4; ++i) {
    if (i == text.size() || text[i] == ':' || text[i] == '.' || text[i] == '\r' || text[i] == '\n') {
      // Adjacent separators yield no empty piece, so "1::2:3" reads as 1, 2, 3. Once four pieces
      // are found, the rest of the text is ignored.
      if (i > start) pieces[count++] = text.substr(start, i - start);
      start = i + 1;
    }
  }
  if (count < 3) throw EClockError("'" + std::string(text) + "' is not a clock text (hh:mm:ss[.zzz])");
  return {PieceToInt(pieces[0], text), PieceToInt(pieces[1], text), PieceToInt(pieces[2], text),
          count > 3 ? PieceToInt(pieces[3], text) : 0};
}
}  // namespace

uint32_t ParseClock(std::string_view text) {
  uint32_t plain = 0;
  if (ParsePlainClock(text, plain)) return plain;
  const auto p = ClockPieces(text);
  auto u = [](int32_t v) { return static_cast<uint32_t>(v); };
  // Negative pieces wrap round: "0:0:-1" gives 2^32 - 1000 = 4294966296.
  return u(p[3]) + u(p[1]) * 60000u + u(p[0]) * 3600000u + u(p[2]) * 1000u;
}

uint32_t ParseClockInRange(std::string_view text) {
  const auto p = ClockPieces(text);
  const bool negative = p[0] < 0 || p[1] < 0 || p[2] < 0 || p[3] < 0;
  // The sum is taken in 64 bits, which cannot overflow even with every piece at INT32_MAX. So
  // "1193:02:47.296" is seen as 4294967296 and rejected.
  const int64_t ms = int64_t(p[0]) * 3600000 + int64_t(p[1]) * 60000 + int64_t(p[2]) * 1000 + p[3];
  if (negative || ms > int64_t(UINT32_MAX))
    throw EClockRange("'" + std::string(text) + "' is out of range: times run from 00:00:00.000 to " +
                      FormatClockMs(UINT32_MAX));
  return static_cast<uint32_t>(ms);
}

std::string UrlFolder(std::string_view address) {
  size_t p = address.rfind('/');
  // Only '/' counts as a separator: "a/b/c.xml" gives "a/b/".
  return p == std::string_view::npos ? std::string() : std::string(address.substr(0, p + 1));
}

std::string JoinPath(std::string_view base, std::string_view name, char separator) {
  if (base.empty()) return std::string(name);
  if (name.empty()) return std::string(base);
  std::string r(base);
  if (r.back() != separator) r += separator;
  // For example, ("dir", "/x.asf", '/') gives "dir/x.asf", while ("dir", "//x", '/') keeps the
  // second slash and gives "dir//x".
  if (name.front() == separator) name.remove_prefix(1);
  r += name;
  return r;
}

}  // namespace kalvora
