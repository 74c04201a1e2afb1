/*
 * Serves a component library: each GetClassObject request matches the CLSID against the GUID of
 * every listed coclass and wraps the matching RCoClassEntry in a new class factory, whose
 * CreateInstance runs the entry's Create under ComCatch. Register and Unregister make all their
 * registry changes inside one TRegistryStore edit, reporting any exception as E_FAIL with text.
 * RegisterEntry finds the library's own file through dladdr and copies the error text into the
 * caller's fixed-size buffer.
 */
#include "common/com/ComServer.h"

#include <dlfcn.h>

#include <cstring>

#include "common/platform/RegistryStore.h"

namespace lecture {

const IID IID_IClassFactory = GUID::FromString("00000001-0000-0000-c000-000000000046");
const IID IID_IProvideClassInfo = GUID::FromString("b196b283-bab4-101a-b69c-00aa00341d07");
const IID IID_IWidgetControl = GUID::FromString("3a4c5be3-d29c-4e6d-af59-8ac852101612");

namespace regkeys {
std::string Clsid(const CLSID& clsid) {
  return std::string(ClassesRoot) + "\\CLSID\\" + clsid.ToRegistryString();
}
std::string ProgId(const std::string& progId) {
  return std::string(ClassesRoot) + "\\" + progId;
}
std::string TypeLib(const GUID& lib) {
  return std::string(ClassesRoot) + "\\TypeLib\\" + lib.ToRegistryString();
}
}  // namespace regkeys

namespace {

// The factory keeps a reference to an entry inside the server's vector, so the server and its
// class list must outlive every factory.
class TClassFactory final : public TRefCounted, public IClassFactory {
 public:
  explicit TClassFactory(const RCoClassEntry& entry) : FEntry(entry) {}
  LECTURE_REFCOUNT_IMPL
  HRESULT QueryInterface(const IID& iid, void** out) override {
    if (!out) return E_POINTER;
    if (iid == IID_IUnknown || iid == IID_IClassFactory) {
      *out = static_cast<IClassFactory*>(this);
      AddRef();
      return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
  }
  HRESULT CreateInstance(IUnknown* outer, const IID& iid, void** out) override {
    if (!out) return E_POINTER;
    *out = nullptr;
    if (outer) return CLASS_E_NOAGGREGATION;
    TComPtr<IDispatch> object;
    RExcepInfo excep;
    // Exceptions from Create become a result code; the text collected in excep is not passed on,
    // only the code reaches the host.
    HRESULT hr = ComCatch(&excep, [&] { object = FEntry.Create(); });
    if (Failed(hr)) return hr;
    // Create returning null without throwing is reported as E_OUTOFMEMORY.
    if (!object) return E_OUTOFMEMORY;
    return object->QueryInterface(iid, out);
  }
  HRESULT LockServer(bool) override { return S_OK; }

 private:
  const RCoClassEntry& FEntry;
};

}  // namespace

TComServer::TComServer(const TTypeLib& lib, std::vector<RCoClassEntry> classes)
    : FLib(lib), FClasses(std::move(classes)) {}

HRESULT TComServer::GetClassObject(const CLSID& clsid, const IID& iid, void** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  for (auto& c : FClasses) {
    // Entries whose coclass is not in the type library are skipped.
    const TTypeInfo* t = FLib.Find(c.CoClass);
    if (t && t->Guid == clsid) return MakeComObject<TClassFactory>(c)->QueryInterface(iid, out);
  }
  return CLASS_E_CLASSNOTAVAILABLE;
}

namespace {
// Registry edits of one registration, all written at once; failures come back as E_FAIL with text.
HRESULT EditRegistry(std::string* error, const std::function<void(TRegistryData&)>& edit) {
  try {
    // Any exception from the edit, including the logic_error for an unknown coclass, becomes
    // E_FAIL with its message.
    TRegistryStore().Edit(edit);
    return S_OK;
  } catch (const std::exception& e) {
    if (error) *error = e.what();
    return E_FAIL;
  }
}
}  // namespace

HRESULT TComServer::Register(const std::string& modulePath, std::string* error) {
  return EditRegistry(error, [&](TRegistryData& reg) {
    std::string lib = regkeys::TypeLib(FLib.Guid) + "\\" + FLib.Version();
    reg.Write(lib, "", FLib.HelpString);
    // The library file is recorded under locale 0 and platform "linux".
    reg.Write(lib + "\\0\\linux", "", modulePath);
    reg.Write(lib + "\\FLAGS", "", std::string("0"));
    for (auto& c : FClasses) {
      const TTypeInfo* t = FLib.Find(c.CoClass);
      // One entry naming an unknown coclass fails the whole registration.
      if (!t) throw std::logic_error("no coclass " + c.CoClass + " in " + FLib.Name);
      std::string progKey = regkeys::ProgId(c.ProgId);
      reg.Write(progKey, "", c.Description);
      reg.Write(progKey + "\\CLSID", "", t->Guid.ToRegistryString());
      std::string key = regkeys::Clsid(t->Guid);
      reg.Write(key, "", c.Description);
      reg.Write(key + "\\InprocServer32", "", modulePath);
      reg.Write(key + "\\InprocServer32", "ThreadingModel", c.ThreadingModel);
      reg.Write(key + "\\ProgID", "", c.ProgId);
      reg.Write(key + "\\TypeLib", "", FLib.Guid.ToRegistryString());
      reg.Write(key + "\\Version", "", FLib.Version());
      // Control keys are written only for entries marked Control; MiscStatus\1 holds the flags in
      // decimal, so OLEMISC_ACTSLIKELABEL alone is written as "8192".
      if (c.Control) {
        reg.CreateKey(key + "\\Control");
        reg.Write(key + "\\MiscStatus", "", std::string("0"));
        reg.Write(key + "\\MiscStatus\\1", "", std::to_string(c.MiscStatus));
        // ToolboxBitmap 0 means no picture, so no key.
        if (c.ToolboxBitmap)
          reg.Write(key + "\\ToolboxBitmap32", "", modulePath + ", " + std::to_string(c.ToolboxBitmap));
      }
    }
  });
}

HRESULT TComServer::Unregister(std::string* error) {
  return EditRegistry(error, [&](TRegistryData& reg) {
    // Deleting the type library key removes every version registered under it.
    reg.DeleteKey(regkeys::TypeLib(FLib.Guid));
    for (auto& c : FClasses) {
      // A coclass missing from the library has no CLSID key to remove, but its ProgID key is still
      // deleted.
      if (const TTypeInfo* t = FLib.Find(c.CoClass)) reg.DeleteKey(regkeys::Clsid(t->Guid));
      reg.DeleteKey(regkeys::ProgId(c.ProgId));
    }
  });
}

std::string ModulePathOf(const void* address) {
  Dl_info info{};
  // With no match the path is empty, and registration then writes that empty path.
  if (::dladdr(address, &info) == 0 || !info.dli_fname) return {};
  char resolved[4096];
  // realpath resolves symlinks and relative parts so the registry names the actual file; if it
  // fails, the name dladdr gave is kept.
  if (::realpath(info.dli_fname, resolved)) return resolved;
  return info.dli_fname;
}

namespace detail {
HRESULT RegisterEntry(TComServer& server, const void* self, char* error, std::size_t size, bool reg) {
  std::string text;
  // self is the address of LectureGetClassObject inside the library, so dladdr names the library
  // rather than the host program.
  HRESULT hr = reg ? server.Register(ModulePathOf(self), &text) : server.Unregister(&text);
  // A null buffer or zero size skips the copy; otherwise the text is cut to size - 1 characters
  // and always terminated, and an empty text leaves an empty string.
  if (error && size) {
    std::strncpy(error, text.c_str(), size - 1);
    error[size - 1] = 0;
  }
  return hr;
}
}  // namespace detail

}  // namespace lecture
