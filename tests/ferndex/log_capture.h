/*
 * Points the shared logger at a fresh file for as long as the object lives, and reads that file
 * back so a test can search it. The constructor closes any log file already open before opening
 * its own, and the destructor closes it again, so only one capture should be alive at a time.
 */
#pragma once
// Captures what the logger writes during one test through a fresh log file.

#include "grellwick/core/gw_logger.h"
#include "support/test_support.h"

#include <string>

namespace FerndexTest {

class LogCapture {
public:
    explicit LogCapture(const std::string& path) : mPath(path)
    {
        Grellwick::Core::Logger::Instance().CloseLogFile();
        Grellwick::Core::Logger::Instance().OpenLogFile(mPath);
        Grellwick::Core::Logger::Instance().SetChannelLevel("Ferndex", 2);
    }
    ~LogCapture() { Grellwick::Core::Logger::Instance().CloseLogFile(); }
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    std::string Contents() const
    {
        // The log file is saved before it is read, so the returned text holds the messages written
        // so far.
        Grellwick::Core::Logger::Instance().SaveLogFile();
        return VellmaraTest::ReadWholeFile(mPath);
    }
    bool Contains(const std::string& text) const { return Contents().find(text) != std::string::npos; }

private:
    std::string mPath;
};

} // namespace FerndexTest
