#pragma once
// Where the lecture command finds the component libraries it registers and describes.
#include <string>
#include <vector>

namespace lecture {

// The control libraries shipped with the program, by type library name.
const std::vector<std::string>& ShippedComponentLibraries();

// The file of a component library: an existing path is taken as it is; a name such as
// "KalvoraPlayer" is looked up as libKalvoraPlayer.so in $LECTURE_LIBRARY_PATH (a ":" list),
// beside the program, and in ../lib/<triplet>/lecture from it (an installation). Empty when it is
// nowhere.
std::string FindComponentLibrary(const std::string& nameOrPath);

}  // namespace lecture
