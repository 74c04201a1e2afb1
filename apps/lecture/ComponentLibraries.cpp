/*
 * Lists the component libraries shipped with the program and turns a library name or path into a
 * file. The search folders are rebuilt from the environment and the running program's location on
 * every lookup, so a change to the variable is seen by the next lookup.
 */
#include "apps/lecture/ComponentLibraries.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>

namespace lecture {

const std::vector<std::string>& ShippedComponentLibraries() {
  static const std::vector<std::string> names{"KalvoraPlayer", "TovikProj"};
  return names;
}

std::vector<std::string> ComponentFolders() {
  std::vector<std::string> folders;
  auto split = [&](const std::string& list) {
    std::size_t b = 0;
    // The condition b <= size makes the loop reach the last piece, and e > b drops empty pieces.
    // For example, "a::b" gives "a", then nothing at index 2, then "b", and stops at b = 5.
    while (b <= list.size()) {
      auto e = list.find(':', b);
      if (e == std::string::npos) e = list.size();
      if (e > b) folders.push_back(list.substr(b, e - b));
      b = e + 1;
    }
  };
  if (const char* env = std::getenv("LECTURE_LIBRARY_PATH")) split(env);
  std::error_code ec;
  // Reading this link is Linux-specific; when it fails, only the folders from the variable are
  // searched.
  auto self = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (!ec) {
    // Beside the program (a build tree), then where an installation puts them.
    folders.push_back(self.parent_path().string());
    folders.push_back((self.parent_path() / ".." / LECTURE_LIBRARY_SUBDIR).string());
  }
  return folders;
}

std::string FindComponentLibrary(const std::string& nameOrPath) {
  std::error_code ec;
  // A name holding a slash is a path and is never searched for; a missing or non-regular file
  // gives an empty result.
  if (nameOrPath.find('/') != std::string::npos) {
    if (std::filesystem::is_regular_file(nameOrPath, ec))
      return std::filesystem::absolute(nameOrPath).string();
    return {};
  }
  for (auto& folder : ComponentFolders()) {
    auto path = std::filesystem::path(folder) / ("lib" + nameOrPath + ".so");
    // The first folder that holds the file wins, in the order ComponentFolders gives.
    if (std::filesystem::is_regular_file(path, ec)) return std::filesystem::canonical(path, ec).string();
  }
  return {};
}

}  // namespace lecture
