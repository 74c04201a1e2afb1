/*
 * Finds the demonstration's cache folder from the environment and fills it one version at a time.
 * Prepare returns a finished version folder when there is one. Otherwise it has make fill a fresh
 * mkdtemp folder, syncs it and renames it into place. RemoveOthers then deletes other versions and
 * abandoned making folders.
 */
#include "apps/lecture/demo/DemoCache.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>

namespace lecture {

namespace fs = std::filesystem;

namespace {

// A run that has been making its folder this long has ended without finishing.
constexpr auto StaleMaking = std::chrono::hours(1);

void SyncPath(const fs::path& path, int flags) {
  int fd = ::open(path.c_str(), flags | O_CLOEXEC);
  if (fd < 0) throw EDemoCache("cannot open " + path.string() + ": " + std::strerror(errno));
  int rc = ::fsync(fd);
  // errno is saved before close, which may overwrite it.
  int err = errno;
  ::close(fd);
  if (rc != 0) throw EDemoCache("cannot write " + path.string() + " to the disk: " + std::strerror(err));
}

bool IsPlainName(const std::string& name) {
  // Rejects names that could leave the root or start with the dot that making folders use.
  return !name.empty() && name[0] != '.' && name.find('/') == std::string::npos;
}

}  // namespace

fs::path DemoCacheRoot() {
  // A relative XDG_CACHE_HOME is ignored, and HOME is tried instead.
  if (const char* x = std::getenv("XDG_CACHE_HOME"); x && *x == '/') return fs::path(x) / "lecture" / "demo";
  if (const char* h = std::getenv("HOME"); h && *h) return fs::path(h) / ".cache" / "lecture" / "demo";
  throw EDemoCache("neither XDG_CACHE_HOME nor HOME names a folder for the demonstration's content");
}

fs::path DemoRecordingFolder() {
  return DemoCacheRoot().parent_path() / "demo-recording";
}

void SyncFile(const fs::path& path) {
  SyncPath(path, O_RDONLY);
}

fs::path TDemoCache::Prepare(const std::string& version, const TMake& make, bool* made) {
  if (made) *made = false;
  if (!IsPlainName(version)) throw std::invalid_argument("not a cache version name: \"" + version + "\"");
  std::error_code ec;
  fs::create_directories(FRoot, ec);
  if (ec) throw EDemoCache("cannot make the cache folder " + FRoot.string() + ": " + ec.message());
  const fs::path ready = FRoot / version;
  if (fs::is_directory(ready, ec)) {
    RemoveOthers(version);
    return ready;
  }

  // mkdtemp replaces the six X's in place, so making is read from pattern only after the call.
  std::string pattern = (FRoot / (MakingPrefix + version + "-XXXXXX")).string();
  if (!::mkdtemp(pattern.data()))
    throw EDemoCache("cannot make a folder in " + FRoot.string() + ": " + std::strerror(errno));
  const fs::path making = pattern;
  try {
    make(making);
    // The folder's entries reach the disk before the rename exposes it under the ready name.
    SyncPath(making, O_RDONLY | O_DIRECTORY);
  } catch (...) {
    fs::remove_all(making, ec);
    throw;
  }
  // rename() of a folder never replaces a folder that has content: when another run finished
  // first, its folder stays and this one goes.
  if (::rename(making.c_str(), ready.c_str()) != 0) {
    int err = errno;
    fs::remove_all(making, ec);
    // EEXIST or ENOTEMPTY with ready present means another run renamed its folder first; that
    // folder is used, and made stays false.
    if (!((err == EEXIST || err == ENOTEMPTY) && fs::is_directory(ready, ec)))
      throw EDemoCache("cannot move the made content to " + ready.string() + ": " + std::strerror(err));
  } else {
    // Syncs the root so the rename itself reaches the disk.
    SyncPath(FRoot, O_RDONLY | O_DIRECTORY);
    if (made) *made = true;
  }
  RemoveOthers(version);
  return ready;
}

void TDemoCache::RemoveOthers(const std::string& version) {
  std::error_code ec;
  const auto now = fs::file_time_type::clock::now();
  for (fs::directory_iterator it(FRoot, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    std::error_code statError;
    // Only folders: a symbolic link is never followed out of the cache.
    if (name == version || !fs::is_directory(it->symlink_status(statError))) continue;
    if (name.rfind(MakingPrefix, 0) == 0) {
      auto changed = fs::last_write_time(it->path(), statError);
      // A making folder younger than an hour may belong to a run still filling it; one whose time
      // cannot be read is kept too.
      if (statError || now - changed < StaleMaking) continue;
    }
    // Errors are ignored, and since each Prepare calls this, leftovers are tried again on the next
    // run.
    fs::remove_all(it->path(), statError);
  }
}

}  // namespace lecture
