#pragma once
// Class, interface and library identifiers.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace lecture {

struct GUID {
  std::uint32_t Data1 = 0;
  std::uint16_t Data2 = 0;
  std::uint16_t Data3 = 0;
  std::array<std::uint8_t, 8> Data4{};

  // Accepts "xxxxxxxx-xxxx-xxxx-xxxx-xxxxxxxxxxxx", with or without braces, any letter case.
  static std::optional<GUID> Parse(std::string_view text);
  // Like Parse, for identifiers written into the program: a malformed one is a programming error
  // and throws std::invalid_argument.
  static GUID FromString(std::string_view text);

  // Lower case without braces, as identifiers are written in type descriptions.
  std::string ToString() const;
  // "{...}" in upper case, the form registry keys use.
  std::string ToRegistryString() const;

  friend bool operator==(const GUID&, const GUID&) = default;
  friend auto operator<=>(const GUID&, const GUID&) = default;
};

using IID = GUID;
using CLSID = GUID;

extern const IID IID_NULL;

}  // namespace lecture
