#pragma once
// The data folder the build makes, mirrored as "data" in a test's working
// folder: real folders holding copies of its files (about a megabyte); links
// would not do, as the game refuses a data file whose real path leads out of
// its data folder. Textures, sprite sheets and materials that one test loads
// stay known to the framework's managers for the rest of the process and are
// read again by every later graphics context, so every GL test of the
// client's program mirrors the whole data set; a test may still write files
// of its own into the mirror without touching the build's.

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
            std::filesystem::copy_file(entry.path(), mirrored);
        }
    }
}

// Takes the mirror away; the build's files stay.
inline void RemoveDataFolder() { std::filesystem::remove_all("data"); }

} // namespace VellmaraTest
