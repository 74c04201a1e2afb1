#pragma once
// Helpers of the runtime's tests: a private registry file per test, and an event sink that records.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "common/com/Dispatch.h"
#include "common/com/ScriptCall.h"
#include "common/platform/RegistryStore.h"

namespace lecture {
// Readable values in test failures.
inline void PrintTo(const TVariant& v, std::ostream* out) {
  *out << "(vt " << v.Type() << ") " << FormatScriptValue(v);
}
}  // namespace lecture

namespace lecture::testing {

// Points the registry store at a fresh file for the life of the test.
class TPrivateRegistry : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/lecture-com-XXXXXX";
    FFolder = ::mkdtemp(tmpl);
    ::setenv(TRegistryStore::EnvironmentVariable, (FFolder + "/registry.reg").c_str(), 1);
  }
  void TearDown() override {
    ::unsetenv(TRegistryStore::EnvironmentVariable);
    std::filesystem::remove_all(FFolder);
  }
  std::string FFolder;
};

// The code a call fails with (S_OK when it succeeds), with its error text in *message.
inline HRESULT HResultOf(const std::function<void()>& call, std::string* message = nullptr) {
  try {
    call();
  } catch (const EComError& e) {
    if (message) *message = e.what();
    return e.Code();
  }
  return S_OK;
}

// An events sink that records every event and may change in-out arguments.
class TRecordingSink final : public TRefCounted, public IDispatch {
 public:
  struct REvent {
    DISPID Id;
    std::vector<TVariant> Args;
  };
  std::vector<REvent> Events;
  std::function<void(DISPID, std::vector<TVariant>&)> OnEvent;

  HRESULT QueryInterface(const IID& iid, void** out) override {
    if (iid == IID_IUnknown || iid == IID_IDispatch) {
      *out = static_cast<IDispatch*>(this);
      AddRef();
      return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
  }
  LECTURE_REFCOUNT_IMPL
  HRESULT GetTypeInfo(const TTypeInfo**) override { return E_NOTIMPL; }
  HRESULT GetIDsOfNames(std::u16string_view, DISPID*) override { return DISP_E_UNKNOWNNAME; }
  HRESULT Invoke(DISPID id, std::uint16_t, std::vector<TVariant>& args, TVariant*, RExcepInfo*) override {
    Events.push_back({id, args});  // as the object sent them
    if (OnEvent) OnEvent(id, args);
    return S_OK;
  }
};

}  // namespace lecture::testing
