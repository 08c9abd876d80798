#pragma once
// The data folder the build makes, mirrored as "data" in a test's working
// folder: real folders holding links to its files. Textures, sprite sheets and
// materials that one test loads stay known to the framework's managers for the
// rest of the process and are read again by every later graphics context, so
// every GL test of the client's program mirrors the whole data set; a test may
// still write files of its own into the mirror without touching the build's.

#include <filesystem>

namespace VellmaraTest {

inline void MirrorDataFolder(const std::filesystem::path& source = VELLMARA_DATA_FOLDER,
                             const std::filesystem::path& target = "data")
{
    std::filesystem::create_directories(target);
    for (const std::filesystem::directory_entry& entry : std::filesystem::directory_iterator(source)) {
        const std::filesystem::path mirrored = target / entry.path().filename();
        if (entry.is_directory()) {
            MirrorDataFolder(entry.path(), mirrored);
        } else {
            std::filesystem::create_symlink(entry.path(), mirrored);
        }
    }
}

// Takes the mirror away; the links go, the build's files stay.
inline void RemoveDataFolder() { std::filesystem::remove_all("data"); }

} // namespace VellmaraTest
