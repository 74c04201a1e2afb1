#pragma once
// Where the demonstration keeps the content it makes, and how that content appears there: made once
// into a private folder beside the cache and moved into place in one rename, so that a run that
// stops half-way (killed, disk full) never leaves a folder that a later run would take as made.
#include <filesystem>
#include <functional>
#include <stdexcept>
#include <string>

namespace lecture {

class EDemoCache : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// $XDG_CACHE_HOME/lecture/demo when XDG_CACHE_HOME is an absolute path, else $HOME/.cache/lecture/demo.
// Throws EDemoCache when neither names a folder.
std::filesystem::path DemoCacheRoot();
// Where demo live keeps the lesson it broadcast, for demo ondemand --recording: beside the content's
// root, not in it, as making or taking the content removes every other folder there.
std::filesystem::path DemoRecordingFolder();

class TDemoCache {
 public:
  // Fills the folder it is given; throws to give up (the folder is then removed).
  using TMake = std::function<void(const std::filesystem::path& folder)>;

  explicit TDemoCache(std::filesystem::path root) : FRoot(std::move(root)) {}

  // The folder holding the content of this version (a plain folder name), made by make when it is
  // not there yet; made tells whether it was made by this call. Folders of other versions go once
  // this one is in place, and so do folders that runs ended before finishing. Throws EDemoCache
  // saying why the folder could not be made; make's own errors pass through unchanged.
  std::filesystem::path Prepare(const std::string& version, const TMake& make, bool* made = nullptr);

  const std::filesystem::path& Root() const { return FRoot; }
  // Names of the private folders being filled start with this.
  static constexpr const char* MakingPrefix = ".making-";

 private:
  void RemoveOthers(const std::string& version);
  std::filesystem::path FRoot;
};

// Writes what the kernel holds of the file at path to the disk; throws EDemoCache when it cannot.
// Files made by other programs (ffmpeg) are synced this way before their folder is moved into place.
void SyncFile(const std::filesystem::path& path);

}  // namespace lecture
