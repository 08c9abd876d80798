#pragma once
// Which file paths named by a track bundle may be opened. Bundles are shared
// between players, so a path from one is opened only when it names a regular
// file inside the data folder ("data/" under the working folder): no absolute
// path, no ".." step, no device, pipe or folder, and no link leading out of
// the data folder. A path whose file does not exist yet is allowed; opening
// it simply fails later.

#include "grellwick/core/gw_file_system.h"

#include <string>

namespace Ferndex {

// The folder every bundle path must lie in, relative to the working folder.
inline constexpr const char* kDataFolder = Grellwick::Core::kDataFolder;

// Empty when the path may be opened, else why it may not ("is absolute", ...).
std::string FindResourcePathProblem(const std::string& relativePath);

} // namespace Ferndex
