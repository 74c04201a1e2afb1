/*
 * Resolves a class name to a CLSID through the registry store, reads the library path stored under
 * that class's InprocServer32 key, loads the library through LoadComModule and asks its exported
 * class factory for the object. Loaded libraries are kept in a process-wide map guarded by a
 * mutex, so each path string is opened once and the same RComModule reference is handed back
 * afterwards. Registration goes through the same loader and calls the library's own register or
 * unregister entry point.
 */
#include "common/com/ComCreate.h"

#include <dlfcn.h>

#include <map>
#include <memory>
#include <mutex>

#include "common/platform/RegistryStore.h"

namespace lecture {

const RComModule& LoadComModule(const std::string& path) {
  static std::mutex lock;
  static std::map<std::string, std::unique_ptr<RComModule>> loaded;
  std::lock_guard guard(lock);
  // The map key is the path string exactly as given, so two spellings of one file make two
  // entries.
  if (auto it = loaded.find(path); it != loaded.end()) return *it->second;
  // RTLD_NOW resolves every symbol at load time, so a library with unresolved references fails
  // here rather than at its first call.
  void* handle = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!handle) {
    // dlerror can return null, hence the fallback text.
    const char* why = ::dlerror();
    throw EComError(CO_E_DLLNOTFOUND, "cannot load " + path + ": " + (why ? why : "unknown reason"));
  }
  auto m = std::make_unique<RComModule>();
  m->Path = path;
  m->Handle = handle;
  m->GetClassObject = reinterpret_cast<TGetClassObjectFn>(::dlsym(handle, GetClassObjectSymbol));
  m->RegisterServer = reinterpret_cast<TRegisterServerFn>(::dlsym(handle, RegisterServerSymbol));
  m->UnregisterServer = reinterpret_cast<TRegisterServerFn>(::dlsym(handle, UnregisterServerSymbol));
  m->GetTypeLib = reinterpret_cast<TGetTypeLibFn>(::dlsym(handle, GetTypeLibSymbol));
  // All four entry points must be present; otherwise the handle is closed and nothing is stored,
  // so a later call tries the load again.
  if (!m->GetClassObject || !m->RegisterServer || !m->UnregisterServer || !m->GetTypeLib) {
    ::dlclose(handle);
    throw EComError(CO_E_ERRORINDLL, path + " is not a component library");
  }
  // The unique_ptr keeps each RComModule at a fixed address, so references returned earlier stay
  // valid as the map grows.
  return *(loaded[path] = std::move(m));
}

HRESULT CLSIDFromProgID(std::string_view progId, CLSID* out) {
  if (!out) return E_POINTER;
  if (progId.empty()) return CO_E_CLASSSTRING;
  auto value = TRegistryStore().ReadString(regkeys::ProgId(std::string(progId)) + "\\CLSID");
  // A missing value and an unparsable GUID both end as CO_E_CLASSSTRING.
  auto clsid = value ? GUID::Parse(*value) : std::nullopt;
  if (!clsid) return CO_E_CLASSSTRING;
  *out = *clsid;
  return S_OK;
}

TComPtr<IUnknown> CreateInstance(const CLSID& clsid, const IID& iid) {
  auto path = TRegistryStore().ReadString(regkeys::Clsid(clsid) + "\\InprocServer32");
  // An empty path counts the same as a missing one.
  if (!path || path->empty())
    throw EComError(REGDB_E_CLASSNOTREG, "class " + clsid.ToRegistryString() + " is not registered");
  const RComModule& module = LoadComModule(*path);
  TComPtr<IClassFactory> factory;
  ComCheck(module.GetClassObject(clsid, IID_IClassFactory, factory.Out()),
           *path + " offers no class " + clsid.ToRegistryString());
  TComPtr<IUnknown> object;
  HRESULT hr = factory->CreateInstance(nullptr, iid, object.Out());
  ComCheck(hr, "cannot create an object of class " + clsid.ToRegistryString());
  return object;
}

TComPtr<IDispatch> CreateObject(std::string_view name) {
  CLSID clsid;
  // A name starting with '{' that does not parse as a GUID falls through to the ProgID lookup.
  if (auto g = name.starts_with('{') ? GUID::Parse(name) : std::nullopt) {
    clsid = *g;
  } else if (Failed(CLSIDFromProgID(name, &clsid))) {
    throw EComError(CO_E_CLASSSTRING, "no class is registered as " + std::string(name));
  }
  auto object = CreateInstance(clsid, IID_IDispatch);
  // Detach hands the reference over without an extra AddRef and Release; the cast holds because
  // the object was requested as IID_IDispatch.
  return TComPtr<IDispatch>::Attach(static_cast<IDispatch*>(object.Detach()));
}

namespace {
void CallRegistration(const std::string& path, bool reg) {
  const RComModule& module = LoadComModule(path);
  // Zeroed so an entry point that writes no text leaves an empty string, which also drops the ": "
  // separator below.
  char error[1024] = {0};
  HRESULT hr = (reg ? module.RegisterServer : module.UnregisterServer)(error, sizeof error);
  if (Failed(hr))
    throw EComError(hr, std::string(reg ? "cannot register " : "cannot unregister ") + path +
                            (*error ? ": " : "") + error);
}
}  // namespace

void RegisterLibrary(const std::string& path) {
  CallRegistration(path, true);
}
void UnregisterLibrary(const std::string& path) {
  CallRegistration(path, false);
}

}  // namespace lecture
