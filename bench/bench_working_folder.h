#pragma once
// A fresh temporary working folder for benchmarks that write files: the
// process works in it while it lives, and it is removed afterwards.

#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

namespace VellmaraBench {

class WorkingFolder {
public:
    WorkingFolder()
    {
        std::string folder = (std::filesystem::temp_directory_path() / "vellmara-bench-XXXXXX").string();
        if (mkdtemp(folder.data()) == nullptr) {
            std::abort();
        }
        mFolder = folder;
        std::filesystem::current_path(mFolder);
    }
    ~WorkingFolder()
    {
        std::error_code ignored;
        std::filesystem::current_path("/", ignored);
        std::filesystem::remove_all(mFolder, ignored);
    }
    WorkingFolder(const WorkingFolder&) = delete;
    WorkingFolder& operator=(const WorkingFolder&) = delete;

private:
    std::filesystem::path mFolder;
};

} // namespace VellmaraBench
