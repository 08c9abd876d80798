#pragma once
// The process-wide, channelled logger. A line is built as an entry: BeginEntry
// takes the log mutex, the entry names its channel at most once, sets a level,
// streams text and values, and EndEntry writes the line and releases the mutex.
// An entry is shown when its level is at most its channel's level; insertions
// into a hidden entry are skipped. Shown lines go to standard output with ANSI
// colours and to the log file without them.

#include "grellwick/core/gw_defines.h"

#include <cstdarg>
#include <cstdio>
#include <map>
#include <mutex>
#include <sstream>
#include <string>
#include <type_traits>

namespace Grellwick::Core {

class Logger : public Noncopyable {
public:
    static Logger& Instance();

    void BeginEntry();
    // Throws std::runtime_error when an entry names its channel twice.
    void SetChannel(const std::string& channel);
    void SetLevel(int level);
    Logger& UseInternalChannel(int level);
    void EndEntry();
    // The next EndEntry writes nothing and the BeginEntry after it resumes the
    // same entry.
    void ContinueEntry();

    void SetChannelLevel(const std::string& channel, int level);
    // The default level when the channel does not exist; nothing is added.
    int GetChannelLevel(const std::string& channel) const;

    Logger& operator<<(const char* text);
    Logger& operator<<(const std::string& text);
    Logger& operator<<(bool value);
    template <typename Number>
        requires std::is_arithmetic_v<Number>
    Logger& operator<<(Number value)
    {
        if (mEnabled) {
            // 8-bit integers are numbers here, not characters.
            if constexpr (sizeof(Number) == 1) {
                mEntryText << static_cast<int>(value);
            }
            else {
                mEntryText << value;
            }
        }
        return *this;
    }

    // Raw output of a formatted text to standard output and the log file; takes
    // no lock of the entry.
    void Print(const char* format, ...) __attribute__((format(printf, 2, 3)));
    void PrintV(const char* format, va_list arguments);

    // Opens the log file unless one is open already: emptied first when
    // truncate is set, else appended to. A failure is printed and logging
    // goes on without a file.
    void OpenLogFile(const std::string& path, bool truncate = true);
    // Flushes, closes and reopens the log file for appending, so that everything
    // logged so far is on disk.
    void SaveLogFile();
    void CloseLogFile();

private:
    Logger();
    ~Logger();

    std::ostringstream mEntryText;
    int mDefaultLevel = 1;
    int mContinueCounter = 0;
    bool mEnabled = true;
    bool mChannelSet = false;
    std::map<std::string, int> mChannelLevels;
    std::string mChannel;

    std::mutex mLogMutex;
    // Guards the file stream alone: SaveLogFile may run on one thread while an
    // entry is being written on another.
    std::mutex mFileMutex;
    FILE* mLogFile = nullptr;
    std::string mLogFilePath;
};

// One complete entry on the channel "gwInternal" at the level.
void LogInternal(int level, const char* format, ...) __attribute__((format(printf, 2, 3)));

// Removes every ANSI escape (ESC up to and including the next "m"); an escape
// with no "m" after it drops the rest of the text.
std::string StripColorCodes(const std::string& text);

} // namespace Grellwick::Core
