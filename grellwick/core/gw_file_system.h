#pragma once
// Path text functions and the folders of the file system: a file-exists test,
// recursive directory creation, the working directory and the per-user data
// folder. Path functions accept both '/' and '\\' as separators.

#include <string>

namespace Grellwick::Core {

// True when the path names a file (not a folder) that can be opened for reading.
bool DoesFileExist(const std::string& path);
bool DoesDirectoryExist(const std::string& path);

// The text up to and including the last separator, separators unchanged;
// empty when there is none.
std::string GetDirectory(const std::string& path);
// The text from the last '.' of the whole path to the end, dot included;
// empty when there is no '.'.
std::string GetExtension(const std::string& path);
// The text after the last separator; without the extension the name is also
// cut at its last '.'.
std::string GetFilename(const std::string& path, bool keepExtension);
std::string ToForwardSlashes(const std::string& path);
std::string ToBackSlashes(const std::string& path);

// The folder that every path named by outside data (track bundles, shader
// includes) must lie in, relative to the working folder.
inline constexpr const char* kDataFolder = "data";

// Empty when a path named by outside data may be opened, else why it may not
// ("is absolute", ...). Such a path is opened only when it names a regular
// file inside the data folder: no absolute path, no ".." step, no device,
// pipe or folder, and no link leading out of the data folder. A path whose
// file does not exist yet is allowed; opening it simply fails later.
std::string FindDataPathProblem(const std::string& relativePath);

// 0 on success, as chdir answers.
int ChangeWorkingDirectory(const std::string& path);

// $XDG_DATA_HOME, else $HOME/.local/share, ending in '/'; empty when neither
// variable is usable, so the callers' files land relative to the working
// directory.
std::string GetUserDataDirectory();

// Creates the directory and its missing parents; true when it exists as a
// directory afterwards. Failures are logged on "gwInternal", not reported: the
// caller decides what a failure means.
bool CreateDirectory(const std::string& path);

} // namespace Grellwick::Core
