#pragma once
// The value that crosses the dispatch boundary: empty, VARIANT_BOOL, short, long, double, BSTR
// (UTF-16), a record, or an object. Inside the engine texts are UTF-8; they become UTF-16 only here.
#include <compare>
#include <concepts>
#include <cstdint>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "common/com/Unknown.h"

namespace lecture {

enum TVarType : std::uint16_t {
  VT_EMPTY = 0,
  VT_I2 = 2,
  VT_I4 = 3,
  VT_R8 = 5,
  VT_BSTR = 8,
  VT_DISPATCH = 9,
  VT_BOOL = 11,
  VT_UNKNOWN = 13,
  VT_RECORD = 36,
};

constexpr std::int16_t VARIANT_TRUE = -1;
constexpr std::int16_t VARIANT_FALSE = 0;

// Malformed UTF-8 becomes U+FFFD; lone surrogates likewise.
std::u16string ToUtf16(std::string_view utf8);
std::string ToUtf8(std::u16string_view utf16);

class TVariant;

// A record value: the fields in declaration order. TypeName names its record type when known.
struct TRecord {
  std::string TypeName;
  std::vector<TVariant> Fields;
  bool operator==(const TRecord&) const;
};

class TVariant {
 public:
  TVariant() = default;
  template <class B>
  requires std::same_as<B, bool> TVariant(B b) : FValue(b) {}
  TVariant(std::int16_t v) : FValue(v) {}
  TVariant(std::int32_t v) : FValue(v) {}
  TVariant(double v) : FValue(v) {}
  TVariant(std::u16string s) : FValue(std::move(s)) {}
  TVariant(const char16_t* s) : FValue(std::u16string(s)) {}
  TVariant(TRecord r) : FValue(std::move(r)) {}
  // An object; dispatch tells whether it is held as VT_DISPATCH or VT_UNKNOWN.
  TVariant(TComPtr<IUnknown> obj, bool dispatch) : FValue(std::move(obj)), FDispatch(dispatch) {}

  static TVariant FromUtf8(std::string_view s) { return TVariant(ToUtf16(s)); }

  TVarType Type() const;
  bool IsEmpty() const { return FValue.index() == 0; }

  // Conversions in the automation manner (see ChangeType); each throws EComError on failure.
  bool AsBool() const;
  std::int16_t AsShort() const;
  std::int32_t AsLong() const;
  double AsDouble() const;
  std::u16string AsString() const;
  std::string AsUtf8() const { return ToUtf8(AsString()); }
  const TRecord& AsRecord() const;
  TComPtr<IUnknown> AsObject() const;

  // The value converted to type vt: numbers and booleans convert into each other (true is -1,
  // doubles round half to even), texts parse as numbers or "true"/"false", and everything but
  // records and objects prints as text; empty gives 0, false or "". DISP_E_OVERFLOW when a number
  // does not fit, DISP_E_TYPEMISMATCH otherwise.
  TVariant ChangeType(TVarType vt) const;

  bool operator==(const TVariant& o) const { return FValue == o.FValue && FDispatch == o.FDispatch; }

 private:
  std::variant<std::monostate, bool, std::int16_t, std::int32_t, double, std::u16string, TRecord,
               TComPtr<IUnknown>>
      FValue;
  bool FDispatch = false;
};

}  // namespace lecture
