/*
 * Answers lookups on type descriptions and prints a whole library as IDL. TTypeInfo resolves
 * members by DISPID and invoke kind or by name, and finds a coclass's default interface; TTypeLib
 * finds its types by name or GUID after Link has pointed them at it. ToIdl writes forward
 * declarations first, then each type through Header, Member and Param, which format attributes,
 * signatures and arguments. The typedesc builders append RFuncDesc entries in the order that ToIdl
 * and FindName later walk them.
 */
#include "common/com/TypeInfo.h"

#include <sstream>

namespace lecture {

namespace {

// Case folding covers ASCII letters only: "Size" matches u"SIZE", other code units compare
// unchanged, and different lengths never match.
bool SameName(std::u16string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    char16_t x = a[i];
    char y = b[i];
    if (x >= u'A' && x <= u'Z') x = static_cast<char16_t>(x - u'A' + u'a');
    if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
    if (x != static_cast<unsigned char>(y)) return false;
  }
  return true;
}

}  // namespace

const RFuncDesc* TTypeInfo::FindFunc(DISPID id, std::uint16_t kinds) const {
  // Remembers a put with this id so that a putref request can fall back to it when no putref is
  // declared.
  const RFuncDesc* put = nullptr;
  bool hasPutRef = false;
  for (auto& f : Funcs) {
    if (f.Id != id) continue;
    // The first member whose kind is among kinds wins; for a property built with
    // typedesc::Property, a get request returns the get entry and a put request the put entry.
    if (f.Kind & kinds) return &f;
    if (f.Kind == INVOKE_PROPERTYPUT) put = &f;
    if (f.Kind == INVOKE_PROPERTYPUTREF) hasPutRef = true;
  }
  // Example: asking for Bold (DISPID 3) in the font library with INVOKE_PROPERTYPUTREF finds only
  // a get and a put there, so the put is returned.
  if ((kinds & INVOKE_PROPERTYPUTREF) && put && !hasPutRef) return put;
  return nullptr;
}

std::optional<DISPID> TTypeInfo::FindName(std::u16string_view name) const {
  // The get and put of one property share both name and id, so the first match yields the right
  // DISPID whichever entry comes first.
  for (auto& f : Funcs)
    if (SameName(name, f.Name)) return f.Id;
  return std::nullopt;
}

const RImplType* TTypeInfo::DefaultInterface(bool source) const {
  // Returns the first implemented interface marked default whose source flag matches the request,
  // or null if there is none.
  for (auto& i : Impls)
    if (i.Default && i.Source == source) return &i;
  return nullptr;
}

void TTypeLib::Link() {
  for (auto& t : Types) t.Lib = this;
}

// Exact, case-sensitive comparison, unlike FindName; the first match wins.
const TTypeInfo* TTypeLib::Find(std::string_view name) const {
  for (auto& t : Types)
    if (t.Name == name) return &t;
  return nullptr;
}

const TTypeInfo* TTypeLib::Find(const GUID& guid) const {
  for (auto& t : Types)
    if (t.Guid == guid) return &t;
  return nullptr;
}

namespace {

// Quotes a text for IDL, escaping quotes and backslashes: a"b becomes "a\"b".
std::string Str(std::string_view s) {
  std::string r = "\"";
  for (char c : s) {
    if (c == '"' || c == '\\') r += '\\';
    r += c;
  }
  return r + "\"";
}

// Writes a bracketed attribute block with a comma after each entry except the last.
void Attributes(std::ostream& out, const std::string& indent, const std::vector<std::string>& attrs) {
  out << indent << "[\n";
  for (std::size_t i = 0; i < attrs.size(); ++i)
    out << indent << "  " << attrs[i] << (i + 1 < attrs.size() ? "," : "") << "\n";
  out << indent << "]\n";
}

// Only the library carries a version: its types are versioned with it.
std::vector<std::string> Header(const TTypeInfo& t) {
  // uuid always comes first; each remaining attribute appears only when its field or flag is set.
  std::vector<std::string> a{"uuid(" + t.Guid.ToString() + ")"};
  if (!t.HelpString.empty()) a.push_back("helpstring(" + Str(t.HelpString) + ")");
  if (t.Flags & TYPEFLAG_FHIDDEN) a.push_back("hidden");
  if (t.Flags & TYPEFLAG_FDUAL) a.push_back("dual");
  if (t.Flags & TYPEFLAG_FOLEAUTOMATION) a.push_back("oleautomation");
  if (t.Flags & TYPEFLAG_FCONTROL) a.push_back("control");
  // A coclass is marked noncreatable unless TYPEFLAG_FCANCREATE is set.
  if (t.Kind == TTypeKind::CoClass && !(t.Flags & TYPEFLAG_FCANCREATE)) a.push_back("noncreatable");
  return a;
}

std::string Param(const RParamDesc& p) {
  // An in/out parameter is passed by pointer: a long named Count prints as "[in, out] long*
  // Count".
  bool out = p.Flags & PARAMFLAG_OUT;
  return std::string(out ? "[in, out] " : "[in] ") + p.Type.Name + (out ? "* " : " ") + p.Name;
}

void Member(std::ostream& out, const RFuncDesc& f, bool dual) {
  std::string kind = f.Kind == INVOKE_PROPERTYGET      ? "propget, "
                     : f.Kind == INVOKE_PROPERTYPUT    ? "propput, "
                     : f.Kind == INVOKE_PROPERTYPUTREF ? "propputref, "
                                                       : "";
  out << "    [" << kind << "id(" << f.Id << ")" << (f.Hidden ? ", hidden" : "") << "]\n";
  std::vector<std::string> params;
  for (auto& p : f.Params) params.push_back(Param(p));
  // Interface (dual) members return HRESULT and carry any result in a trailing [out, retval]
  // parameter; dispinterface members show the result type directly. A double get named Size prints
  // as "HRESULT Size([out, retval] double* Value);" in an interface and "double Size(void);" in a
  // dispinterface.
  bool returns = f.Result.Vt != VT_EMPTY;
  if (dual && returns) params.push_back("[out, retval] " + f.Result.Name + "* Value");
  out << "    " << (dual ? "HRESULT" : returns ? f.Result.Name : "void") << " " << f.Name << "(";
  for (std::size_t i = 0; i < params.size(); ++i) out << (i ? ", " : "") << params[i];
  // An empty parameter list prints as void.
  out << (params.empty() ? "void" : "") << ");\n";
}

}  // namespace

std::string TTypeLib::ToIdl() const {
  std::ostringstream out;
  Attributes(
      out, "",
      {"uuid(" + Guid.ToString() + ")", "version(" + Version() + ")", "helpstring(" + Str(HelpString) + ")"});
  // Forward declarations cover interfaces, dispinterfaces and coclasses only; enums and records
  // appear just once, in the loop below, in Types order.
  out << "library " << Name << "\n{\n\n  importlib(\"stdole2.tlb\");\n\n";
  for (auto& t : Types) {
    if (t.Kind == TTypeKind::Interface) out << "  interface " << t.Name << ";\n";
    if (t.Kind == TTypeKind::Dispatch) out << "  dispinterface " << t.Name << ";\n";
    if (t.Kind == TTypeKind::CoClass) out << "  coclass " << t.Name << ";\n";
  }
  for (auto& t : Types) {
    out << "\n";
    Attributes(out, "  ", Header(t));
    switch (t.Kind) {
      case TTypeKind::Enum:
        out << "  enum " << t.Name << "\n  {\n";
        for (std::size_t i = 0; i < t.Values.size(); ++i)
          out << "    " << t.Values[i].Name << " = " << t.Values[i].Value
              << (i + 1 < t.Values.size() ? "," : "") << "\n";
        out << "  };\n";
        break;
      case TTypeKind::Record:
        out << "  struct " << t.Name << "\n  {\n";
        for (auto& f : t.Fields) out << "    " << f.Type.Name << " " << f.Name << ";\n";
        out << "  };\n";
        break;
      case TTypeKind::Interface:
        // An interface with no Parent derives from IUnknown.
        out << "  interface " << t.Name << ": " << (t.Parent.empty() ? "IUnknown" : t.Parent) << "\n  {\n";
        for (auto& f : t.Funcs) Member(out, f, true);
        out << "  };\n";
        break;
      case TTypeKind::Dispatch:
        // The properties section stays empty: gets and puts are listed under methods with their
        // propget or propput attributes.
        out << "  dispinterface " << t.Name << "\n  {\n    properties:\n    methods:\n";
        for (auto& f : t.Funcs) Member(out, f, false);
        out << "  };\n";
        break;
      case TTypeKind::CoClass:
        out << "  coclass " << t.Name << "\n  {\n";
        for (auto& i : t.Impls) {
          // The implemented interface is looked up in this library by name; one not found here
          // prints as a plain interface.
          const TTypeInfo* it = Find(i.Name);
          std::string attrs = i.Default && i.Source ? "[default, source] "
                              : i.Default           ? "[default] "
                              : i.Source            ? "[source] "
                                                    : "";
          out << "    " << attrs << (it && it->Kind == TTypeKind::Dispatch ? "dispinterface " : "interface ")
              << i.Name << ";\n";
        }
        out << "  };\n";
        break;
    }
  }
  out << "};\n";
  return out.str();
}

namespace typedesc {

TTypeInfo Enum(const char* name, const char* guid, std::vector<REnumValue> values) {
  TTypeInfo t{TTypeKind::Enum, name, GUID::FromString(guid)};
  t.Values = std::move(values);
  return t;
}

// The get returns the property's type; the put takes it as its single Value argument and returns
// Void; both share the id and the hidden flag.
void Property(std::vector<RFuncDesc>& funcs, DISPID id, const char* name, const RTypeRef& type, bool hidden) {
  funcs.push_back({id, name, INVOKE_PROPERTYGET, {}, type, hidden});
  funcs.push_back({id, name, INVOKE_PROPERTYPUT, {{"Value", type}}, types::Void(), hidden});
}

void ReadOnly(std::vector<RFuncDesc>& funcs, DISPID id, const char* name, const RTypeRef& type, bool hidden) {
  funcs.push_back({id, name, INVOKE_PROPERTYGET, {}, type, hidden});
}

void Method(std::vector<RFuncDesc>& funcs, DISPID id, const char* name, std::vector<RParamDesc> params) {
  // Methods built here return Void and are not hidden.
  funcs.push_back({id, name, INVOKE_FUNC, std::move(params)});
}

}  // namespace typedesc

}  // namespace lecture
