/*
 * Converts identifiers between their text form and the four fields of GUID. Parse strips optional
 * braces and reads 32 hex digits, with dashes at fixed places, into 16 bytes in text order. It
 * packs the first eight bytes big-endian into Data1 to Data3 and the rest into Data4. ToString
 * writes the fields back in the same order, so parsing its output yields an equal GUID.
 */
#include "common/com/Guid.h"

#include <cctype>
#include <cstdio>
#include <stdexcept>

namespace lecture {

const IID IID_NULL{};

namespace {
int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}
}  // namespace

std::optional<GUID> GUID::Parse(std::string_view text) {
  // Braces are stripped only when both are present on a 38-character text. With one brace the
  // length is 37 and parsing fails.
  if (text.size() == 38 && text.front() == '{' && text.back() == '}') text = text.substr(1, 36);
  if (text.size() != 36) return std::nullopt;
  // Digits in text order, dashes at fixed places.
  std::uint8_t bytes[16];
  int n = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    // With dashes at 8, 13, 18 and 23, digit pairs never straddle a dash, so 32 digits fill
    // exactly 16 bytes.
    if (i == 8 || i == 13 || i == 18 || i == 23) {
      if (text[i] != '-') return std::nullopt;
      continue;
    }
    int hi = HexDigit(text[i]), lo = HexDigit(text[i + 1]);
    if (hi < 0 || lo < 0) return std::nullopt;
    bytes[n++] = static_cast<std::uint8_t>(hi * 16 + lo);
    ++i;
  }
  GUID g;
  // Text beginning "12345678-9abc" gives Data1 0x12345678 and Data2 0x9abc.
  g.Data1 = (std::uint32_t(bytes[0]) << 24) | (std::uint32_t(bytes[1]) << 16) |
            (std::uint32_t(bytes[2]) << 8) | bytes[3];
  g.Data2 = static_cast<std::uint16_t>((bytes[4] << 8) | bytes[5]);
  g.Data3 = static_cast<std::uint16_t>((bytes[6] << 8) | bytes[7]);
  for (int i = 0; i < 8; ++i) g.Data4[i] = bytes[8 + i];
  return g;
}

GUID GUID::FromString(std::string_view text) {
  auto g = Parse(text);
  if (!g) throw std::invalid_argument("malformed identifier: " + std::string(text));
  return *g;
}

std::string GUID::ToString() const {
  char buf[40];
  // 36 characters plus the terminator fit in 40.
  std::snprintf(buf, sizeof buf, "%08x-%04x-%04x-%02x%02x-%02x%02x%02x%02x%02x%02x", Data1, Data2, Data3,
                Data4[0], Data4[1], Data4[2], Data4[3], Data4[4], Data4[5], Data4[6], Data4[7]);
  return buf;
}

std::string GUID::ToRegistryString() const {
  std::string s = "{" + ToString() + "}";
  for (auto& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

}  // namespace lecture
