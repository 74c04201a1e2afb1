#pragma once
// The server side of a component library: its class factories, its registration in the registry
// store, and the entry points a host finds with dlsym after loading the library.
//
// A library describes itself once with a TComServer and exports it with
// LECTURE_COM_SERVER(function returning TComServer&).
#include <functional>
#include <string>
#include <vector>

#include "common/com/Dispatch.h"
#include "common/com/TypeInfo.h"
#include "common/com/Unknown.h"

namespace lecture {

class IClassFactory : public IUnknown {
 public:
  // outer must be null: aggregation is not supported.
  virtual HRESULT CreateInstance(IUnknown* outer, const IID& iid, void** out) = 0;
  virtual HRESULT LockServer(bool lock) = 0;

 protected:
  ~IClassFactory() = default;
};

// Hands out the description of the object's class (its coclass).
class IProvideClassInfo : public IUnknown {
 public:
  virtual HRESULT GetClassInfo(const TTypeInfo** out) = 0;

 protected:
  ~IProvideClassInfo() = default;
};

// A control with a visible surface: the host embeds the widget (a QWidget*) in its own window.
class IWidgetControl : public IUnknown {
 public:
  virtual HRESULT GetWidget(void** widget) = 0;

 protected:
  ~IWidgetControl() = default;
};

extern const IID IID_IClassFactory;
extern const IID IID_IProvideClassInfo;
extern const IID IID_IWidgetControl;

// Registry keys, one place for both sides.
namespace regkeys {
constexpr const char* ClassesRoot = "HKEY_CLASSES_ROOT";
std::string Clsid(const CLSID& clsid);          // HKEY_CLASSES_ROOT\CLSID\{...}
std::string ProgId(const std::string& progId);  // HKEY_CLASSES_ROOT\<ProgID>
std::string TypeLib(const GUID& lib);           // HKEY_CLASSES_ROOT\TypeLib\{...}
}  // namespace regkeys

// OLEMISC flags a control declares.
constexpr std::uint32_t OLEMISC_ACTSLIKELABEL = 0x2000;
constexpr std::uint32_t OLEMISC_SIMPLEFRAME = 0x10000;

struct RCoClassEntry {
  std::string CoClass;  // name of the coclass in the type library
  std::string ProgId;
  std::string Description;
  bool Control = false;
  std::uint32_t MiscStatus = 0;
  int ToolboxBitmap = 0;  // resource number of the toolbox picture; 0 for none
  std::string ThreadingModel = "Apartment";
  std::function<TComPtr<IDispatch>()> Create;
};

class TComServer {
 public:
  TComServer(const TTypeLib& lib, std::vector<RCoClassEntry> classes);
  const TTypeLib& Lib() const { return FLib; }
  const std::vector<RCoClassEntry>& Classes() const { return FClasses; }

  HRESULT GetClassObject(const CLSID& clsid, const IID& iid, void** out);
  // Writes the ProgID, CLSID and type library keys naming modulePath; returns the failure with its
  // text in *error.
  HRESULT Register(const std::string& modulePath, std::string* error);
  HRESULT Unregister(std::string* error);

 private:
  const TTypeLib& FLib;
  std::vector<RCoClassEntry> FClasses;
};

// Entry points of a component library (looked up by these names).
using TGetClassObjectFn = HRESULT (*)(const CLSID& clsid, const IID& iid, void** out);
using TRegisterServerFn = HRESULT (*)(char* error, std::size_t errorSize);
using TGetTypeLibFn = const TTypeLib* (*)();
constexpr const char* GetClassObjectSymbol = "LectureGetClassObject";
constexpr const char* RegisterServerSymbol = "LectureRegisterServer";
constexpr const char* UnregisterServerSymbol = "LectureUnregisterServer";
constexpr const char* GetTypeLibSymbol = "LectureGetTypeLib";

// The path of the shared object that holds address (the library's own file).
std::string ModulePathOf(const void* address);

namespace detail {
HRESULT RegisterEntry(TComServer& server, const void* self, char* error, std::size_t size, bool reg);
}

}  // namespace lecture

#define LECTURE_COM_SERVER(serverFn)                                                                         \
  extern "C" __attribute__((visibility("default"))) lecture::HRESULT LectureGetClassObject(                  \
      const lecture::CLSID& clsid, const lecture::IID& iid, void** out) {                                    \
    return serverFn().GetClassObject(clsid, iid, out);                                                       \
  }                                                                                                          \
  extern "C" __attribute__((visibility("default"))) lecture::HRESULT LectureRegisterServer(char* error,      \
                                                                                           std::size_t n) {  \
    return lecture::detail::RegisterEntry(serverFn(), reinterpret_cast<const void*>(&LectureGetClassObject), \
                                          error, n, true);                                                   \
  }                                                                                                          \
  extern "C" __attribute__((visibility("default"))) lecture::HRESULT LectureUnregisterServer(                \
      char* error, std::size_t n) {                                                                          \
    return lecture::detail::RegisterEntry(serverFn(), reinterpret_cast<const void*>(&LectureGetClassObject), \
                                          error, n, false);                                                  \
  }                                                                                                          \
  extern "C" __attribute__((visibility("default"))) const lecture::TTypeLib* LectureGetTypeLib() {           \
    return &serverFn().Lib();                                                                                \
  }
