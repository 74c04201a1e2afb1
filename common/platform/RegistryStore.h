#pragma once
// A small hierarchical key/value store standing in for the system registry: component
// registrations and the few values the controls read. Keys are paths with "\" between the parts
// ("HKEY_CLASSES_ROOT\CLSID\{...}\InprocServer32"); key and value names compare without regard to
// letter case; the unnamed value of a key is the name "". Values are texts or 32-bit numbers.
//
// The file looks like an exported registry file:
//   [HKEY_CLASSES_ROOT\KalvoraPlayer.KalvoraPlayerForm\CLSID]
//   @="{B0714017-75EE-4049-AE6F-5008DF696715}"
//   "MiscStatus"=dword:00012000
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace lecture {

class ERegistry : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

using TRegistryValue = std::variant<std::string, std::uint32_t>;

// The store in memory.
class TRegistryData {
 public:
  // Throws ERegistry with the line number when the text is not in the format above.
  static TRegistryData Parse(std::string_view text);
  std::string Serialize() const;

  bool KeyExists(std::string_view key) const;
  std::optional<TRegistryValue> Read(std::string_view key, std::string_view name) const;
  std::optional<std::string> ReadString(std::string_view key, std::string_view name = "") const;
  std::optional<std::uint32_t> ReadDword(std::string_view key, std::string_view name = "") const;
  // Names of the keys directly under key, as they were written.
  std::vector<std::string> SubKeys(std::string_view key) const;
  std::vector<std::string> ValueNames(std::string_view key) const;

  // Creates the key and its parents.
  void CreateKey(std::string_view key);
  void Write(std::string_view key, std::string_view name, TRegistryValue value);
  // Removes the key with everything under it; false when there was none.
  bool DeleteKey(std::string_view key);
  bool DeleteValue(std::string_view key, std::string_view name);

 private:
  struct RKey {
    std::string Name;                                                      // full path as written
    std::map<std::string, std::pair<std::string, TRegistryValue>> Values;  // lower-case name -> (name, value)
  };
  std::map<std::string, RKey> FKeys;  // lower-case full path -> key
};

// The store on disk. Every read loads the file; every change is one locked read-modify-write
// that replaces the file atomically, so two programs registering at once lose nothing.
class TRegistryStore {
 public:
  // The environment variable that points tests (and anyone else) at another file.
  static constexpr const char* EnvironmentVariable = "LECTURE_REGISTRY";
  // $LECTURE_REGISTRY, else $XDG_CONFIG_HOME/lecture/registry.reg, else ~/.config/lecture/registry.reg.
  static std::string DefaultPath();

  explicit TRegistryStore(std::string path = DefaultPath());
  const std::string& Path() const { return FPath; }

  // A missing file is an empty store.
  TRegistryData Load() const;
  // Runs edit on the current content under the lock and writes the result back.
  void Edit(const std::function<void(TRegistryData&)>& edit);

  std::optional<std::string> ReadString(std::string_view key, std::string_view name = "") const {
    return Load().ReadString(key, name);
  }
  std::optional<std::uint32_t> ReadDword(std::string_view key, std::string_view name = "") const {
    return Load().ReadDword(key, name);
  }
  void WriteString(std::string_view key, std::string_view name, std::string_view value);
  void WriteDword(std::string_view key, std::string_view name, std::uint32_t value);
  void DeleteKey(std::string_view key);

 private:
  std::string FPath;
};

}  // namespace lecture
