/*
 * Tracks each watched path's last-write time as a UTC calendar stamp with millisecond resolution,
 * taken from stat. WatchFile records the first stamp for a path. GetChangedFiles compares fresh
 * stamps against the stored ones and stores each new stamp, so each change is reported once.
 */
#include "grellwick/development/gw_file_watcher.h"

#include "grellwick/core/gw_logger.h"

#include <ctime>
#include <optional>
#include <sys/stat.h>

namespace Grellwick::Development {

namespace {

constexpr uint32 kMillisecondsPerSecond = 1000;
constexpr long kNanosecondsPerMillisecond = 1000000;

// The file's last-write time; nothing when the file cannot be read.
std::optional<FileStamp> ReadFileStamp(const std::string& path)
{
    struct stat status {};
    // A failing stat, such as for a missing file, gives nothing.
    if (::stat(path.c_str(), &status) != 0) {
        return std::nullopt;
    }
    std::tm calendar{};
    if (::gmtime_r(&status.st_mtim.tv_sec, &calendar) == nullptr) {
        return std::nullopt;
    }
    FileStamp stamp;
    stamp.year = static_cast<uint16>(calendar.tm_year + 1900);
    stamp.month = static_cast<uint8>(calendar.tm_mon + 1);
    stamp.day = static_cast<uint8>(calendar.tm_mday);
    const uint32 secondOfDay = static_cast<uint32>(calendar.tm_hour * 3600 + calendar.tm_min * 60 + calendar.tm_sec);
    // For example, a write at 12:00:01.5 UTC gives 43201*1000+500 = 43201500.
    stamp.time = secondOfDay * kMillisecondsPerSecond +
                 static_cast<uint32>(status.st_mtim.tv_nsec / kNanosecondsPerMillisecond);
    return stamp;
}

} // namespace

void FileWatcher::WatchFile(const std::string& path)
{
    if (mStamps.contains(path)) {
        return;
    }
    const FileStamp stamp = ReadFileStamp(path).value_or(FileStamp{});
    Core::LogInternal(3, "Now watching file: %s\n", path.c_str());
    mStamps[path] = stamp;
}

std::vector<std::string> FileWatcher::GetChangedFiles()
{
    std::vector<std::string> changed;
    for (auto& [path, stamp] : mStamps) {
        const std::optional<FileStamp> current = ReadFileStamp(path);
        // A file that has become unreadable is not reported as changed.
        if (current && *current != stamp) {
            stamp = *current;
            changed.push_back(path);
        }
    }
    return changed;
}

} // namespace Grellwick::Development
