// The runtime as a host sees it: a component library registered in the registry store, loaded
// with dlopen, created by its ProgID and driven by name and by DISPID.
#include <gtest/gtest.h>

#include <thread>

#include "common/com/ComCreate.h"
#include "common/com/ComObject.h"
#include "tests/common/com/ComTestSupport.h"

namespace lecture {
namespace {

using testing::TPrivateRegistry;
using testing::TRecordingSink;

// The path of the counter component library is supplied by the build.
const std::string CounterLibrary = LECTURE_TEST_COUNTER_LIBRARY;
// The same GUIDs appear, lowercased, as the coclass and dispinterface in the IDL printed below.
const CLSID CounterClsid = GUID::FromString("f54875bd-0975-4f51-ae64-91a4f2c99558");
const IID CounterEvents = GUID::FromString("373c704d-b1c5-4818-b48a-cbc88c06ca98");

using testing::HResultOf;

// The private registry is set up before RegisterLibrary, so each test's registration lands in its
// own file. Every test then starts from a freshly created Counter.
class DispatchTest : public TPrivateRegistry {
 protected:
  void SetUp() override {
    TPrivateRegistry::SetUp();
    RegisterLibrary(CounterLibrary);
    FCounter = CreateObject("CounterLib.Counter");
  }
  // Arguments are taken by value so tests can pass braced lists. Invoke needs a modifiable vector
  // because in-out arguments are written back into it.
  HRESULT Invoke(DISPID id, std::uint16_t flags, std::vector<TVariant> args, TVariant* result = nullptr,
                 RExcepInfo* excep = nullptr) {
    return FCounter->Invoke(id, flags, args, result, excep);
  }
  TComPtr<IDispatch> FCounter;
};

// A braced uppercase CLSID links the ProgID and the class key. The server path is stored in
// canonical form. MiscStatus is stored in decimal, so 0x12000 is read back as "73728". The Control
// key matches the coclass's control flag.
TEST_F(DispatchTest, RegistrationNamesTheLibraryAndTheClass) {
  TRegistryData reg = TRegistryStore().Load();
  std::string key = "HKEY_CLASSES_ROOT\\CLSID\\{F54875BD-0975-4F51-AE64-91A4F2C99558}";
  EXPECT_EQ(reg.ReadString("HKEY_CLASSES_ROOT\\CounterLib.Counter\\CLSID"),
            "{F54875BD-0975-4F51-AE64-91A4F2C99558}");
  EXPECT_EQ(reg.ReadString(key + "\\InprocServer32"), std::filesystem::canonical(CounterLibrary).string());
  EXPECT_EQ(reg.ReadString(key + "\\InprocServer32", "ThreadingModel"), "Apartment");
  EXPECT_EQ(reg.ReadString(key + "\\ProgID"), "CounterLib.Counter");
  EXPECT_EQ(reg.ReadString(key + "\\MiscStatus\\1"), std::to_string(0x12000));
  EXPECT_TRUE(reg.KeyExists(key + "\\Control"));
  EXPECT_EQ(reg.ReadString("HKEY_CLASSES_ROOT\\TypeLib\\{90DB5086-1927-427B-81DE-ACC78275982A}\\1.2"),
            "Counter Library");
}

// Every error case must both return its code and carry an error text.
TEST_F(DispatchTest, CreationByProgIdFailsCleanlyWhenTheRegistrationIsWrong) {
  // By CLSID text as well as by ProgID.
  EXPECT_TRUE(CreateObject("{F54875BD-0975-4F51-AE64-91A4F2C99558}"));

  struct RCase {
    const char* Name;
    std::function<void()> Break;
    const char* Create;
    HRESULT Expected;
  };
  const std::string key = regkeys::Clsid(CounterClsid) + "\\InprocServer32";
  // A missing file and a library that loads but lacks entry points give different codes. A deleted
  // class key whose ProgID remains gives REGDB_E_CLASSNOTREG. Once the ProgID itself is gone, the
  // name no longer resolves at all.
  RCase cases[] = {
      {"unknown ProgID", [] {}, "CounterLib.Nothing", CO_E_CLASSSTRING},
      {"library file missing", [&] { TRegistryStore().WriteString(key, "", FFolder + "/missing.so"); },
       "CounterLib.Counter", CO_E_DLLNOTFOUND},
      {"library without entry points", [&] { TRegistryStore().WriteString(key, "", "libz.so.1"); },
       "CounterLib.Counter", CO_E_ERRORINDLL},
      {"class key gone", [&] { TRegistryStore().DeleteKey(regkeys::Clsid(CounterClsid)); },
       "CounterLib.Counter", REGDB_E_CLASSNOTREG},
      {"unregistered", [&] { UnregisterLibrary(CounterLibrary); }, "CounterLib.Counter", CO_E_CLASSSTRING},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.Name);
    // Each case re-registers first, so damage left by the previous case does not leak into this
    // one.
    RegisterLibrary(CounterLibrary);
    c.Break();
    std::string message;
    EXPECT_EQ(HResultOf([&] { CreateObject(c.Create); }, &message), c.Expected);
    EXPECT_FALSE(message.empty());
  }
  // The last case unregistered the library, which is expected to remove its type library key as
  // well.
  EXPECT_FALSE(TRegistryStore().Load().KeyExists(
      "HKEY_CLASSES_ROOT\\TypeLib\\{90DB5086-1927-427B-81DE-ACC78275982A}"));
}

// Name lookup ignores case but needs the whole name: "Valu" is unknown. DISPID 1 gives the same
// member as the name.
TEST_F(DispatchTest, NamesAreFoundWithoutRegardToCaseAndDispidsWorkDirectly) {
  for (auto name : {u"Value", u"value", u"VALUE"}) {
    DISPID id = 0;
    EXPECT_EQ(FCounter->GetIDsOfNames(name, &id), S_OK);
    EXPECT_EQ(id, 1);
  }
  DISPID id = 0;
  EXPECT_EQ(FCounter->GetIDsOfNames(u"Valu", &id), DISP_E_UNKNOWNNAME);

  PutProperty(FCounter.Get(), u"value", TVariant(5));
  EXPECT_EQ(CallMethod(FCounter.Get(), u"ADD", {TVariant(3)}), TVariant(8));
  TVariant result;
  ASSERT_EQ(Invoke(1, DISPATCH_PROPERTYGET, {}, &result), S_OK);
  EXPECT_EQ(result, TVariant(8));
  // A method call that also asks for a get, the way script engines call, reads the property.
  ASSERT_EQ(Invoke(1, DISPATCH_METHOD | DISPATCH_PROPERTYGET, {}, &result), S_OK);
  EXPECT_EQ(result, TVariant(8));
  // Hidden members are still callable.
  EXPECT_EQ(GetProperty(FCounter.Get(), u"Secret"), TVariant(42));
}

// Each argument is converted to the type the library declares, or the call is refused with the
// matching code. 3e10 exceeds a 32-bit long, and Add takes exactly one argument.
TEST_F(DispatchTest, ArgumentsAreCheckedAndConvertedToTheDescribedTypes) {
  struct RCase {
    const char* Name;
    DISPID Id;
    std::uint16_t Flags;
    std::vector<TVariant> Args;
    HRESULT Expected;
    // find of an empty string returns 0, so cases with no Says text only check that a description
    // exists.
    const char* Says = "";  // part of the error text
  };
  RCase cases[] = {
      {"text holding a number", 1, DISPATCH_PROPERTYPUT, {TVariant(u" 12 ")}, S_OK},
      {"double rounds half to even", 1, DISPATCH_PROPERTYPUT, {TVariant(2.5)}, S_OK},
      {"text that is no number", 1, DISPATCH_PROPERTYPUT, {TVariant(u"twelve")}, DISP_E_TYPEMISMATCH},
      {"number out of range", 1, DISPATCH_PROPERTYPUT, {TVariant(3e10)}, DISP_E_OVERFLOW},
      {"too few arguments", 3, DISPATCH_METHOD, {}, DISP_E_BADPARAMCOUNT},
      {"too many arguments", 3, DISPATCH_METHOD, {TVariant(1), TVariant(2)}, DISP_E_BADPARAMCOUNT},
      {"get of a method", 3, DISPATCH_PROPERTYGET, {}, DISP_E_MEMBERNOTFOUND, "Add is a method"},
      {"put of a read-only property",
       7,
       DISPATCH_PROPERTYPUT,
       {TVariant(1)},
       DISP_E_MEMBERNOTFOUND,
       "Secret is a read-only property"},
      {"call of a property", 9, DISPATCH_METHOD, {}, DISP_E_MEMBERNOTFOUND, "Ready is a property"},
      {"unknown DISPID", 99, DISPATCH_METHOD, {}, DISP_E_MEMBERNOTFOUND, "no member 99"},
      {"record with a field too few",
       6,
       DISPATCH_PROPERTYPUT,
       {TVariant(TRecord{"", {TVariant(1)}})},
       DISP_E_TYPEMISMATCH},
      {"record given a number", 6, DISPATCH_PROPERTYPUT, {TVariant(1)}, DISP_E_TYPEMISMATCH},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.Name);
    // Value is reset to 7 before each case, so a refused call that left it at 7 shows that nothing
    // changed.
    PutProperty(FCounter.Get(), u"Value", TVariant(7));
    RExcepInfo excep;
    EXPECT_EQ(Invoke(c.Id, c.Flags, c.Args, nullptr, &excep), c.Expected);
    if (c.Expected != S_OK) {
      EXPECT_EQ(excep.Code, c.Expected);
      EXPECT_FALSE(excep.Description.empty());
      EXPECT_NE(ToUtf8(excep.Description).find(c.Says), std::string::npos) << ToUtf8(excep.Description);
      EXPECT_EQ(GetProperty(FCounter.Get(), u"Value"), TVariant(7)) << "a refused call changes nothing";
    }
  }
  // 2.5 is stored as 2 because halves round to the even neighbour.
  PutProperty(FCounter.Get(), u"Value", TVariant(2.5));
  EXPECT_EQ(GetProperty(FCounter.Get(), u"Value"), TVariant(2));

  // A record's fields are converted one by one.
  PutProperty(FCounter.Get(), u"Spec", TVariant(TRecord{"", {TVariant(u"2"), TVariant(u"http://h/c.dat")}}));
  EXPECT_EQ(GetProperty(FCounter.Get(), u"Spec"),
            TVariant(TRecord{"Pair", {TVariant(2), TVariant(u"http://h/c.dat")}}));
}

// Fail (DISPID 4) always reports E_UNEXPECTED. FailWithCode (DISPID 5) keeps its own code only
// when that code is negative, a failure, so 1 and 0 both fall back to E_UNEXPECTED.
TEST_F(DispatchTest, FailuresBecomeCodesWithTheErrorText) {
  struct RCase {
    const char* Name;
    std::vector<TVariant> Call;  // empty: Fail(text); else FailWithCode(code, text)
    HRESULT Expected;
  };
  RCase cases[] = {
      {"plain error", {}, E_UNEXPECTED},
      {"own negative code", {TVariant(E_INVALIDARG), TVariant(u"bad")}, E_INVALIDARG},
      {"own code that is no failure", {TVariant(1), TVariant(u"odd")}, E_UNEXPECTED},
      {"own code zero", {TVariant(0), TVariant(u"zero")}, E_UNEXPECTED},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.Name);
    RExcepInfo excep;
    HRESULT hr = c.Call.empty() ? Invoke(4, DISPATCH_METHOD, {TVariant(u"disk on fire")}, nullptr, &excep)
                                : Invoke(5, DISPATCH_METHOD, c.Call, nullptr, &excep);
    EXPECT_EQ(hr, c.Expected);
    EXPECT_EQ(excep.Code, c.Expected);
    EXPECT_EQ(ToUtf8(excep.Description), c.Call.empty() ? "disk on fire" : c.Call[1].AsUtf8());
  }
  // The helpers carry the code and text on to the host.
  std::string message;
  // CallMethod turns the failure into an EComError that carries the code and the UTF-8 text,
  // non-ASCII letters included.
  EXPECT_EQ(HResultOf([&] { CallMethod(FCounter.Get(), u"Fail", {TVariant(u"über")}); }, &message),
            E_UNEXPECTED);
  EXPECT_EQ(message, "über");
}

// No exception gives S_OK with an empty text. A std::exception gives E_UNEXPECTED with its what()
// text. An EComError keeps its own code. Any other thrown value gives E_UNEXPECTED and "unknown
// error". A null RExcepInfo changes none of the returned codes.
TEST(ComCatchTest, MapsEveryKindOfFailure) {
  struct RCase {
    const char* Name;
    std::function<void()> Body;
    HRESULT Expected;
    std::string Text;
  };
  RCase cases[] = {
      {"success", [] {}, S_OK, ""},
      {"std::exception", [] { throw std::out_of_range("index 3"); }, E_UNEXPECTED, "index 3"},
      {"error with its code", [] { throw EComError(DISP_E_OVERFLOW, "too big"); }, DISP_E_OVERFLOW,
       "too big"},
      {"something else", [] { throw 42; }, E_UNEXPECTED, "unknown error"},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.Name);
    RExcepInfo info;
    EXPECT_EQ(ComCatch(&info, c.Body), c.Expected);
    EXPECT_EQ(ToUtf8(info.Description), c.Text);
    EXPECT_EQ(ComCatch(nullptr, c.Body), c.Expected);
  }
}

// The counter accepts one sink at a time: a second connection is refused with
// CONNECT_E_ADVISELIMIT. Putting Value fires event 1 with the new value.
TEST_F(DispatchTest, OneSinkReceivesEventsByDispid) {
  auto first = MakeComObject<TRecordingSink>();
  auto second = MakeComObject<TRecordingSink>();
  std::uint32_t cookie = ConnectEvents(FCounter.Get(), CounterEvents, static_cast<IDispatch*>(first.Get()));
  EXPECT_EQ(
      HResultOf([&] { ConnectEvents(FCounter.Get(), CounterEvents, static_cast<IDispatch*>(second.Get())); }),
      CONNECT_E_ADVISELIMIT);

  PutProperty(FCounter.Get(), u"Value", TVariant(7));
  ASSERT_EQ(first->Events.size(), 1u);
  EXPECT_EQ(first->Events[0].Id, 1);
  EXPECT_EQ(first->Events[0].Args, std::vector<TVariant>{TVariant(7)});

  // An in-out argument comes back as the sink left it.
  first->OnEvent = [](DISPID, std::vector<TVariant>& args) {
    args[0] = TVariant(std::int16_t(args[0].AsShort() + 1));
  };
  // Press fires OnKey with the key as an in-out argument. The sink raises 65 to 66, and Press
  // returns the changed key.
  EXPECT_EQ(CallMethod(FCounter.Get(), u"Press", {TVariant(std::int16_t(65))}), TVariant(std::int16_t(66)));

  // A wrong cookie leaves the connection in place.
  EXPECT_EQ(HResultOf([&] { DisconnectEvents(FCounter.Get(), CounterEvents, cookie + 1); }),
            CONNECT_E_NOCONNECTION);
  DisconnectEvents(FCounter.Get(), CounterEvents, cookie);
  PutProperty(FCounter.Get(), u"Value", TVariant(8));
  // Two events were recorded, one OnChanged and one OnKey. The put after disconnecting added none.
  EXPECT_EQ(first->Events.size(), 2u);
  // Only one events interface is offered.
  EXPECT_EQ(
      HResultOf([&] { ConnectEvents(FCounter.Get(), IID_IDispatch, static_cast<IDispatch*>(second.Get())); }),
      CONNECT_E_NOCONNECTION);

  // The place is free again.
  ConnectEvents(FCounter.Get(), CounterEvents, static_cast<IDispatch*>(second.Get()));
  PutProperty(FCounter.Get(), u"Value", TVariant(9));
  EXPECT_EQ(second->Events.size(), 1u);
}

// Calls made from a thread other than the creating one are refused with RPC_E_WRONG_THREAD and
// leave no trace.
TEST_F(DispatchTest, CallsFromAnotherThreadFailAndChangeNothing) {
  PutProperty(FCounter.Get(), u"Value", TVariant(3));
  auto sink = MakeComObject<TRecordingSink>();
  HRESULT invoke = S_OK, names = S_OK, connect = S_OK;
  std::string text;
  std::thread other([&] {
    std::vector<TVariant> args{TVariant(99)};
    RExcepInfo excep;
    invoke = FCounter->Invoke(1, DISPATCH_PROPERTYPUT, args, nullptr, &excep);
    text = ToUtf8(excep.Description);
    DISPID id;
    names = FCounter->GetIDsOfNames(u"Value", &id);
    // If the refused connect had gone through, the ConnectEvents at the end would hit the one-sink
    // limit. It would then throw outside HResultOf and fail the test.
    connect =
        HResultOf([&] { ConnectEvents(FCounter.Get(), CounterEvents, static_cast<IDispatch*>(sink.Get())); });
  });
  other.join();
  EXPECT_EQ(invoke, RPC_E_WRONG_THREAD);
  EXPECT_EQ(names, RPC_E_WRONG_THREAD);
  EXPECT_EQ(connect, RPC_E_WRONG_THREAD);
  EXPECT_FALSE(text.empty());
  EXPECT_EQ(GetProperty(FCounter.Get(), u"Value"), TVariant(3));
  // The sink was not connected by the refused call.
  ConnectEvents(FCounter.Get(), CounterEvents, static_cast<IDispatch*>(sink.Get()));
}

// The coclass's default events interface is picked by DefaultInterface(true). The object's own
// type information names ICounter. An unknown IID yields an empty pointer.
TEST_F(DispatchTest, ClassInfoAndTypeDescriptionComeFromTheLibrary) {
  auto info = FCounter.As<IProvideClassInfo>(IID_IProvideClassInfo);
  ASSERT_TRUE(info);
  const TTypeInfo* coclass = nullptr;
  ASSERT_EQ(info->GetClassInfo(&coclass), S_OK);
  EXPECT_EQ(coclass->Guid, CounterClsid);
  ASSERT_NE(coclass->DefaultInterface(true), nullptr);
  EXPECT_EQ(coclass->DefaultInterface(true)->Name, "ICounterEvents");
  const TTypeInfo* iface = nullptr;
  ASSERT_EQ(FCounter->GetTypeInfo(&iface), S_OK);
  EXPECT_EQ(iface->Name, "ICounter");
  EXPECT_FALSE(FCounter.As<IUnknown>(GUID::FromString("11111111-2222-3333-4444-555555555555")));
}

TEST_F(DispatchTest, TypeLibraryPrintsAsIdl) {
  const TTypeLib* lib = LoadComModule(CounterLibrary).GetTypeLib();
  // The comparison is exact text, so spacing, lowercase GUIDs and member order all count.
  EXPECT_EQ(lib->ToIdl(), R"([
  uuid(90db5086-1927-427b-81de-acc78275982a),
  version(1.2),
  helpstring("Counter Library")
]
library CounterLib
{

  importlib("stdole2.tlb");

  interface ICounter;
  dispinterface ICounterEvents;
  coclass Counter;

  [
    uuid(65cc9002-7beb-4a40-a952-4fa2e159ef38)
  ]
  struct Pair
  {
    long Kind;
    BSTR Url;
  };

  [
    uuid(28c18b0c-f38b-4a82-99ba-e4ac60462802),
    helpstring("Dispatch interface for Counter"),
    dual,
    oleautomation
  ]
  interface ICounter: IDispatch
  {
    [propget, id(1)]
    HRESULT Value([out, retval] long* Value);
    [propput, id(1)]
    HRESULT Value([in] long Value);
    [propget, id(2)]
    HRESULT Title([out, retval] BSTR* Value);
    [propput, id(2)]
    HRESULT Title([in] BSTR Value);
    [id(3)]
    HRESULT Add([in] long Amount, [out, retval] long* Value);
    [id(4)]
    HRESULT Fail([in] BSTR Text);
    [id(5)]
    HRESULT FailWithCode([in] long Code, [in] BSTR Text);
    [propget, id(6)]
    HRESULT Spec([out, retval] Pair* Value);
    [propput, id(6)]
    HRESULT Spec([in] Pair Value);
    [propget, id(7), hidden]
    HRESULT Secret([out, retval] long* Value);
    [id(8)]
    HRESULT Press([in] short Key, [out, retval] short* Value);
    [propget, id(9)]
    HRESULT Ready([out, retval] VARIANT_BOOL* Value);
  };

  [
    uuid(373c704d-b1c5-4818-b48a-cbc88c06ca98),
    helpstring("Events of Counter")
  ]
  dispinterface ICounterEvents
  {
    properties:
    methods:
    [id(1)]
    void OnChanged([in] long NewValue);
    [id(2)]
    void OnKey([in, out] short* Key);
  };

  [
    uuid(f54875bd-0975-4f51-ae64-91a4f2c99558),
    helpstring("Counter Control"),
    control
  ]
  coclass Counter
  {
    [default] interface ICounter;
    [default, source] dispinterface ICounterEvents;
  };
};
)");
}

}  // namespace
}  // namespace lecture
