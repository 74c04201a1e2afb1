#pragma once
// The host side: finding a class in the registry store, loading its library with dlopen, creating
// an object through the library's class factory, and asking a library to register itself.
#include <string>
#include <string_view>

#include "common/com/ComServer.h"

namespace lecture {

struct RComModule {
  std::string Path;
  void* Handle = nullptr;
  TGetClassObjectFn GetClassObject = nullptr;
  TRegisterServerFn RegisterServer = nullptr;
  TRegisterServerFn UnregisterServer = nullptr;
  TGetTypeLibFn GetTypeLib = nullptr;
};

// Loads a component library once per process (it stays loaded: objects and type descriptions it
// handed out must stay valid). Throws EComError: CO_E_DLLNOTFOUND when it cannot be loaded,
// CO_E_ERRORINDLL when it lacks the entry points.
const RComModule& LoadComModule(const std::string& path);

// The CLSID registered for progId; CO_E_CLASSSTRING when there is none.
HRESULT CLSIDFromProgID(std::string_view progId, CLSID* out);

// Creates an object of class clsid through the library registered for it and returns its
// interface iid. Throws EComError (REGDB_E_CLASSNOTREG when the class is not registered).
TComPtr<IUnknown> CreateInstance(const CLSID& clsid, const IID& iid);

// Creates the object of a ProgID (or of a CLSID written "{...}") and returns its dispatch
// interface. Throws EComError.
TComPtr<IDispatch> CreateObject(std::string_view progIdOrClsid);

// Asks the library at path to write (or remove) its registrations. Throws EComError.
void RegisterLibrary(const std::string& path);
void UnregisterLibrary(const std::string& path);

}  // namespace lecture
