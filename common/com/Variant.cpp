/*
 * Converts text between UTF-8 and UTF-16 and implements TVariant's automation-style conversions.
 * Each As accessor returns the stored alternative directly when it matches. Otherwise it goes
 * through NumberOf, which reduces empty, booleans, integers, doubles and numeric or true/false
 * text to a double; Integer rounds that double and range-checks it for short and long. ChangeType
 * delegates to the accessors, so the conversion rules live in them and failures surface as
 * EComError with DISP_E_TYPEMISMATCH or DISP_E_OVERFLOW.
 */
#include "common/com/Variant.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>

#include "common/com/ComError.h"

namespace lecture {

std::u16string ToUtf16(std::string_view s) {
  std::u16string out;
  out.reserve(s.size());
  std::size_t i = 0;
  while (i < s.size()) {
    auto b = static_cast<unsigned char>(s[i]);
    char32_t cp;
    int extra;
    // The lead byte gives the sequence length and its payload bits; a stray continuation byte or a
    // lead byte above 0xF7 becomes U+FFFD.
    if (b < 0x80) {
      cp = b, extra = 0;
    } else if ((b & 0xE0) == 0xC0) {
      cp = b & 0x1F, extra = 1;
    } else if ((b & 0xF0) == 0xE0) {
      cp = b & 0x0F, extra = 2;
    } else if ((b & 0xF8) == 0xF0) {
      cp = b & 0x07, extra = 3;
    } else {
      out.push_back(u'\uFFFD');
      ++i;
      continue;
    }
    bool ok = true;
    for (int k = 1; k <= extra; ++k) {
      if (i + k >= s.size() || (static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) {
        ok = false;
        break;
      }
      cp = (cp << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3F);
    }
    // Rejects overlong forms (C0 80 decodes below 0x80), values past U+10FFFF and encoded
    // surrogates. On failure only the lead byte is consumed, so the next byte is tried as a new
    // lead. Example: C3 A9 gives (0x03 << 6) | 0x29 = U+00E9.
    static const char32_t minimum[] = {0, 0x80, 0x800, 0x10000};
    if (!ok || cp < minimum[extra] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
      out.push_back(u'\uFFFD');
      ++i;
      continue;
    }
    i += extra + 1;
    // Code points above the BMP become a surrogate pair: U+1F600 minus 0x10000 is 0xF600, giving
    // 0xD83D and 0xDE00.
    if (cp >= 0x10000) {
      cp -= 0x10000;
      out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
      out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
    } else {
      out.push_back(static_cast<char16_t>(cp));
    }
  }
  return out;
}

std::string ToUtf8(std::u16string_view s) {
  std::string out;
  out.reserve(s.size());
  for (std::size_t i = 0; i < s.size(); ++i) {
    char32_t cp = s[i];
    // A high surrogate followed by a low one is combined into one code point; an unpaired
    // surrogate is written as U+FFFD (EF BF BD).
    if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < s.size() && s[i + 1] >= 0xDC00 && s[i + 1] <= 0xDFFF) {
      cp = 0x10000 + ((cp - 0xD800) << 10) + (s[i + 1] - 0xDC00);
      ++i;
    } else if (cp >= 0xD800 && cp <= 0xDFFF) {
      cp = 0xFFFD;
    }
    if (cp < 0x80) {
      out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
      out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
      out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
      out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
      out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
      out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
      out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
  }
  return out;
}

bool TRecord::operator==(const TRecord& o) const {
  return TypeName == o.TypeName && Fields == o.Fields;
}

TVarType TVariant::Type() const {
  // Indexed in the order of FValue's alternatives; an object held with FDispatch set reports
  // VT_DISPATCH.
  static const TVarType types[] = {VT_EMPTY, VT_BOOL, VT_I2, VT_I4, VT_R8, VT_BSTR, VT_RECORD, VT_UNKNOWN};
  auto t = types[FValue.index()];
  return t == VT_UNKNOWN && FDispatch ? VT_DISPATCH : t;
}

namespace {

[[noreturn]] void Mismatch(TVarType from, TVarType to) {
  throw EComError(DISP_E_TYPEMISMATCH, "type mismatch: cannot convert variant type " + std::to_string(from) +
                                           " to " + std::to_string(to));
}

bool ParseNumber(const std::u16string& text, double& out) {
  std::string s = ToUtf8(text);
  // Leading and trailing spaces and tabs are allowed; text made only of blanks is not a number.
  auto b = s.find_first_not_of(" \t");
  auto e = s.find_last_not_of(" \t");
  if (b == std::string::npos) return false;
  s = s.substr(b, e - b + 1);
  char* end = nullptr;
  out = std::strtod(s.c_str(), &end);
  // The whole trimmed text must be consumed and the result finite: " 12.5 " gives 12.5, while
  // "12abc" and "1e999" fail.
  return end == s.c_str() + s.size() && std::isfinite(out);
}

std::u16string Lower(std::u16string s) {
  for (auto& c : s)
    if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c - u'A' + u'a');
  return s;
}

double NumberOf(const TVariant& v, TVarType to) {
  switch (v.Type()) {
    case VT_EMPTY:
      return 0;
    case VT_BOOL:
      // True counts as -1, matching VARIANT_TRUE.
      return v.AsBool() ? -1 : 0;
    case VT_I2:
      return v.AsShort();
    case VT_I4:
      return v.AsLong();
    case VT_R8:
      return v.AsDouble();
    case VT_BSTR: {
      double d;
      auto s = v.AsString();
      if (ParseNumber(s, d)) return d;
      // Text that is not a number may still be true or false in any letter case.
      auto l = Lower(s);
      if (l == u"true") return -1;
      if (l == u"false") return 0;
      Mismatch(VT_BSTR, to);
    }
    default:
      // Records and objects have no numeric value.
      Mismatch(v.Type(), to);
  }
}

template <class T>
T Integer(const TVariant& v, TVarType to) {
  // 2.5 becomes 2 and 3.5 becomes 4; the negated range test also rejects NaN, and 40000 for a
  // short throws DISP_E_OVERFLOW.
  double d = std::nearbyint(NumberOf(v, to));  // default rounding mode: half to even
  if (!(d >= std::numeric_limits<T>::min() && d <= std::numeric_limits<T>::max()))
    throw EComError(DISP_E_OVERFLOW, "number out of range: " + std::to_string(d));
  return static_cast<T>(d);
}

}  // namespace

bool TVariant::AsBool() const {
  if (auto b = std::get_if<bool>(&FValue)) return *b;
  // Any nonzero number or numeric text is true; "0" and empty are false.
  return NumberOf(*this, VT_BOOL) != 0;
}

std::int16_t TVariant::AsShort() const {
  if (auto v = std::get_if<std::int16_t>(&FValue)) return *v;
  return Integer<std::int16_t>(*this, VT_I2);
}

std::int32_t TVariant::AsLong() const {
  if (auto v = std::get_if<std::int32_t>(&FValue)) return *v;
  return Integer<std::int32_t>(*this, VT_I4);
}

double TVariant::AsDouble() const {
  if (auto v = std::get_if<double>(&FValue)) return *v;
  return NumberOf(*this, VT_R8);
}

std::u16string TVariant::AsString() const {
  switch (FValue.index()) {
    case 0:
      return {};
    case 1:
      // Booleans print as True or False, which NumberOf reads back regardless of case.
      return std::get<bool>(FValue) ? u"True" : u"False";
    case 2:
      return ToUtf16(std::to_string(std::get<std::int16_t>(FValue)));
    case 3:
      return ToUtf16(std::to_string(std::get<std::int32_t>(FValue)));
    case 4: {
      char buf[32];
      // Up to 15 significant digits: 0.1 prints as 0.1 and 1e20 as 1e+20.
      std::snprintf(buf, sizeof buf, "%.15g", std::get<double>(FValue));
      return ToUtf16(buf);
    }
    case 5:
      return std::get<std::u16string>(FValue);
    default:
      Mismatch(Type(), VT_BSTR);
  }
}

const TRecord& TVariant::AsRecord() const {
  if (auto r = std::get_if<TRecord>(&FValue)) return *r;
  Mismatch(Type(), VT_RECORD);
}

TComPtr<IUnknown> TVariant::AsObject() const {
  if (auto o = std::get_if<TComPtr<IUnknown>>(&FValue)) return *o;
  // Empty converts to a null object; any other non-object value throws.
  if (IsEmpty()) return nullptr;
  Mismatch(Type(), VT_UNKNOWN);
}

TVariant TVariant::ChangeType(TVarType vt) const {
  // When the type already matches, a copy is returned, so an object keeps its pointer and flag.
  if (vt == Type()) return *this;
  switch (vt) {
    case VT_EMPTY:
      return {};
    case VT_BOOL:
      return TVariant(AsBool());
    case VT_I2:
      return TVariant(AsShort());
    case VT_I4:
      return TVariant(AsLong());
    case VT_R8:
      return TVariant(AsDouble());
    case VT_BSTR:
      return TVariant(AsString());
    case VT_RECORD:
      return TVariant(AsRecord());
    case VT_DISPATCH:
    case VT_UNKNOWN:
      // The same pointer is wrapped again with the dispatch flag taken from vt.
      return TVariant(AsObject(), vt == VT_DISPATCH);
  }
  // Reached only for vt values outside the enumerators handled above.
  Mismatch(Type(), vt);
}

}  // namespace lecture
