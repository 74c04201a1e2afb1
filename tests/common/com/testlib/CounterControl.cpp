// A small component library for the runtime's tests: one class with a property of each kind, a
// record, a hidden member, members that fail, and two events (one with an in-out argument).
#include <stdexcept>

#include "common/com/ComObject.h"
#include "common/com/ComServer.h"

using namespace lecture;

namespace {

// Builds the type library on the first call and keeps it in a function-local static, so TCounter
// and Server share one instance. The record, interface and coclass refer to one another by name
// ("Pair", "ICounter", "ICounterEvents"). Link is called only after all four types are in l.Types.
const TTypeLib& CounterLib() {
  static TTypeLib lib = [] {
    TTypeLib l;
    l.Name = "CounterLib";
    l.Guid = GUID::FromString("90db5086-1927-427b-81de-acc78275982a");
    l.MajorVersion = 1;
    l.MinorVersion = 2;
    l.HelpString = "Counter Library";
    TTypeInfo pair{TTypeKind::Record, "Pair", GUID::FromString("65cc9002-7beb-4a40-a952-4fa2e159ef38")};
    pair.Fields = {{"Kind", types::Long()}, {"Url", types::Bstr()}};
    TTypeInfo iface{TTypeKind::Interface,
                    "ICounter",
                    GUID::FromString("28c18b0c-f38b-4a82-99ba-e4ac60462802"),
                    "Dispatch interface for Counter",
                    TYPEFLAG_FDUAL | TYPEFLAG_FOLEAUTOMATION | TYPEFLAG_FDISPATCHABLE,
                    "IDispatch"};
    // Each entry gives the dispatch id, name, invoke kind, parameters and return type. A
    // property's get and put share one id. Secret (7) has a trailing true and no put, and Ready
    // (9) has only a get.
    iface.Funcs = {
        {1, "Value", INVOKE_PROPERTYGET, {}, types::Long()},
        {1, "Value", INVOKE_PROPERTYPUT, {{"Value", types::Long()}}},
        {2, "Title", INVOKE_PROPERTYGET, {}, types::Bstr()},
        {2, "Title", INVOKE_PROPERTYPUT, {{"Value", types::Bstr()}}},
        {3, "Add", INVOKE_FUNC, {{"Amount", types::Long()}}, types::Long()},
        {4, "Fail", INVOKE_FUNC, {{"Text", types::Bstr()}}},
        {5, "FailWithCode", INVOKE_FUNC, {{"Code", types::Long()}, {"Text", types::Bstr()}}},
        {6, "Spec", INVOKE_PROPERTYGET, {}, types::Record("Pair")},
        {6, "Spec", INVOKE_PROPERTYPUT, {{"Value", types::Record("Pair")}}},
        {7, "Secret", INVOKE_PROPERTYGET, {}, types::Long(), true},
        {8, "Press", INVOKE_FUNC, {{"Key", types::Short()}}, types::Short()},
        {9, "Ready", INVOKE_PROPERTYGET, {}, types::Bool()},
    };
    TTypeInfo events{TTypeKind::Dispatch, "ICounterEvents",
                     GUID::FromString("373c704d-b1c5-4818-b48a-cbc88c06ca98"), "Events of Counter"};
    events.Funcs = {
        {1, "OnChanged", INVOKE_FUNC, {{"NewValue", types::Long()}}},
        {2, "OnKey", INVOKE_FUNC, {{"Key", types::Short(), PARAMFLAG_IN | PARAMFLAG_OUT}}},
    };
    TTypeInfo coclass{TTypeKind::CoClass, "Counter", GUID::FromString("f54875bd-0975-4f51-ae64-91a4f2c99558"),
                      "Counter Control", TYPEFLAG_FCANCREATE | TYPEFLAG_FCONTROL};
    coclass.Impls = {{"ICounter", true, false}, {"ICounterEvents", true, true}};
    l.Types = {pair, iface, events, coclass};
    l.Link();
    return l;
  }();
  return lib;
}

// Binds each ICounter dispatch id to a lambda in the object's table. The ids must match those
// declared in CounterLib for calls through the interface to reach them.
class TCounter final : public TComObject {
 public:
  TCounter() : TComObject(CounterLib(), "Counter") {
    auto& t = Table();
    t.OnGet(1, [this] { return TVariant(FValue); });
    // Storing Value converts the argument with AsLong and then fires OnChanged (event 1) with the
    // stored number.
    t.OnPut(1, [this](const TVariant& v) {
      FValue = v.AsLong();
      std::vector<TVariant> args{TVariant(FValue)};
      FireEvent(1, args);
    });
    t.OnGet(2, [this] { return TVariant(FTitle); });
    t.OnPut(2, [this](const TVariant& v) { FTitle = v.AsString(); });
    // Add increases the stored value by Amount and returns the new total. For example, 5 followed
    // by Add(3) returns 8.
    t.On(3, INVOKE_FUNC, [this](std::vector<TVariant>& a) { return TVariant(FValue += a[0].AsLong()); });
    // Fail throws a plain std::runtime_error, while FailWithCode throws EComError with a code
    // chosen by the caller. Between them, tests can reach both error paths.
    t.OnMethod(4, [](std::vector<TVariant>& a) { throw std::runtime_error(a[0].AsUtf8()); });
    t.OnMethod(5, [](std::vector<TVariant>& a) { throw EComError(a[0].AsLong(), a[1].AsUtf8()); });
    t.OnGet(6, [this] { return TVariant(FSpec); });
    t.OnPut(6, [this](const TVariant& v) { FSpec = v.AsRecord(); });
    t.OnGet(7, [] { return TVariant(42); });
    // The key goes to OnKey in args. Because that parameter is in-out, a handler may rewrite
    // args[0], and Press returns whatever is there afterwards.
    t.On(8, INVOKE_FUNC, [this](std::vector<TVariant>& a) {
      std::vector<TVariant> args{a[0]};
      FireEvent(2, args);
      return args[0];
    });
    t.OnGet(9, [] { return TVariant(true); });
  }

 private:
  std::int32_t FValue = 0;
  std::u16string FTitle;
  // Spec starts as a Pair record with Kind 0 and an empty Url.
  TRecord FSpec{"Pair", {TVariant(0), TVariant(u"")}};
};

// Builds one TComServer on first use that serves the Counter class with apartment threading. The
// lambda creates a new TCounter each time the class is instantiated.
TComServer& Server() {
  static TComServer server(CounterLib(), {{"Counter", "CounterLib.Counter", "Counter Control", true,
                                           OLEMISC_SIMPLEFRAME | OLEMISC_ACTSLIKELABEL, 1, "Apartment",
                                           [] { return TComPtr<IDispatch>(MakeComObject<TCounter>()); }}});
  return server;
}

}  // namespace

LECTURE_COM_SERVER(Server)
