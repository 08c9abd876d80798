#include "ferndex/resource_path_check.h"

#include "grellwick/core/gw_string.h"

#include <climits>
#include <cstdlib>
#include <sys/stat.h>

namespace Ferndex {
namespace {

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
    // Bundles made on Windows may use either separator.
    const std::string forward = Grellwick::Core::ReplaceAll(path, "\\", "/");
    if (forward.front() == '/' || forward.find(':') != std::string::npos) {
        return "is absolute";
    }
    const std::vector<std::string> steps = Grellwick::Core::SeparateString(forward, "/");
    for (const std::string& step : steps) {
        if (step == "..") {
            return "leaves its folder through \"..\"";
        }
    }
    if (steps.empty() || steps.front() != kDataFolder) {
        return "is not inside the data folder";
    }
    return {};
}

} // namespace

std::string FindResourcePathProblem(const std::string& relativePath)
{
    const std::string spellingProblem = FindSpellingProblem(relativePath);
    if (!spellingProblem.empty()) {
        return spellingProblem;
    }
    struct stat status {};
    if (::stat(relativePath.c_str(), &status) != 0) {
        return {};
    }
    if (!S_ISREG(status.st_mode)) {
        return "is not a regular file";
    }
    const std::string dataFolder = CanonicalPath(kDataFolder);
    const std::string file = CanonicalPath(relativePath);
    if (dataFolder.empty() || file.compare(0, dataFolder.size() + 1, dataFolder + "/") != 0) {
        return "leads out of the data folder";
    }
    return {};
}

} // namespace Ferndex
