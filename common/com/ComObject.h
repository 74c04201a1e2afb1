#pragma once
// Base of a creatable dispatch object: reference counting, the interfaces every control offers
// (dispatch over its default interface, class information, one connection point for its default
// events interface) and the apartment rule. A subclass binds its members in its constructor with
// Table().On...(DISPID, handler) and fires events with FireEvent.
#include <string_view>

#include "common/com/ComServer.h"
#include "common/com/Events.h"

namespace lecture {

class TComObject : public TRefCounted,
                   public IDispatch,
                   public IConnectionPointContainer,
                   public IProvideClassInfo {
 public:
  // coclass names a class of lib; its default interface is dispatched, its default source
  // interface (if any) gets the connection point.
  TComObject(const TTypeLib& lib, std::string_view coclass);
  ~TComObject() override;

  HRESULT QueryInterface(const IID& iid, void** out) override;
  LECTURE_REFCOUNT_IMPL
  HRESULT GetTypeInfo(const TTypeInfo** out) override;
  HRESULT GetIDsOfNames(std::u16string_view name, DISPID* id) override;
  HRESULT Invoke(DISPID id, std::uint16_t flags, std::vector<TVariant>& args, TVariant* result,
                 RExcepInfo* excep) override;
  HRESULT FindConnectionPoint(const IID& iid, IConnectionPoint** out) override;
  HRESULT GetClassInfo(const TTypeInfo** out) override;

  const TTypeInfo& ClassInfo() const { return FClass; }

 protected:
  TDispatchTable& Table() { return FTable; }
  // Further interfaces of a subclass; return E_NOINTERFACE for unknown ones.
  virtual HRESULT QueryExtra(const IID& iid, void** out);
  // Called whenever the host connects or disconnects its sink.
  virtual void EventSinkChanged(IDispatch* sink);
  bool HasSink() const { return FEvents && FEvents->Sink(); }
  HRESULT FireEvent(DISPID id, std::vector<TVariant>& args);
  HRESULT FireEvent(DISPID id);
  const TApartment& Apartment() const { return FApartment; }

 private:
  static const TTypeInfo& Lookup(const TTypeLib& lib, std::string_view name);
  const TTypeInfo& FClass;
  const TTypeInfo& FInterface;
  TDispatchTable FTable;
  TComPtr<TConnectionPoint> FEvents;
  TApartment FApartment;
};

}  // namespace lecture
