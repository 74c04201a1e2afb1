/*
 * Locates the per-user documents folder, preferring an environment override, and offers filesystem
 * helpers that report failure through their result instead of throwing.
 */
#include "common/platform/DocumentsFolder.h"

#include <QStandardPaths>
#include <cstdlib>
#include <filesystem>

namespace lecture {

std::string DocumentsFolder() {
  if (const char* dir = std::getenv("LECTURE_DOCUMENTS_DIR"); dir && *dir) return dir;
  return QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation).toStdString();
}

bool ForceFolders(const std::string& path) {
  std::error_code ec;
  std::filesystem::create_directories(path, ec);
  // Checked separately because create_directories returns false when nothing was created, so an
  // already existing folder still counts as success.
  return std::filesystem::is_directory(path, ec);
}

bool FileExists(const std::string& path) {
  std::error_code ec;
  // Folders and special files also give false.
  return !path.empty() && std::filesystem::is_regular_file(path, ec);
}

}  // namespace lecture
