#pragma once
// Late-bound calls: a host finds a member by name or DISPID and calls it with variants, exactly as
// a script drives an automation object. TDispatchTable does the work for an implementation: it
// checks the apartment, finds the member in the type description, checks and converts the
// arguments, runs the handler under the catch-all and converts the result.
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "common/com/ComError.h"
#include "common/com/TypeInfo.h"
#include "common/com/Unknown.h"
#include "common/com/Variant.h"

namespace lecture {

class IDispatch : public IUnknown {
 public:
  // The description of the interface this object dispatches.
  virtual HRESULT GetTypeInfo(const TTypeInfo** out) = 0;
  // DISP_E_UNKNOWNNAME when no member has this name (compared without regard to letter case).
  virtual HRESULT GetIDsOfNames(std::u16string_view name, DISPID* id) = 0;
  // Calls member id as flags say (DISPATCH_METHOD, _PROPERTYGET, _PROPERTYPUT, _PROPERTYPUTREF;
  // a method call may be combined with a get). args are in declaration order; a put has the new
  // value as its only argument; in-out arguments are changed in place. On failure *excep, when
  // given, holds the code and the error text.
  virtual HRESULT Invoke(DISPID id, std::uint16_t flags, std::vector<TVariant>& args, TVariant* result,
                         RExcepInfo* excep) = 0;

 protected:
  ~IDispatch() = default;
};

extern const IID IID_IDispatch;

// Objects live in the apartment of the thread that created them: every call from another thread
// fails with RPC_E_WRONG_THREAD and touches nothing.
class TApartment {
 public:
  TApartment() : FOwner(std::this_thread::get_id()) {}
  bool IsCurrent() const { return std::this_thread::get_id() == FOwner; }
  // S_OK on the owning thread; else RPC_E_WRONG_THREAD, with the reason in *excep.
  HRESULT Check(RExcepInfo* excep = nullptr) const;

 private:
  std::thread::id FOwner;
};

using TDispatchHandler = std::function<TVariant(std::vector<TVariant>& args)>;

class TDispatchTable {
 public:
  explicit TDispatchTable(const TTypeInfo& iface) : FInfo(iface) {}
  const TTypeInfo& Info() const { return FInfo; }

  // Binds the handler of member (id, kind); throws std::logic_error when the description has no
  // such member, so a typo fails at the first creation of the object.
  void On(DISPID id, TInvokeKind kind, TDispatchHandler handler);
  void OnGet(DISPID id, std::function<TVariant()> get);
  void OnPut(DISPID id, std::function<void(const TVariant&)> put);
  void OnMethod(DISPID id, std::function<void(std::vector<TVariant>&)> method);
  // "Name get" for every described member that has no handler.
  std::vector<std::string> Unbound() const;

  HRESULT GetIDsOfNames(std::u16string_view name, DISPID* id) const;
  HRESULT Invoke(DISPID id, std::uint16_t flags, std::vector<TVariant>& args, TVariant* result,
                 RExcepInfo* excep) const;

 private:
  // The error text of a call the member does not take ("Name is a read-only property", ...).
  std::string NoSuchCall(DISPID id, std::uint16_t flags) const;

  const TTypeInfo& FInfo;
  TApartment FApartment;
  std::map<std::pair<DISPID, int>, TDispatchHandler> FHandlers;
};

// Converts a value to the described type: plain types by TVariant::ChangeType, records field by
// field against their description in lib. Throws EComError (DISP_E_TYPEMISMATCH, DISP_E_OVERFLOW).
TVariant CoerceTo(const TVariant& value, const RTypeRef& type, const TTypeLib* lib);

// Calls by name, for hosts and tests: looks the name up and invokes. Throws EComError with the
// call's code and error text on failure.
TVariant DispatchCall(IDispatch* object, std::u16string_view name, std::uint16_t flags,
                      std::vector<TVariant> args = {});
TVariant GetProperty(IDispatch* object, std::u16string_view name);
void PutProperty(IDispatch* object, std::u16string_view name, TVariant value);
TVariant CallMethod(IDispatch* object, std::u16string_view name, std::vector<TVariant> args = {});

}  // namespace lecture
