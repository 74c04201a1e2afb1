#include "recorded/model/KelUtils.h"

#include <charconv>
#include <cstdio>

namespace kalvora {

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
  size_t b = piece.find_first_not_of(" \t");
  size_t e = piece.find_last_not_of(" \t");
  std::string_view s = b == std::string_view::npos ? std::string_view() : piece.substr(b, e - b + 1);
  if (!s.empty() && s[0] == '+') s.remove_prefix(1);
  int32_t v = 0;
  auto [ptr, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  if (s.empty() || ec != std::errc() || ptr != s.data() + s.size() || (s[0] == '-' && s.size() == 1)) {
    throw EClockError("'" + std::string(piece) + "' is not a valid integer value in clock text '" +
                      std::string(text) + "'");
  }
  return v;
}
}  // namespace

uint32_t ParseClock(std::string_view text) {
  std::string_view pieces[4];
  size_t count = 0, start = 0;
  for (size_t i = 0; i <= text.size() && count < 4; ++i) {
    if (i == text.size() || text[i] == ':' || text[i] == '.' || text[i] == '\r' || text[i] == '\n') {
      if (i > start) pieces[count++] = text.substr(start, i - start);
      start = i + 1;
    }
  }
  if (count < 3) throw EClockError("'" + std::string(text) + "' is not a clock text (hh:mm:ss[.zzz])");
  uint32_t h = static_cast<uint32_t>(PieceToInt(pieces[0], text));
  uint32_t m = static_cast<uint32_t>(PieceToInt(pieces[1], text));
  uint32_t s = static_cast<uint32_t>(PieceToInt(pieces[2], text));
  uint32_t z = count > 3 ? static_cast<uint32_t>(PieceToInt(pieces[3], text)) : 0;
  return z + m * 60000u + h * 3600000u + s * 1000u;
}

std::string UrlFolder(std::string_view address) {
  size_t p = address.rfind('/');
  return p == std::string_view::npos ? std::string() : std::string(address.substr(0, p + 1));
}

std::string JoinPath(std::string_view base, std::string_view name, char separator) {
  if (base.empty()) return std::string(name);
  if (name.empty()) return std::string(base);
  std::string r(base);
  if (r.back() != separator) r += separator;
  if (name.front() == separator) name.remove_prefix(1);
  r += name;
  return r;
}

}  // namespace kalvora
