#pragma once
// Events from an object to its host: the host connects one sink (a dispatch object) to the
// object's connection point for its events interface, and the object calls the sink's members by
// DISPID.
#include <cstdint>
#include <functional>
#include <vector>

#include "common/com/Dispatch.h"

namespace lecture {

class IConnectionPoint : public IUnknown {
 public:
  virtual HRESULT GetConnectionInterface(IID* out) = 0;
  // Connects sink; CONNECT_E_ADVISELIMIT while another sink is connected.
  virtual HRESULT Advise(IUnknown* sink, std::uint32_t* cookie) = 0;
  virtual HRESULT Unadvise(std::uint32_t cookie) = 0;

 protected:
  ~IConnectionPoint() = default;
};

class IConnectionPointContainer : public IUnknown {
 public:
  virtual HRESULT FindConnectionPoint(const IID& iid, IConnectionPoint** out) = 0;

 protected:
  ~IConnectionPointContainer() = default;
};

extern const IID IID_IConnectionPoint;
extern const IID IID_IConnectionPointContainer;

// The connection point of one events interface, with room for one sink.
class TConnectionPoint final : public TRefCounted, public IConnectionPoint {
 public:
  // sinkChanged runs after every connect and disconnect (the object may keep its own reference).
  TConnectionPoint(const TTypeInfo& events, std::function<void(IDispatch* sink)> sinkChanged = {});

  HRESULT QueryInterface(const IID& iid, void** out) override;
  LECTURE_REFCOUNT_IMPL
  HRESULT GetConnectionInterface(IID* out) override;
  HRESULT Advise(IUnknown* sink, std::uint32_t* cookie) override;
  HRESULT Unadvise(std::uint32_t cookie) override;

  IDispatch* Sink() const { return FSink.Get(); }
  const TTypeInfo& Events() const { return FEvents; }
  // Calls event id on the sink; S_FALSE when none is connected. The sink's failure is returned,
  // never thrown: an event must not break the object that fires it.
  HRESULT Fire(DISPID id, std::vector<TVariant>& args);
  HRESULT Fire(DISPID id);
  // Drops the sink without telling anyone, for the end of the object.
  void Disconnect();

 private:
  const TTypeInfo& FEvents;
  std::function<void(IDispatch*)> FSinkChanged;
  TApartment FApartment;
  TComPtr<IDispatch> FSink;
  std::uint32_t FCookie = 0;
  std::uint32_t FNextCookie = 1;
};

// Connects sink to the events interface iid of object; returns the cookie. Throws EComError.
std::uint32_t ConnectEvents(IUnknown* object, const IID& iid, IUnknown* sink);
void DisconnectEvents(IUnknown* object, const IID& iid, std::uint32_t cookie);

}  // namespace lecture
