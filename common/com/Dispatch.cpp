/*
 * Implements the late-bound call path. A TDispatchTable binds handlers to members of a type
 * description, kept in a map keyed by (DISPID, kind). GetIDsOfNames maps a name to a DISPID.
 * Invoke then checks the owning thread, picks the described member for the flags, checks the
 * argument count, converts every argument with CoerceTo, runs the handler under ComCatch and
 * converts its result. DispatchCall and its three wrappers drive any IDispatch from the caller's
 * side, turning a failed HRESULT into a thrown EComError that carries the error text.
 */
#include "common/com/Dispatch.h"

#include <stdexcept>

namespace lecture {

const IID IID_IUnknown = GUID::FromString("00000000-0000-0000-c000-000000000046");
const IID IID_IDispatch = GUID::FromString("00020400-0000-0000-c000-000000000046");

namespace {
// Error-message text for an invoke kind. Any value other than a get, put or putref, INVOKE_FUNC
// included, reads "method".
const char* KindName(int kind) {
  switch (kind) {
    case INVOKE_PROPERTYGET:
      return "get";
    case INVOKE_PROPERTYPUT:
      return "put";
    case INVOKE_PROPERTYPUTREF:
      return "putref";
    default:
      return "method";
  }
}
}  // namespace

HRESULT TApartment::Check(RExcepInfo* excep) const {
  if (IsCurrent()) return S_OK;
  return SetExcepInfo(excep, RPC_E_WRONG_THREAD,
                      "the object was called from a thread other than the one that created it");
}

void TDispatchTable::On(DISPID id, TInvokeKind kind, TDispatchHandler handler) {
  const RFuncDesc* f = FInfo.FindFunc(id, kind);
  // Only an exact (id, kind) member may bind, and a typo throws here rather than on the first
  // call. Binding the same pair again replaces the earlier handler.
  if (!f || f->Kind != kind)
    throw std::logic_error(FInfo.Name + " has no member " + std::to_string(id) + " " + KindName(kind));
  FHandlers[{id, kind}] = std::move(handler);
}

void TDispatchTable::OnGet(DISPID id, std::function<TVariant()> get) {
  // The argument vector is ignored. Invoke has already matched its size against the described
  // parameters.
  On(id, INVOKE_PROPERTYGET, [get = std::move(get)](std::vector<TVariant>&) { return get(); });
}

void TDispatchTable::OnPut(DISPID id, std::function<void(const TVariant&)> put) {
  On(id, INVOKE_PROPERTYPUT, [put = std::move(put)](std::vector<TVariant>& args) {
    // The new value is the first argument. at() throws rather than reading past an empty vector.
    put(args.at(0));
    return TVariant();
  });
}

void TDispatchTable::OnMethod(DISPID id, std::function<void(std::vector<TVariant>&)> method) {
  On(id, INVOKE_FUNC, [method = std::move(method)](std::vector<TVariant>& args) {
    // The method gets the converted arguments by reference. Whatever it stores in them is what
    // Invoke copies back into parameters flagged PARAMFLAG_OUT.
    method(args);
    return TVariant();
  });
}

std::vector<std::string> TDispatchTable::Unbound() const {
  std::vector<std::string> out;
  for (auto& f : FInfo.Funcs)
    if (!FHandlers.count({f.Id, f.Kind})) out.push_back(f.Name + " " + KindName(f.Kind));
  return out;
}

HRESULT TDispatchTable::GetIDsOfNames(std::u16string_view name, DISPID* id) const {
  // No excep is passed, so a wrong-thread lookup returns only RPC_E_WRONG_THREAD.
  if (HRESULT hr = FApartment.Check(); Failed(hr)) return hr;
  if (!id) return E_POINTER;
  auto found = FInfo.FindName(name);
  if (!found) return DISP_E_UNKNOWNNAME;
  *id = *found;
  return S_OK;
}

// Records pass unchanged when lib is null or has no description of the record's type.
TVariant CoerceTo(const TVariant& value, const RTypeRef& type, const TTypeLib* lib) {
  if (type.Vt == VT_EMPTY) return value;
  if (type.Vt != VT_RECORD) return value.ChangeType(type.Vt);
  const TRecord& in = value.AsRecord();
  const TTypeInfo* desc = lib ? lib->Find(type.Name) : nullptr;
  if (!desc) return value;
  // A description of 3 fields given a value of 2 throws DISP_E_TYPEMISMATCH with "Point has 3
  // fields, the value 2".
  if (in.Fields.size() != desc->Fields.size())
    throw EComError(DISP_E_TYPEMISMATCH, type.Name + " has " + std::to_string(desc->Fields.size()) +
                                             " fields, the value " + std::to_string(in.Fields.size()));
  // The output record takes the described type name whatever name the input carried, and each
  // field is converted recursively.
  TRecord out{type.Name, {}};
  for (std::size_t i = 0; i < in.Fields.size(); ++i)
    out.Fields.push_back(CoerceTo(in.Fields[i], desc->Fields[i].Type, lib));
  return TVariant(std::move(out));
}

std::string TDispatchTable::NoSuchCall(DISPID id, std::uint16_t flags) const {
  // What the member is, so that the caller learns what it can do with it.
  bool get = false, put = false, method = false;
  std::string name;
  // Gathers every kind described for this id, since a property's get and put are separate entries
  // with the same DISPID. A name left empty means the id is not described at all.
  for (const RFuncDesc& f : FInfo.Funcs) {
    if (f.Id != id) continue;
    name = f.Name;
    get |= f.Kind == INVOKE_PROPERTYGET;
    put |= f.Kind == INVOKE_PROPERTYPUT || f.Kind == INVOKE_PROPERTYPUTREF;
    method |= f.Kind == INVOKE_FUNC;
  }
  if (name.empty()) return FInfo.Name + " has no member " + std::to_string(id);
  // A method takes precedence. For example, a member with only a get, called with
  // DISPATCH_PROPERTYPUT, gets "Caption is a read-only property". A member with a get and a put,
  // called as a method, falls through to "is a property, not a method".
  if (method) return name + " is a method, not a property: call it as " + name + "(...)";
  if (get && (flags & (DISPATCH_PROPERTYPUT | DISPATCH_PROPERTYPUTREF)))
    return name + " is a read-only property";
  if (put && (flags & DISPATCH_PROPERTYGET)) return name + " is a write-only property";
  return name + " is a property, not a method";
}

HRESULT TDispatchTable::Invoke(DISPID id, std::uint16_t flags, std::vector<TVariant>& args, TVariant* result,
                               RExcepInfo* excep) const {
  if (HRESULT hr = FApartment.Check(excep); Failed(hr)) return hr;
  // A get asked for together with a method call is the get when the member is a property.
  const RFuncDesc* f = FInfo.FindFunc(id, flags);
  if (!f) return SetExcepInfo(excep, DISP_E_MEMBERNOTFOUND, NoSuchCall(id, flags));
  // Counts must match exactly. A member described with 2 parameters and called with 3 gets "Move
  // takes 2 argument(s), got 3".
  if (args.size() != f->Params.size())
    return SetExcepInfo(excep, DISP_E_BADPARAMCOUNT,
                        f->Name + " takes " + std::to_string(f->Params.size()) + " argument(s), got " +
                            std::to_string(args.size()));
  auto handler = FHandlers.find({f->Id, f->Kind});
  // Unbound members are reported as not implemented rather than missing, so the caller can tell a
  // gap in the object from a wrong call.
  if (handler == FHandlers.end()) return SetExcepInfo(excep, E_NOTIMPL, f->Name + " is not implemented");

  // Conversion failures keep their own codes: they are the caller's mistake, not the member's.
  std::vector<TVariant> converted;
  // Conversion works on copies, so args is untouched unless the whole call succeeds.
  converted.reserve(args.size());
  for (std::size_t i = 0; i < args.size(); ++i) {
    try {
      converted.push_back(CoerceTo(args[i], f->Params[i].Type, FInfo.Lib));
    } catch (const EComError& e) {
      // The code stays DISP_E_TYPEMISMATCH or DISP_E_OVERFLOW. The text gains the member and
      // parameter, as in "Move, argument x: ...".
      return SetExcepInfo(excep, e.Code(), f->Name + ", argument " + f->Params[i].Name + ": " + e.what());
    }
  }
  TVariant value;
  // The result conversion runs inside ComCatch too, so a result the handler cannot convert fails
  // the call like a throwing handler.
  HRESULT hr = ComCatch(excep, [&] {
    value = handler->second(converted);
    if (f->Result.Vt != VT_EMPTY) value = CoerceTo(value, f->Result, FInfo.Lib);
  });
  if (Failed(hr)) return hr;
  for (std::size_t i = 0; i < args.size(); ++i)
    if (f->Params[i].Flags & PARAMFLAG_OUT) args[i] = converted[i];
  // A member with no described result yields empty even when its handler returned a value. result
  // may be null.
  if (result) *result = f->Result.Vt != VT_EMPTY ? std::move(value) : TVariant();
  return S_OK;
}

TVariant DispatchCall(IDispatch* object, std::u16string_view name, std::uint16_t flags,
                      std::vector<TVariant> args) {
  if (!object) throw EComError(E_POINTER, "no object");
  DISPID id;
  HRESULT hr = object->GetIDsOfNames(name, &id);
  if (Failed(hr))
    throw EComError(hr, (hr == DISP_E_UNKNOWNNAME ? "unknown name " : "cannot look up ") + ToUtf8(name));
  TVariant result;
  RExcepInfo excep;
  hr = object->Invoke(id, flags, args, &result, &excep);
  if (Failed(hr)) throw EComError(hr, ToUtf8(excep.Description));
  return result;
}

TVariant GetProperty(IDispatch* object, std::u16string_view name) {
  return DispatchCall(object, name, DISPATCH_PROPERTYGET);
}

void PutProperty(IDispatch* object, std::u16string_view name, TVariant value) {
  DispatchCall(object, name, DISPATCH_PROPERTYPUT, {std::move(value)});
}

TVariant CallMethod(IDispatch* object, std::u16string_view name, std::vector<TVariant> args) {
  return DispatchCall(object, name, DISPATCH_METHOD, std::move(args));
}

}  // namespace lecture
