#pragma once
// Where the lecture command finds the component libraries it registers and describes.
#include <string>
#include <vector>

namespace lecture {

// The control libraries shipped with the program, by type library name.
const std::vector<std::string>& ShippedComponentLibraries();

// Where component libraries are looked for, in order: each folder of $LECTURE_LIBRARY_PATH (a ":"
// list), the program's own folder (a build tree), and ../lib/<triplet>/lecture from it (an
// installation). What ships beside the libraries (their translations) is found the same way.
std::vector<std::string> ComponentFolders();

// The file of a component library: an existing path is taken as it is; a name such as
// "KalvoraPlayer" is looked up as libKalvoraPlayer.so in $LECTURE_LIBRARY_PATH (a ":" list),
// beside the program, and in ../lib/<triplet>/lecture from it (an installation). Empty when it is
// nowhere.
std::string FindComponentLibrary(const std::string& nameOrPath);

}  // namespace lecture
