#pragma once
// Type descriptions of a component library: identifiers, versions, help strings, members in their
// order with their DISPIDs and flags. Dispatch checks calls against them, registration reads the
// classes from them, and they print as IDL for anyone writing a host.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/com/Guid.h"
#include "common/com/HResult.h"
#include "common/com/Variant.h"

namespace lecture {

// Invoke kinds; as flags of a call they may be combined (a method call may also read a property).
enum TInvokeKind : std::uint16_t {
  INVOKE_FUNC = 1,
  INVOKE_PROPERTYGET = 2,
  INVOKE_PROPERTYPUT = 4,
  INVOKE_PROPERTYPUTREF = 8,
};
constexpr std::uint16_t DISPATCH_METHOD = INVOKE_FUNC;
constexpr std::uint16_t DISPATCH_PROPERTYGET = INVOKE_PROPERTYGET;
constexpr std::uint16_t DISPATCH_PROPERTYPUT = INVOKE_PROPERTYPUT;
constexpr std::uint16_t DISPATCH_PROPERTYPUTREF = INVOKE_PROPERTYPUTREF;

// A type as a member uses it: how its values travel (Vt) and how IDL spells it.
struct RTypeRef {
  TVarType Vt = VT_EMPTY;
  std::string Name;  // "long", "BSTR", "OLE_COLOR", "IFontDisp*", "CoursewareSpec", ...; "void" for none
};
namespace types {
inline RTypeRef Void() {
  return {VT_EMPTY, "void"};
}
inline RTypeRef Bool() {
  return {VT_BOOL, "VARIANT_BOOL"};
}
inline RTypeRef Short() {
  return {VT_I2, "short"};
}
inline RTypeRef Long() {
  return {VT_I4, "long"};
}
inline RTypeRef Double() {
  return {VT_R8, "double"};
}
inline RTypeRef Bstr() {
  return {VT_BSTR, "BSTR"};
}
inline RTypeRef Color() {
  return {VT_I4, "OLE_COLOR"};
}
inline RTypeRef Enum(std::string name) {
  return {VT_I4, std::move(name)};
}
inline RTypeRef Record(std::string name) {
  return {VT_RECORD, std::move(name)};
}
inline RTypeRef Dispatch(std::string name) {
  return {VT_DISPATCH, std::move(name) + "*"};
}
}  // namespace types

enum TParamFlags : std::uint16_t { PARAMFLAG_IN = 1, PARAMFLAG_OUT = 2 };

struct RParamDesc {
  std::string Name;
  RTypeRef Type;
  std::uint16_t Flags = PARAMFLAG_IN;  // IN|OUT: the callee may change the argument in place
};

struct RFuncDesc {
  DISPID Id = 0;
  std::string Name;
  TInvokeKind Kind = INVOKE_FUNC;
  // The arguments of the call; a put has exactly one, the new value.
  std::vector<RParamDesc> Params{};
  // What a get or a method returns; Void() for nothing.
  RTypeRef Result = types::Void();
  bool Hidden = false;
};

struct RFieldDesc {
  std::string Name;
  RTypeRef Type;
};

struct REnumValue {
  std::string Name;
  std::int32_t Value = 0;
};

struct RImplType {
  std::string Name;
  bool Default = false;
  bool Source = false;
};

enum class TTypeKind { Enum, Record, Interface, Dispatch, CoClass };

// Type flags, as IDL attributes.
enum TTypeFlags : std::uint32_t {
  TYPEFLAG_FCANCREATE = 0x2,
  TYPEFLAG_FHIDDEN = 0x10,
  TYPEFLAG_FCONTROL = 0x20,
  TYPEFLAG_FDUAL = 0x40,
  TYPEFLAG_FOLEAUTOMATION = 0x100,
  TYPEFLAG_FDISPATCHABLE = 0x1000,
};

class TTypeLib;

struct TTypeInfo {
  TTypeKind Kind = TTypeKind::Interface;
  std::string Name;
  GUID Guid;
  std::string HelpString{};
  std::uint32_t Flags = 0;
  std::string Parent{};              // base interface ("IDispatch") of an interface
  std::vector<RFuncDesc> Funcs{};    // Interface, Dispatch: members in table order
  std::vector<RFieldDesc> Fields{};  // Record
  std::vector<REnumValue> Values{};  // Enum
  std::vector<RImplType> Impls{};    // CoClass
  const TTypeLib* Lib = nullptr;     // set by TTypeLib::Link

  // The member with this DISPID whose kind is one of kinds; a put also matches a putref request
  // when the member has no putref of its own, as automation clients expect.
  const RFuncDesc* FindFunc(DISPID id, std::uint16_t kinds) const;
  // The DISPID of a member name, compared without regard to letter case.
  std::optional<DISPID> FindName(std::u16string_view name) const;
  const RImplType* DefaultInterface(bool source) const;
};

class TTypeLib {
 public:
  std::string Name;
  GUID Guid;
  std::uint16_t MajorVersion = 1;
  std::uint16_t MinorVersion = 0;
  std::string HelpString;
  std::vector<TTypeInfo> Types;

  // Call once after Types is complete: points every type at its library.
  void Link();
  const TTypeInfo* Find(std::string_view name) const;
  const TTypeInfo* Find(const GUID& guid) const;
  std::string Version() const { return std::to_string(MajorVersion) + "." + std::to_string(MinorVersion); }

  // The library as IDL: forward declarations, then every type in order with its identifier,
  // version, help string and flags, members in table order with their DISPIDs in decimal.
  std::string ToIdl() const;
};

// Builders the type libraries describe their members with. A read-write property is its get,
// then its put, as automation lists them.
namespace typedesc {
TTypeInfo Enum(const char* name, const char* guid, std::vector<REnumValue> values);
void Property(std::vector<RFuncDesc>& funcs, DISPID id, const char* name, const RTypeRef& type,
              bool hidden = false);
void ReadOnly(std::vector<RFuncDesc>& funcs, DISPID id, const char* name, const RTypeRef& type,
              bool hidden = false);
void Method(std::vector<RFuncDesc>& funcs, DISPID id, const char* name, std::vector<RParamDesc> params = {});
}  // namespace typedesc

}  // namespace lecture
