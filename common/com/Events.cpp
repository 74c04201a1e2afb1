/*
 * Implements a connection point with room for one sink, and the host helpers that reach it through
 * an object's container. Advise accepts a sink only while none is connected. It asks the sink for
 * the events interface, then for plain IDispatch, hands out a fresh cookie and reports the new
 * sink through the callback. Unadvise needs that same cookie. Fire calls a sink member by DISPID
 * as a method and returns its code. ConnectEvents and DisconnectEvents find the point by
 * QueryInterface and FindConnectionPoint, and throw EComError on failure.
 */
#include "common/com/Events.h"

namespace lecture {

const IID IID_IConnectionPointContainer = GUID::FromString("b196b284-bab4-101a-b69c-00aa00341d07");
const IID IID_IConnectionPoint = GUID::FromString("b196b286-bab4-101a-b69c-00aa00341d07");

TConnectionPoint::TConnectionPoint(const TTypeInfo& events, std::function<void(IDispatch*)> sinkChanged)
    : FEvents(events), FSinkChanged(std::move(sinkChanged)) {}

HRESULT TConnectionPoint::QueryInterface(const IID& iid, void** out) {
  if (!out) return E_POINTER;
  // Both accepted interfaces return the same pointer, and AddRef gives the caller the reference it
  // must release.
  if (iid == IID_IUnknown || iid == IID_IConnectionPoint) {
    *out = static_cast<IConnectionPoint*>(this);
    AddRef();
    return S_OK;
  }
  *out = nullptr;
  return E_NOINTERFACE;
}

HRESULT TConnectionPoint::GetConnectionInterface(IID* out) {
  if (!out) return E_POINTER;
  *out = FEvents.Guid;
  return S_OK;
}

HRESULT TConnectionPoint::Advise(IUnknown* sink, std::uint32_t* cookie) {
  if (HRESULT hr = FApartment.Check(); Failed(hr)) return hr;
  if (!sink || !cookie) return E_POINTER;
  // A second Advise before Unadvise fails without writing *cookie.
  if (FSink) return CONNECT_E_ADVISELIMIT;
  TComPtr<IDispatch> d;
  // A sink answering either query is accepted.
  if (Failed(sink->QueryInterface(FEvents.Guid, d.Out())) &&
      Failed(sink->QueryInterface(IID_IDispatch, d.Out())))
    return CONNECT_E_CANNOTCONNECT;
  FSink = d;
  // Cookies start at 1 and are not reused by this point, so 0 marks no connection. For example,
  // Advise gives 1, Unadvise(1) clears it, the next Advise gives 2, and a later Unadvise(1)
  // returns CONNECT_E_NOCONNECTION.
  FCookie = *cookie = FNextCookie++;
  if (FSinkChanged) FSinkChanged(FSink.Get());
  return S_OK;
}

HRESULT TConnectionPoint::Unadvise(std::uint32_t cookie) {
  if (HRESULT hr = FApartment.Check(); Failed(hr)) return hr;
  if (!FSink || cookie != FCookie) return CONNECT_E_NOCONNECTION;
  FSink.Reset();
  FCookie = 0;
  if (FSinkChanged) FSinkChanged(nullptr);
  return S_OK;
}

HRESULT TConnectionPoint::Fire(DISPID id, std::vector<TVariant>& args) {
  if (!FSink) return S_FALSE;
  TComPtr<IDispatch> keep = FSink;  // the sink may disconnect itself while handling the event
  RExcepInfo excep;
  // No result is asked for. The sink's error text stays in the local excep; only the code reaches
  // the caller.
  return keep->Invoke(id, DISPATCH_METHOD, args, nullptr, &excep);
}

HRESULT TConnectionPoint::Fire(DISPID id) {
  std::vector<TVariant> none;
  return Fire(id, none);
}

void TConnectionPoint::Disconnect() {
  // Unlike Unadvise, FSinkChanged is not called.
  FSink.Reset();
  FCookie = 0;
}

namespace {
TComPtr<IConnectionPoint> PointOf(IUnknown* object, const IID& iid) {
  if (!object) throw EComError(E_POINTER, "no object");
  TComPtr<IConnectionPointContainer> container;
  HRESULT hr = object->QueryInterface(IID_IConnectionPointContainer, container.Out());
  if (Failed(hr)) throw EComError(hr, "the object has no events");
  TComPtr<IConnectionPoint> point;
  ComCheck(container->FindConnectionPoint(iid, reinterpret_cast<IConnectionPoint**>(point.Out())),
           "the object has no events interface " + iid.ToString());
  return point;
}
}  // namespace

std::uint32_t ConnectEvents(IUnknown* object, const IID& iid, IUnknown* sink) {
  std::uint32_t cookie = 0;
  HRESULT hr = PointOf(object, iid)->Advise(sink, &cookie);
  // ComCheck is handed the code together with the text for this failure, so a second sink is
  // reported apart from a refused one.
  ComCheck(hr, hr == CONNECT_E_ADVISELIMIT ? "another event sink is already connected"
                                           : "cannot connect the event sink");
  return cookie;
}

void DisconnectEvents(IUnknown* object, const IID& iid, std::uint32_t cookie) {
  ComCheck(PointOf(object, iid)->Unadvise(cookie), "no such event connection");
}

}  // namespace lecture
