#pragma once
// The user's documents folder, where per-user files of the viewers live.
#include <string>

namespace lecture {

// $LECTURE_DOCUMENTS_DIR when set (tests point it at a temporary folder), else the desktop's
// documents location. Empty when it cannot be told.
std::string DocumentsFolder();

// Creates path and every missing parent; true when the folder exists afterwards.
bool ForceFolders(const std::string& path);

bool FileExists(const std::string& path);

}  // namespace lecture
