/*
 * Builds each entry in one string stream that BeginEntry resets and EndEntry passes to Print,
 * which formats through FormatString and writes the line to standard output as it is and to the
 * log file through StripColorCodes. mLogMutex is held from BeginEntry to EndEntry, so entries from
 * different threads cannot interleave, while mFileMutex covers only the file handle. The unnamed
 * channel starts at level 5 and the engine channels at 3.
 */
#include "grellwick/core/gw_logger.h"

#include "grellwick/core/gw_string.h"

#include <stdexcept>

namespace Grellwick::Core {

namespace {

// Console colour of each level, as an index into the 16-colour ANSI palette;
// 16 means "reset".
int ColorCodeOfLevel(int level)
{
    switch (level) {
    case 0: return 12;
    case 1: return 9;
    case 2: return 11;
    case 3: return 14;
    case 4: return 16;
    case 5: return 8;
    default: return -1;
    }
}

std::string ColorEscape(int code)
{
    if (code < 0) {
        return "";
    }
    if (code == 16) {
        return "\033[0m";
    }
    // Codes 0 to 7 give foreground codes 30 to 37 and codes 8 to 15 the bright ones 90 to 97:
    // level 0's code 12 gives 82 + 12 = 94, so "\033[94m".
    return "\033[" + std::to_string(code < 8 ? 30 + code : 82 + code) + "m";
}

} // namespace

Logger& Logger::Instance()
{
    static Logger logger;
    return logger;
}

Logger::Logger()
{
    mChannelLevels[""] = 5;
    for (const char* channel : {"gwInternal", "Graphics", "Gameplay", "Network", "Physics"}) {
        mChannelLevels[channel] = 3;
    }
}

Logger::~Logger() { CloseLogFile(); }

void Logger::BeginEntry()
{
    // Released only in EndEntry, so every BeginEntry needs its EndEntry on the same thread.
    mLogMutex.lock();
    // A resumed entry keeps its channel, level and text.
    if (mContinueCounter > 0) {
        --mContinueCounter;
        return;
    }
    mChannel.clear();
    mChannelSet = false;
    SetLevel(mDefaultLevel);
    mEntryText.str("");
    mEntryText.clear();
    // Floats print with five fixed decimals (1.5 as "1.50000") and booleans as true or false.
    mEntryText.setf(std::ios::fixed, std::ios::floatfield);
    mEntryText.precision(5);
    mEntryText << std::boolalpha;
}

void Logger::SetChannel(const std::string& channel)
{
    if (mChannelSet) {
        throw std::runtime_error("Can't set channel twice in a single entry.");
    }
    mChannel = channel;
    mChannelSet = true;
}

void Logger::SetLevel(int level)
{
    // An unknown channel is entered at level 0, so only level-0 entries show on it from then on.
    // At its starting level 3, "Network" shows a level-2 entry and hides a level-4 one.
    auto found = mChannelLevels.try_emplace(mChannel, 0).first;
    mEnabled = level <= found->second;
    if (mEnabled) {
        mEntryText << ColorEscape(ColorCodeOfLevel(level));
    }
}

Logger& Logger::UseInternalChannel(int level)
{
    SetChannel("gwInternal");
    SetLevel(level);
    return *this;
}

void Logger::EndEntry()
{
    if (mContinueCounter > 0) {
        mLogMutex.unlock();
        return;
    }
    std::string text = mEntryText.str();
    // Tested before the reset escape is appended, so a line that already ends in a line feed gets
    // no second one.
    const bool endsWithLineFeed = !text.empty() && text.back() == '\n';
    text += "\033[0m";
    if (mEnabled) {
        const std::string prefix = mChannelSet ? mChannel + ": " : "";
        // The entry text is passed as an argument, so a percent sign inside it is printed as it
        // is.
        Print(endsWithLineFeed ? "%s%s" : "%s%s\n", prefix.c_str(), text.c_str());
    }
    mChannelSet = false;
    mLogMutex.unlock();
}

void Logger::ContinueEntry() { ++mContinueCounter; }

void Logger::SetChannelLevel(const std::string& channel, int level) { mChannelLevels[channel] = level; }

int Logger::GetChannelLevel(const std::string& channel) const
{
    auto found = mChannelLevels.find(channel);
    return found == mChannelLevels.end() ? mDefaultLevel : found->second;
}

Logger& Logger::operator<<(const char* text)
{
    if (mEnabled && text != nullptr) {
        mEntryText << text;
    }
    return *this;
}

Logger& Logger::operator<<(const std::string& text)
{
    if (mEnabled) {
        mEntryText << text;
    }
    return *this;
}

Logger& Logger::operator<<(bool value)
{
    if (mEnabled) {
        mEntryText << value;
    }
    return *this;
}

void Logger::Print(const char* format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    PrintV(format, arguments);
    va_end(arguments);
}

void Logger::PrintV(const char* format, va_list arguments)
{
    const FormatString text(format, arguments);
    fputs(text.GetText(), stdout);

    std::lock_guard<std::mutex> fileLock(mFileMutex);
    if (mLogFile != nullptr) {
        const std::string plain = StripColorCodes(text.GetText());
        fwrite(plain.data(), 1, plain.size(), mLogFile);
        fflush(mLogFile);
    }
}

void Logger::OpenLogFile(const std::string& path, bool truncate)
{
    std::unique_lock<std::mutex> fileLock(mFileMutex);
    // An open file is kept even when another path is given.
    if (mLogFile != nullptr) {
        return;
    }
    mLogFilePath = path;
    mLogFile = fopen(path.c_str(), truncate ? "w" : "a");
    if (mLogFile == nullptr) {
        // Unlocked first because Print takes mFileMutex again through PrintV, and std::mutex is
        // not recursive.
        fileLock.unlock();
        Print("Failed to open file for log: \"%s\".\n", path.c_str());
    }
}

void Logger::SaveLogFile()
{
    std::unique_lock<std::mutex> fileLock(mFileMutex);
    if (mLogFile != nullptr) {
        fflush(mLogFile);
        fclose(mLogFile);
        // Uses the path kept by OpenLogFile. If reopening fails, logging goes on without a file.
        mLogFile = fopen(mLogFilePath.c_str(), "a");
        if (mLogFile == nullptr) {
            fileLock.unlock();
            Print("Failed to open Log: \"%s\" after saving.\n", mLogFilePath.c_str());
        }
    }
    fflush(stdout);
}

void Logger::CloseLogFile()
{
    std::lock_guard<std::mutex> fileLock(mFileMutex);
    if (mLogFile != nullptr) {
        fflush(mLogFile);
        fclose(mLogFile);
        // Null makes later prints skip the file; the destructor also closes the file through here.
        mLogFile = nullptr;
    }
}

void LogInternal(int level, const char* format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    // Formatted before BeginEntry, so the formatting runs outside the log mutex.
    const FormatString text(format, arguments);
    va_end(arguments);

    Logger& logger = Logger::Instance();
    logger.BeginEntry();
    logger.UseInternalChannel(level) << text.GetText();
    logger.EndEntry();
}

std::string StripColorCodes(const std::string& text)
{
    std::string plain;
    plain.reserve(text.size());
    size_t position = 0;
    while (position < text.size()) {
        const size_t escape = text.find('\033', position);
        if (escape == std::string::npos) {
            plain.append(text, position, std::string::npos);
            break;
        }
        plain.append(text, position, escape - position);
        // Example: "\033[94mLap\033[0m\n" becomes "Lap\n".
        const size_t end = text.find('m', escape);
        if (end == std::string::npos) {
            break;
        }
        position = end + 1;
    }
    return plain;
}

} // namespace Grellwick::Core
