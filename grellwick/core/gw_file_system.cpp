/*
 * Provides path text helpers, existence checks through open and stat, and recursive directory
 * creation that logs instead of reporting. It also finds the per-user data folder from the XDG and
 * HOME variables. It checks paths named by outside data in two passes: first the spelling, then
 * the path resolved on disk against the resolved data folder.
 */
#include "grellwick/core/gw_file_system.h"

#include "grellwick/core/gw_error.h"
#include "grellwick/core/gw_logger.h"
#include "grellwick/core/gw_string.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Grellwick::Core {

namespace {

// The process umask still clears bits from this mode.
constexpr mode_t kNewDirectoryMode = 0755;

size_t FindLastSeparator(const std::string& path) { return path.find_last_of("/\\"); }

// The canonical form of an existing path, empty when it cannot be resolved.
std::string CanonicalPath(const std::string& path)
{
    char resolved[PATH_MAX];
    if (::realpath(path.c_str(), resolved) == nullptr) {
        return {};
    }
    return resolved;
}

std::string FindSpellingProblem(const std::string& path)
{
    if (path.empty()) {
        return "is empty";
    }
    // Data made on Windows may use either separator.
    const std::string forward = ToForwardSlashes(path);
    // A colon anywhere is refused, which also catches drive prefixes such as "C:".
    if (forward.front() == '/' || forward.find(':') != std::string::npos) {
        return "is absolute";
    }
    const std::vector<std::string> steps = SeparateString(forward, "/");
    for (const std::string& step : steps) {
        if (step == "..") {
            return "leaves its folder through \"..\"";
        }
    }
    // The first step must equal the folder name exactly. "data/tracks/a.json" passes, but
    // "./data/a.json" fails because its first step is ".".
    if (steps.empty() || steps.front() != kDataFolder) {
        return "is not inside the data folder";
    }
    return {};
}

std::string ReplaceCharacter(std::string text, char from, char to)
{
    std::replace(text.begin(), text.end(), from, to);
    return text;
}

// The XDG rules ignore an empty or relative $XDG_DATA_HOME.
std::string XdgDataHome()
{
    const char* value = std::getenv("XDG_DATA_HOME");
    // Checking for a leading '/' also rejects an empty value.
    if (value == nullptr || value[0] != '/') {
        return "";
    }
    return value;
}

bool MakeDirectory(const std::string& path) { return ::mkdir(path.c_str(), kNewDirectoryMode) == 0; }

// Creating a directory again after its parents were made: a directory that
// exists by now (a trailing '/' names the one just made) counts as created.
bool MakeDirectoryOrFindIt(const std::string& path)
{
    // errno is read only after mkdir has failed, because of the short-circuit.
    return MakeDirectory(path) || (errno == EEXIST && DoesDirectoryExist(path));
}

void LogCreateDirectoryFailure(const std::string& path)
{
    LogInternal(1, "gwInternalError: Could not CreateDirectory at \"%s\".", path.c_str());
}

} // namespace

bool DoesFileExist(const std::string& path)
{
    // Opening the file shows it can be read, which stat alone would not. O_CLOEXEC keeps the
    // descriptor out of any program run through exec.
    const int descriptor = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (descriptor < 0) {
        return false;
    }
    struct stat status {};
    // fstat on the open descriptor checks the very file that was opened.
    const bool isFile = ::fstat(descriptor, &status) == 0 && !S_ISDIR(status.st_mode);
    ::close(descriptor);
    return isFile;
}

bool DoesDirectoryExist(const std::string& path)
{
    struct stat status {};
    return ::stat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

std::string GetDirectory(const std::string& path)
{
    const size_t separator = FindLastSeparator(path);
    // For example, "a/b/c.txt" gives "a/b/".
    return separator == std::string::npos ? std::string() : path.substr(0, separator + 1);
}

std::string GetExtension(const std::string& path)
{
    // The search covers the whole path, so "dir.v2/file" gives ".v2/file".
    const size_t dot = path.rfind('.');
    return dot == std::string::npos ? std::string() : path.substr(dot);
}

std::string GetFilename(const std::string& path, bool keepExtension)
{
    const size_t separator = FindLastSeparator(path);
    // Without the extension, "archive.tar.gz" becomes "archive.tar".
    std::string name = separator == std::string::npos ? path : path.substr(separator + 1);
    if (!keepExtension) {
        const size_t dot = name.rfind('.');
        if (dot != std::string::npos) {
            name.erase(dot);
        }
    }
    return name;
}

std::string ToForwardSlashes(const std::string& path) { return ReplaceCharacter(path, '\\', '/'); }

std::string ToBackSlashes(const std::string& path) { return ReplaceCharacter(path, '/', '\\'); }

int ChangeWorkingDirectory(const std::string& path) { return ::chdir(path.c_str()); }

std::string GetUserDataDirectory()
{
    std::string folder = XdgDataHome();
    if (folder.empty()) {
        const char* homeValue = std::getenv("HOME");
        if (homeValue == nullptr || homeValue[0] == '\0') {
            return "";
        }
        const std::string home = homeValue;
        // For example, HOME "/home/u" gives "/home/u/.local/share", and the '/' is added below.
        folder = home + (home.back() == '/' ? "" : "/") + ".local/share";
    }
    if (folder.back() != '/') {
        folder += '/';
    }
    return folder;
}

bool CreateDirectory(const std::string& path)
{
    if (MakeDirectory(path)) {
        return true;
    }
    const int error = errno;
    // ENOENT means a parent is missing. The text before the last '/' is created first, and then
    // this path is tried again. For "a/b/", the parent "a/b" is made, and the retry finds it
    // through EEXIST. Only '/' is split here, not '\\'.
    if (error == ENOENT) {
        const size_t separator = path.rfind('/');
        // Each level that fails logs its own failure, so one deep failure can log several lines.
        if (separator != std::string::npos && CreateDirectory(path.substr(0, separator)) && MakeDirectoryOrFindIt(path)) {
            return true;
        }
        LogCreateDirectoryFailure(path);
        return false;
    }
    if (error == EEXIST) {
        // EEXIST can come from a file in the way, so the kind of entry is checked.
        if (DoesDirectoryExist(path)) {
            return true;
        }
        LogInternal(1,
                    "gwInternalError: Could not CreateDirectory at \"%s\".\n\tError Code: EEXIST however "
                    "DoesDirectoryExist() returned false.\n\t[The path exists already but is not a directory].",
                    path.c_str());
        return false;
    }
    LogInternal(1, "gwInternalError: Could not CreateDirectory at \"%s\".\n\tError Code: %s", path.c_str(),
                ErrnoToString(error).c_str());
    return false;
}

std::string FindDataPathProblem(const std::string& relativePath)
{
    const std::string spellingProblem = FindSpellingProblem(relativePath);
    if (!spellingProblem.empty()) {
        return spellingProblem;
    }
    struct stat status {};
    // Any stat failure passes at this point, not only a missing file.
    if (::stat(relativePath.c_str(), &status) != 0) {
        return {};
    }
    if (!S_ISREG(status.st_mode)) {
        return "is not a regular file";
    }
    // realpath resolves links and "." steps, so a link inside the data folder that points
    // elsewhere shows its real target.
    const std::string dataFolder = CanonicalPath(kDataFolder);
    const std::string file = CanonicalPath(relativePath);
    // The '/' after the folder keeps "/w/data2/f" from matching "/w/data". A file that cannot be
    // resolved gives empty text, which fails the comparison.
    if (dataFolder.empty() || file.compare(0, dataFolder.size() + 1, dataFolder + "/") != 0) {
        return "leads out of the data folder";
    }
    return {};
}

} // namespace Grellwick::Core
