#pragma once
// Captures what the logger writes during one test through a fresh log file,
// with one channel opened up to a level (2 shows warnings).

#include "grellwick/core/gw_logger.h"
#include "support/test_support.h"

#include <string>

namespace VellmaraTest {

class LogCapture {
public:
    LogCapture(const std::string& path, const std::string& channel, int level = 2) : mPath(path)
    {
        Grellwick::Core::Logger::Instance().CloseLogFile();
        Grellwick::Core::Logger::Instance().OpenLogFile(mPath);
        Grellwick::Core::Logger::Instance().SetChannelLevel(channel, level);
    }
    ~LogCapture() { Grellwick::Core::Logger::Instance().CloseLogFile(); }
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    std::string Contents() const
    {
        Grellwick::Core::Logger::Instance().SaveLogFile();
        return ReadWholeFile(mPath);
    }
    bool Contains(const std::string& text) const { return Contents().find(text) != std::string::npos; }

private:
    std::string mPath;
};

} // namespace VellmaraTest
