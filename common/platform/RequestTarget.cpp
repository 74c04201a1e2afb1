/*
 * Decodes an HTTP request target into a path and escapes client text for log lines.
 * DecodeRequestTarget refuses control bytes both before and after percent decoding and drops an
 * absolute form's scheme and authority. EscapeForLog walks the text, keeping printable ASCII and
 * well-formed UTF-8 that is no formatting code point, and writes every other byte as \xHH.
 */
#include "common/platform/RequestTarget.h"

#include <cstdint>

namespace lecture {

namespace {

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

bool IsControl(unsigned char c) {
  return c < 0x20 || c == 0x7f;
}

bool StartsWithNoCase(std::string_view s, std::string_view prefix) {
  if (s.size() < prefix.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i) {
    char c = s[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != prefix[i]) return false;
  }
  return true;
}

// The length of the well-formed UTF-8 sequence at the start of s (2 to 4 bytes) and its code
// point, or 0.
std::size_t Utf8Sequence(std::string_view s, std::uint32_t& code) {
  const auto b0 = static_cast<unsigned char>(s[0]);
  // Lead bytes F0–F4 give four, E0 and above three, C2–DF two; C0, C1 and continuation bytes give
  // 0.
  std::size_t n = b0 >= 0xf0 && b0 <= 0xf4 ? 4 : b0 >= 0xe0 ? 3 : b0 >= 0xc2 && b0 <= 0xdf ? 2 : 0;
  // Lead bytes F5–FF fall into the three-byte branch above and are refused here, as is a sequence
  // cut short by the end of s.
  if (n == 0 || (n == 3 && b0 > 0xef) || s.size() < n) return 0;
  // The lead byte keeps its low 7 - n bits: 0x7f >> 2 = 0x1f for two bytes, 0x0f for three, 0x07
  // for four.
  code = b0 & (0x7f >> n);
  for (std::size_t i = 1; i < n; ++i) {
    const auto b = static_cast<unsigned char>(s[i]);
    if ((b & 0xc0) != 0x80) return 0;
    code = (code << 6) | (b & 0x3f);
  }
  const std::uint32_t least[] = {0, 0, 0x80, 0x800, 0x10000};
  // Overlong forms are refused: E0 80 80 decodes to 0, below 0x800. So are values past U+10FFFF
  // and surrogates.
  if (code < least[n] || code > 0x10ffff || (code >= 0xd800 && code <= 0xdfff)) return 0;
  return n;
}

// Code points that move or break a line, or change how the following text reads.
bool IsFormatting(std::uint32_t code) {
  return code <= 0x9f || code == 0x2028 || code == 0x2029 || (code >= 0x202a && code <= 0x202e) ||
         (code >= 0x2066 && code <= 0x2069) || code == 0x200e || code == 0x200f || code == 0x061c;
}

}  // namespace

bool DecodeRequestTarget(std::string_view target, std::string& path) {
  path.clear();
  for (char c : target)
    if (IsControl(static_cast<unsigned char>(c))) return false;
  if (StartsWithNoCase(target, "http://") || StartsWithNoCase(target, "https://")) {
    // The absolute form a client sends to a proxy: the authority goes, the path stays.
    std::size_t end = target.find_first_of("/?", target.find("//") + 2);
    // No path, or a query straight after the authority, names the root.
    if (end == std::string_view::npos || target[end] != '/') {
      path.push_back('/');
      return true;
    }
    target.remove_prefix(end);
  }
  if (target.empty() || target[0] != '/') return false;
  target = target.substr(0, target.find('?'));
  for (std::size_t i = 0; i < target.size(); ++i) {
    char c = target[i];
    if (c == '%') {
      // Checking i + 2 < size first keeps both hex reads inside the target, so a "%4" at the end
      // is malformed.
      int hi = i + 2 < target.size() ? HexValue(target[i + 1]) : -1;
      int lo = hi >= 0 ? HexValue(target[i + 2]) : -1;
      if (lo < 0) return false;
      c = static_cast<char>(hi * 16 + lo);
      if (IsControl(static_cast<unsigned char>(c))) return false;
      i += 2;
    }
    path += c;
  }
  return true;
}

std::string EscapeForLog(std::string_view text) {
  static const char hex[] = "0123456789abcdef";
  std::string out;
  out.reserve(text.size());
  while (!text.empty()) {
    const auto c = static_cast<unsigned char>(text[0]);
    // Space and backslash are escaped, so log fields split on blanks and every \x in the output is
    // an escape.
    std::size_t keep = c > 0x20 && c < 0x7f && c != '\\' ? 1 : 0;
    std::uint32_t code = 0;
    if (c >= 0x80) {
      keep = Utf8Sequence(text, code);
      if (keep && IsFormatting(code)) keep = 0;
    }
    if (keep) {
      out.append(text.substr(0, keep));
      text.remove_prefix(keep);
      continue;
    }
    // A sequence that is not kept is escaped byte by byte.
    std::size_t n = c >= 0x80 ? Utf8Sequence(text, code) : 0;
    for (std::size_t i = 0; i < (n ? n : 1); ++i) {
      const auto b = static_cast<unsigned char>(text[i]);
      out += "\\x";
      out += hex[b >> 4];
      out += hex[b & 15];
    }
    text.remove_prefix(n ? n : 1);
  }
  return out;
}

}  // namespace lecture
