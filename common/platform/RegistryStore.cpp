/*
 * Keeps the registry as a map from lower-cased, normalised key paths to keys, whose values sit
 * under lower-cased names beside the names as written, so lookups ignore case while Serialize
 * writes the original spelling. Parse turns the exported-file text into that map line by line and
 * Serialize writes it back. The disk store loads the whole file on each read and does each change
 * as a locked load, edit and atomic rewrite. Every lookup normalises its key first, so "A\\B\" and
 * "a\b" reach the same entry.
 */
#include "common/platform/RegistryStore.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

#include "common/platform/AtomicFile.h"

namespace lecture {

namespace {

// Only ASCII letters are folded; other bytes compare as written.
std::string Lower(std::string_view s) {
  std::string r(s);
  for (auto& c : r)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return r;
}

// Drops empty parts, so "A\\B\" and "A\B" are the same key.
std::string NormalKey(std::string_view key) {
  std::string out;
  std::size_t i = 0;
  // Running until i passes the end lets the last part, which has no backslash after it, be taken:
  // "A\\B\" yields the parts "A" and "B", giving "A\B".
  while (i <= key.size()) {
    auto j = key.find('\\', i);
    if (j == std::string_view::npos) j = key.size();
    if (j > i) {
      if (!out.empty()) out += '\\';
      out.append(key.substr(i, j - i));
    }
    i = j + 1;
  }
  return out;
}

std::string Quote(std::string_view s) {
  std::string r = "\"";
  for (char c : s) {
    if (c == '"' || c == '\\') r += '\\';
    if (c == '\n') {
      r += "\\n";
      continue;
    }
    r += c;
  }
  return r + "\"";
}

// Reads a quoted text starting at s[pos] == '"'; pos ends after the closing quote.
std::optional<std::string> Unquote(std::string_view s, std::size_t& pos) {
  if (pos >= s.size() || s[pos] != '"') return std::nullopt;
  std::string r;
  for (++pos; pos < s.size(); ++pos) {
    char c = s[pos];
    if (c == '"') {
      ++pos;
      return r;
    }
    if (c == '\\') {
      if (++pos >= s.size()) return std::nullopt;
      c = s[pos] == 'n' ? '\n' : s[pos];
    }
    r += c;
  }
  // No closing quote before the end of the line.
  return std::nullopt;
}

}  // namespace

TRegistryData TRegistryData::Parse(std::string_view text) {
  TRegistryData data;
  std::string current;
  bool inKey = false;
  int lineNo = 0;
  std::size_t pos = 0;
  while (pos < text.size()) {
    auto end = text.find('\n', pos);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(pos, end - pos);
    // A last line without a newline moves pos to text.size() + 1, which ends the loop.
    pos = end + 1;
    ++lineNo;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    auto bad = [&](const char* why) {
      return ERegistry("registry line " + std::to_string(lineNo) + ": " + why + ": " + std::string(line));
    };
    if (line.empty() || line[0] == ';' || line[0] == '#') continue;
    if (line[0] == '[') {
      // At least one character must sit between the brackets; "[\]" gets past this check but
      // normalises to empty and is refused below.
      if (line.back() != ']' || line.size() < 3) throw bad("malformed key");
      current = NormalKey(line.substr(1, line.size() - 2));
      if (current.empty()) throw bad("empty key");
      // A section with no values still creates its key, so empty keys survive a round trip.
      data.CreateKey(current);
      inKey = true;
      continue;
    }
    if (!inKey) throw bad("value outside a key");
    std::string name;
    std::size_t p = 0;
    // @ is the unnamed value, stored under the name "".
    if (line[0] == '@') {
      p = 1;
    } else {
      auto n = Unquote(line, p);
      if (!n) throw bad("malformed value name");
      name = *n;
    }
    if (p >= line.size() || line[p] != '=') throw bad("missing '='");
    ++p;
    std::string_view rest = line.substr(p);
    if (rest.substr(0, 6) == "dword:") {
      std::string digits(rest.substr(6));
      char* e = nullptr;
      errno = 0;
      unsigned long v = std::strtoul(digits.c_str(), &e, 16);
      // One to eight hex digits and nothing after them: "dword:00012000" gives 0x12000, while nine
      // digits or a trailing character is refused.
      if (digits.empty() || digits.size() > 8 || *e || errno) throw bad("malformed number");
      data.Write(current, name, static_cast<std::uint32_t>(v));
    } else {
      // Unquote reads on from p in the whole line, and the closing quote must end it.
      auto v = Unquote(line, p);
      if (!v || p != line.size()) throw bad("malformed text value");
      data.Write(current, name, *v);
    }
  }
  return data;
}

std::string TRegistryData::Serialize() const {
  std::string out = "; lecture registry\n";
  // FKeys is ordered by lower-cased path, so a parent is written before its children whatever the
  // order of writing.
  for (auto& [lower, key] : FKeys) {
    out += "\n[" + key.Name + "]\n";
    for (auto& [lname, nv] : key.Values) {
      out += nv.first.empty() ? std::string("@") : Quote(nv.first);
      out += '=';
      if (auto s = std::get_if<std::string>(&nv.second)) {
        out += Quote(*s);
      } else {
        char buf[16];
        // Eight lower-case hex digits, e.g. 0x12000 as dword:00012000, the form Parse reads back.
        std::snprintf(buf, sizeof buf, "dword:%08x", std::get<std::uint32_t>(nv.second));
        out += buf;
      }
      out += '\n';
    }
  }
  return out;
}

bool TRegistryData::KeyExists(std::string_view key) const {
  return FKeys.count(Lower(NormalKey(key))) > 0;
}

std::optional<TRegistryValue> TRegistryData::Read(std::string_view key, std::string_view name) const {
  auto k = FKeys.find(Lower(NormalKey(key)));
  if (k == FKeys.end()) return std::nullopt;
  auto v = k->second.Values.find(Lower(name));
  if (v == k->second.Values.end()) return std::nullopt;
  return v->second.second;
}

std::optional<std::string> TRegistryData::ReadString(std::string_view key, std::string_view name) const {
  auto v = Read(key, name);
  if (!v) return std::nullopt;
  if (auto s = std::get_if<std::string>(&*v)) return *s;
  // A number read as text comes back in decimal: 0x12000 gives "73728".
  return std::to_string(std::get<std::uint32_t>(*v));
}

std::optional<std::uint32_t> TRegistryData::ReadDword(std::string_view key, std::string_view name) const {
  auto v = Read(key, name);
  if (!v) return std::nullopt;
  if (auto n = std::get_if<std::uint32_t>(&*v)) return *n;
  return std::nullopt;
}

std::vector<std::string> TRegistryData::SubKeys(std::string_view key) const {
  std::string prefix = Lower(NormalKey(key));
  // The trailing backslash keeps "a\bc" from counting as under "a\b"; an empty key lists the
  // top-level keys.
  if (!prefix.empty()) prefix += '\\';
  std::vector<std::string> out;
  // Paths sharing the prefix sort together, so the walk starts at the first and stops at the first
  // path without it.
  for (auto it = FKeys.lower_bound(prefix);
       it != FKeys.end() && it->first.compare(0, prefix.size(), prefix) == 0; ++it) {
    // A further backslash past the prefix marks a deeper key, which is skipped; CreateKey made
    // every parent, so each branch still shows through its direct child.
    if (it->first.find('\\', prefix.size()) == std::string::npos)
      out.push_back(it->second.Name.substr(prefix.size()));
  }
  return out;
}

std::vector<std::string> TRegistryData::ValueNames(std::string_view key) const {
  std::vector<std::string> out;
  auto k = FKeys.find(Lower(NormalKey(key)));
  if (k != FKeys.end())
    for (auto& [l, nv] : k->second.Values) out.push_back(nv.first);
  return out;
}

void TRegistryData::CreateKey(std::string_view key) {
  std::string path = NormalKey(key);
  if (path.empty()) throw ERegistry("empty registry key");
  // Each prefix ending before a backslash, and the whole path, gets an entry: "A\B\C" creates "a",
  // "a\b" and "a\b\c"; a key already present keeps its first spelling.
  for (std::size_t i = 0; i <= path.size(); ++i) {
    if (i == path.size() || path[i] == '\\') {
      std::string part = path.substr(0, i);
      auto& k = FKeys[Lower(part)];
      if (k.Name.empty()) k.Name = part;
    }
  }
}

void TRegistryData::Write(std::string_view key, std::string_view name, TRegistryValue value) {
  CreateKey(key);
  auto& k = FKeys[Lower(NormalKey(key))];
  // Writing a name again in other letter case replaces the value and takes the new spelling.
  k.Values[Lower(name)] = {std::string(name), std::move(value)};
}

bool TRegistryData::DeleteKey(std::string_view key) {
  std::string lower = Lower(NormalKey(key));
  auto it = FKeys.find(lower);
  if (it == FKeys.end()) return false;
  std::string prefix = lower + '\\';
  it = FKeys.erase(it);
  while (it != FKeys.end() && it->first.compare(0, prefix.size(), prefix) == 0) it = FKeys.erase(it);
  return true;
}

bool TRegistryData::DeleteValue(std::string_view key, std::string_view name) {
  auto k = FKeys.find(Lower(NormalKey(key)));
  return k != FKeys.end() && k->second.Values.erase(Lower(name)) > 0;
}

std::string TRegistryStore::DefaultPath() {
  // A non-empty LECTURE_REGISTRY wins; XDG_CONFIG_HOME counts only when it is an absolute path.
  if (const char* p = std::getenv(EnvironmentVariable); p && *p) return p;
  std::string base;
  if (const char* x = std::getenv("XDG_CONFIG_HOME"); x && *x == '/') {
    base = x;
  } else if (const char* h = std::getenv("HOME"); h && *h) {
    base = std::string(h) + "/.config";
  } else {
    base = ".config";
  }
  return base + "/lecture/registry.reg";
}

TRegistryStore::TRegistryStore(std::string path) : FPath(std::move(path)) {}

TRegistryData TRegistryStore::Load() const {
  struct stat st {};
  // Only a missing file is an empty store; any other stat failure goes on to ReadWholeFile and its
  // error.
  if (::stat(FPath.c_str(), &st) != 0 && errno == ENOENT) return {};
  // Registrations and a few values: a file far larger than that is not a store of ours.
  constexpr std::uint64_t kMaxStoreBytes = 16u << 20;
  std::string text;
  try {
    text = ReadWholeFile(FPath, kMaxStoreBytes);
  } catch (const EFileError& e) {
    throw ERegistry(e.what());
  }
  try {
    return TRegistryData::Parse(text);
  } catch (const ERegistry& e) {
    // The path goes in front so the message names the file that holds the bad line.
    throw ERegistry(FPath + ": " + e.what());
  }
}

namespace {

void MakeFolders(const std::string& path) {
  // Starting at 1 skips the root of an absolute path; each folder up to the last slash is made,
  // the file's own name is not.
  for (std::size_t i = 1; i < path.size(); ++i) {
    if (path[i] != '/') continue;
    std::string part = path.substr(0, i);
    if (::mkdir(part.c_str(), 0755) != 0 && errno != EEXIST)
      throw ERegistry("cannot create the folder " + part + ": " + std::strerror(errno));
  }
}

// Serialises changes between processes; the lock file lives beside the store.
class TFileLock {
 public:
  explicit TFileLock(const std::string& path) {
    FFd = ::open((path + ".lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (FFd < 0) throw ERegistry("cannot lock " + path + ": " + std::strerror(errno));
    // Waits for the exclusive lock, retrying after a signal; the lock is released when the
    // descriptor is closed in the destructor.
    while (::flock(FFd, LOCK_EX) != 0 && errno == EINTR) {
    }
  }
  ~TFileLock() { ::close(FFd); }

 private:
  int FFd;
};

}  // namespace

void TRegistryStore::Edit(const std::function<void(TRegistryData&)>& edit) {
  // Folders first, because the lock file is created beside the store.
  MakeFolders(FPath);
  TFileLock lock(FPath);
  // Loading under the lock keeps a change another process made meanwhile instead of writing over
  // it; if edit throws, nothing is written and the lock is released.
  TRegistryData data = Load();
  edit(data);
  try {
    WriteFileAtomically(FPath, data.Serialize());
  } catch (const EFileWrite& e) {
    throw ERegistry(e.what());
  }
}

void TRegistryStore::WriteString(std::string_view key, std::string_view name, std::string_view value) {
  Edit([&](TRegistryData& d) { d.Write(key, name, std::string(value)); });
}

void TRegistryStore::WriteDword(std::string_view key, std::string_view name, std::uint32_t value) {
  Edit([&](TRegistryData& d) { d.Write(key, name, value); });
}

void TRegistryStore::DeleteKey(std::string_view key) {
  Edit([&](TRegistryData& d) { d.DeleteKey(key); });
}

}  // namespace lecture
