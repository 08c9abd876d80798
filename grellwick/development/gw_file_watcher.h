#pragma once
// Remembers the last-write time of a set of files and tells which of them
// changed. Every cache that hot-reloads its files owns one.

#include "grellwick/core/gw_defines.h"

#include <map>
#include <string>
#include <vector>

namespace Grellwick::Development {

// A file's last-write time as a UTC calendar stamp. Times finer than a
// millisecond are dropped, so two writes within one millisecond look alike.
struct FileStamp {
    uint16 year = 0;
    uint8 month = 0;
    uint8 day = 0;
    // Milliseconds since midnight UTC.
    uint32 time = 0;

    bool operator==(const FileStamp&) const = default;
};

class FileWatcher {
public:
    // Starts watching a file; a path already watched keeps its first stamp. A
    // file missing now gets a zero stamp, so it counts as changed once it exists.
    void WatchFile(const std::string& path);
    // The watched paths whose stamp changed since they were watched or last
    // reported, in ascending path order. Files that cannot be read now are
    // skipped and keep their old stamp.
    std::vector<std::string> GetChangedFiles();

private:
    std::map<std::string, FileStamp> mStamps;
};

} // namespace Grellwick::Development
