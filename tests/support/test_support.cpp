/*
 * An ErrorRecorder collects every error message reported while it is registered with the error
 * handlers. FreshProcessForExitTests switches the exit-test style and restores the earlier one
 * when it goes out of scope. The file helpers read and write whole files without newline
 * translation, and SourcePath joins a relative path onto VELLMARA_SOURCE_DIR.
 */
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace VellmaraTest {

ErrorRecorder::ErrorRecorder() { Grellwick::Core::Error::AddErrorHandler(this); }

ErrorRecorder::~ErrorRecorder() { Grellwick::Core::Error::RemoveErrorHandler(this); }

void ErrorRecorder::OnErrorFired(const std::string& message) { mMessages.push_back(message); }

bool ErrorRecorder::Contains(const std::string& text) const
{
    for (const std::string& message : mMessages) {
        if (message.find(text) != std::string::npos) {
            return true;
        }
    }
    return false;
}

FreshProcessForExitTests::FreshProcessForExitTests() : mPreviousStyle(GTEST_FLAG_GET(death_test_style))
{
    // The "threadsafe" style re-runs the test program for each exit test instead of forking it.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
}

FreshProcessForExitTests::~FreshProcessForExitTests() { GTEST_FLAG_SET(death_test_style, mPreviousStyle); }

std::string ReadWholeFile(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    std::ostringstream contents;
    contents << file.rdbuf();
    return contents.str();
}

void WriteWholeFile(const std::string& path, const std::string& contents)
{
    // A link into the build's data set (a test's mirror of it) is replaced,
    // never written through.
    if (std::filesystem::is_symlink(path)) {
        // Removing the link first makes the stream below create an ordinary file, leaving the
        // link's target untouched.
        std::filesystem::remove(path);
    }
    // Truncating means the file holds exactly the given contents, with nothing left from a longer
    // earlier file.
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file << contents;
}

std::string SourcePath(const std::string& relative) { return std::string(VELLMARA_SOURCE_DIR) + "/" + relative; }

} // namespace VellmaraTest
