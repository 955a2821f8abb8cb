// Names of files under the simulator's main folder, as the modules give them
// (backslash-separated, in any letter case), resolved on a case-sensitive
// file system.
#pragma once

#include <string>

namespace platform_software {

void set_root(const char* directory);
const std::string& root();

// Finds the file without regard to case; `relative` is its path under the
// main folder with '/' separators. Names that climb out of the main folder
// are not found.
bool resolve(const char* name, std::string& relative);

// The name as a path under the main folder, '/'-separated, letter case as
// given; false for a name that climbs out of the main folder or is empty.
bool exact_path(const char* name, std::string& relative);

}  // namespace platform_software
