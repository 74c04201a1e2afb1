/*
 * Builds the base dispatch object from a type library: the constructor resolves the coclass and
 * its default interface, builds the dispatch table over that interface, and makes a connection
 * point when the class has a default source interface. QueryInterface hands out the dispatch,
 * connection-point-container and class-info faces and passes any other request to the subclass
 * through QueryExtra. Invoke and GetIDsOfNames forward to the table, and FireEvent forwards to the
 * connection point.
 */
#include "common/com/ComObject.h"

#include <stdexcept>

namespace lecture {

const TTypeInfo& TComObject::Lookup(const TTypeLib& lib, std::string_view name) {
  const TTypeInfo* t = lib.Find(name);
  // A missing type is an error in the library's own description, so it throws logic_error rather
  // than EComError.
  if (!t) throw std::logic_error("no type " + std::string(name) + " in " + lib.Name);
  return *t;
}

// Members initialise in declaration order, FClass, FInterface, then FTable; FTable is built from
// FInterface, which is found through FClass, so that order of the member declarations must hold.
TComObject::TComObject(const TTypeLib& lib, std::string_view coclass)
    : FClass(Lookup(lib, coclass)),
      FInterface([&]() -> const TTypeInfo& {
        const RImplType* i = FClass.DefaultInterface(false);
        if (!i) throw std::logic_error(FClass.Name + " has no default interface");
        return Lookup(lib, i->Name);
      }()),
      FTable(FInterface) {
  // The callback captures this; the destructor disconnects the connection point, which the host
  // may still hold a reference to.
  if (const RImplType* source = FClass.DefaultInterface(true))
    FEvents = MakeComObject<TConnectionPoint>(Lookup(lib, source->Name),
                                              [this](IDispatch* sink) { EventSinkChanged(sink); });
}

TComObject::~TComObject() {
  if (FEvents) FEvents->Disconnect();
}

HRESULT TComObject::QueryInterface(const IID& iid, void** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  // The default interface's own GUID yields the same IDispatch pointer as IID_IDispatch.
  if (iid == IID_IUnknown || iid == IID_IDispatch || iid == FInterface.Guid) {
    *out = static_cast<IDispatch*>(this);
  } else if (iid == IID_IConnectionPointContainer && FEvents) {
    *out = static_cast<IConnectionPointContainer*>(this);
  } else if (iid == IID_IProvideClassInfo) {
    *out = static_cast<IProvideClassInfo*>(this);
  } else {
    // QueryExtra must set *out and add its own reference; the AddRef below is skipped on this
    // path.
    return QueryExtra(iid, out);
  }
  AddRef();
  return S_OK;
}

HRESULT TComObject::QueryExtra(const IID&, void**) {
  return E_NOINTERFACE;
}

void TComObject::EventSinkChanged(IDispatch*) {}

HRESULT TComObject::GetTypeInfo(const TTypeInfo** out) {
  if (!out) return E_POINTER;
  *out = &FInterface;
  return S_OK;
}

HRESULT TComObject::GetIDsOfNames(std::u16string_view name, DISPID* id) {
  return FTable.GetIDsOfNames(name, id);
}

HRESULT TComObject::Invoke(DISPID id, std::uint16_t flags, std::vector<TVariant>& args, TVariant* result,
                           RExcepInfo* excep) {
  // The object must outlive a member that makes the host drop its last reference.
  TComPtr<IDispatch> keep(this);
  return FTable.Invoke(id, flags, args, result, excep);
}

HRESULT TComObject::FindConnectionPoint(const IID& iid, IConnectionPoint** out) {
  // The apartment check runs before any argument is examined, so a refused call returns its code
  // even with a null out.
  if (HRESULT hr = FApartment.Check(); Failed(hr)) return hr;
  if (!out) return E_POINTER;
  *out = nullptr;
  // Only one connection point exists; any other IID, or a class without events, gets
  // CONNECT_E_NOCONNECTION.
  if (!FEvents || iid != FEvents->Events().Guid) return CONNECT_E_NOCONNECTION;
  *out = FEvents.Get();
  FEvents->AddRef();
  return S_OK;
}

HRESULT TComObject::GetClassInfo(const TTypeInfo** out) {
  if (!out) return E_POINTER;
  *out = &FClass;
  return S_OK;
}

HRESULT TComObject::FireEvent(DISPID id, std::vector<TVariant>& args) {
  // S_FALSE means the class has no events interface, which callers can tell apart from a failure.
  return FEvents ? FEvents->Fire(id, args) : S_FALSE;
}

HRESULT TComObject::FireEvent(DISPID id) {
  std::vector<TVariant> none;
  return FireEvent(id, none);
}

}  // namespace lecture
