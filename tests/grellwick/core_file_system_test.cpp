// Path texts, the file-exists test, directory creation, the user data folder
// and the clock's timers.
#include "grellwick/core/gw_file_system.h"
#include "grellwick/core/gw_logger.h"
#include "grellwick/system/gw_timer.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <thread>

using namespace Grellwick::Core;
using VellmaraTest::ReadWholeFile;
using VellmaraTest::WriteWholeFile;

namespace {

// Sets or clears an environment variable for one test and restores it after.
class ScopedEnvironment {
public:
    // Saves the variable's previous value, if any, then sets it; a null value unsets it instead.
    ScopedEnvironment(const char* name, const char* value) : mName(name)
    {
        if (const char* old = std::getenv(name)) {
            mOld = old;
        }
        value != nullptr ? setenv(name, value, 1) : unsetenv(name);
    }
    // Puts back the saved value, or unsets the variable if it was unset before.
    ~ScopedEnvironment() { mOld ? setenv(mName, mOld->c_str(), 1) : unsetenv(mName); }

private:
    // Only the pointer is kept, so the name must outlive this object; each caller passes a string
    // literal.
    const char* mName;
    // Empty when the variable was unset before construction.
    std::optional<std::string> mOld;
};

// Captures the log file while a test creates directories.
class CreateDirectoryTest : public testing::Test {
protected:
    void SetUp() override
    {
        // Closes any log left open, so this test's entries go only to this file.
        Logger::Instance().CloseLogFile();
        Logger::Instance().OpenLogFile("directory_log.txt");
    }
    void TearDown() override { Logger::Instance().CloseLogFile(); }
    std::string Log() const
    {
        // Saves the log before reading it so its entries are in the file.
        Logger::Instance().SaveLogFile();
        return ReadWholeFile("directory_log.txt");
    }
};

} // namespace

TEST(Paths, DirectoryExtensionAndFilename)
{
    // Either separator counts. The directory runs up to and including the last separator, and a
    // bare name has an empty directory.
    EXPECT_EQ(GetDirectory("data\\textures/palette64.png"), "data\\textures/");
    EXPECT_EQ(GetDirectory("data/textures\\palette64.png"), "data/textures\\");
    EXPECT_EQ(GetDirectory("file.txt"), "");
    // The extension starts at the last dot in the whole path, even before a separator, whereas
    // GetFilename only strips a dot inside the final name part ("data.old/file" gives "file").
    EXPECT_EQ(GetExtension("data.old/file"), ".old/file");
    EXPECT_EQ(GetExtension("racetracks/oval.trk"), ".trk");
    EXPECT_EQ(GetExtension("noextension"), "");
    // Without the flag only the last extension is removed, so "c.tar.gz" gives "c.tar".
    EXPECT_EQ(GetFilename("a/b/c.tar.gz", false), "c.tar");
    EXPECT_EQ(GetFilename("a/b/c.tar.gz", true), "c.tar.gz");
    EXPECT_EQ(GetFilename("a\\b\\c.txt", false), "c");
    EXPECT_EQ(GetFilename("data.old/file", false), "file");
    EXPECT_EQ(GetFilename("plain", false), "plain");
    // A path ending in a separator has an empty filename.
    EXPECT_EQ(GetFilename("folder/", true), "");
    EXPECT_EQ(ToForwardSlashes("a\\b/c\\"), "a/b/c/");
    EXPECT_EQ(ToBackSlashes("a\\b/c/"), "a\\b\\c\\");
}

TEST(Files, ExistenceAndWorkingDirectory)
{
    WriteWholeFile("present.txt", "x");
    std::filesystem::create_directory("a_folder");
    EXPECT_TRUE(DoesFileExist("present.txt"));
    EXPECT_FALSE(DoesFileExist("absent.txt"));
    // Each existence test is true only for its own kind: a directory is not a file, and a file is
    // not a directory.
    EXPECT_FALSE(DoesFileExist("a_folder"));
    EXPECT_TRUE(DoesDirectoryExist("a_folder"));
    EXPECT_FALSE(DoesDirectoryExist("present.txt"));

    const std::filesystem::path before = std::filesystem::current_path();
    // Returns 0 on success and nonzero on failure.
    EXPECT_EQ(ChangeWorkingDirectory("a_folder"), 0);
    EXPECT_EQ(std::filesystem::current_path(), before / "a_folder");
    // Returning by absolute path puts later checks, and the tests after this one, back in the
    // original directory.
    EXPECT_EQ(ChangeWorkingDirectory(before.string()), 0);
    EXPECT_NE(ChangeWorkingDirectory("no_such_folder"), 0);
    // A failed change leaves the working directory where it was.
    EXPECT_EQ(std::filesystem::current_path(), before);
}

TEST(Files, UserDataDirectoryFollowsXdgThenHome)
{
    {
        ScopedEnvironment xdg("XDG_DATA_HOME", "/tmp/xdg-data");
        // An absolute XDG_DATA_HOME is used with exactly one trailing '/', whether or not it
        // already ends in one.
        EXPECT_EQ(GetUserDataDirectory(), "/tmp/xdg-data/");
    }
    {
        ScopedEnvironment xdg("XDG_DATA_HOME", "/tmp/xdg-data/");
        EXPECT_EQ(GetUserDataDirectory(), "/tmp/xdg-data/");
    }
    ScopedEnvironment home("HOME", "/home/driver");
    // Unset, empty and relative values are all ignored in favour of HOME plus ".local/share/".
    // Each pass restores the variable when its ScopedEnvironment ends.
    for (const char* ignored : {static_cast<const char*>(nullptr), "", "relative/data"}) {
        ScopedEnvironment xdg("XDG_DATA_HOME", ignored);
        EXPECT_EQ(GetUserDataDirectory(), "/home/driver/.local/share/") << (ignored ? ignored : "unset");
    }
    ScopedEnvironment noXdg("XDG_DATA_HOME", nullptr);
    ScopedEnvironment noHome("HOME", nullptr);
    // With neither variable set, the result is an empty string; the guards then restore both in
    // reverse order.
    EXPECT_EQ(GetUserDataDirectory(), "");
}

TEST_F(CreateDirectoryTest, CreatesMissingParentsAndAcceptsExistingDirectories)
{
    std::filesystem::create_directory("x");
    // Missing parents are created along the way, and a directory that already exists still counts
    // as success.
    EXPECT_TRUE(CreateDirectory("x/y/z"));
    EXPECT_TRUE(DoesDirectoryExist("x/y/z"));
    EXPECT_TRUE(CreateDirectory("x/y/z"));
    // The user data folder and its sub-folders are written with a final '/'.
    EXPECT_TRUE(CreateDirectory("Corvanix/Vellmara/"));
    EXPECT_TRUE(DoesDirectoryExist("Corvanix/Vellmara"));
    const std::string absolute = (std::filesystem::current_path() / "deep/er/still").string();
    EXPECT_TRUE(CreateDirectory(absolute));
    // Success must log no internal error; the log text is shown if this fails.
    EXPECT_EQ(Log().find("gwInternalError"), std::string::npos) << Log();
}

TEST_F(CreateDirectoryTest, FailuresAreLoggedWithTheirCause)
{
    WriteWholeFile("a_file", "x");
    EXPECT_FALSE(CreateDirectory("a_file"));
    EXPECT_FALSE(CreateDirectory("a_file/sub"));
    EXPECT_FALSE(CreateDirectory(""));
    // Each failure returns false and logs the path. An existing file gets an extra explanation, a
    // path under a file gets the system's error text, and an empty path logs only the header line.
    EXPECT_EQ(Log(), "gwInternal: gwInternalError: Could not CreateDirectory at \"a_file\".\n"
                     "\tError Code: EEXIST however DoesDirectoryExist() returned false.\n"
                     "\t[The path exists already but is not a directory].\n"
                     "gwInternal: gwInternalError: Could not CreateDirectory at \"a_file/sub\".\n"
                     "\tError Code: Not a directory\n"
                     "gwInternal: gwInternalError: Could not CreateDirectory at \"\".\n");
}

TEST(Timer, DeltasMeasureTheTimeBetweenUpdates)
{
    using namespace std::chrono_literals;
    Grellwick::System::Timer timer;
    // Two back-to-back updates give a small, non-negative delta.
    timer.Update();
    timer.Update();
    EXPECT_GE(timer.GetDeltaTime(), 0.0);
    EXPECT_LT(timer.GetDeltaTime(), 0.5);

    // Taken before Reset, so the time measured here bounds the timer's total from above.
    const auto outerStart = std::chrono::steady_clock::now();
    timer.Reset();
    double sum = 0.0;
    for (int step = 0; step < 3; ++step) {
        std::this_thread::sleep_for(10ms);
        timer.Update();
        // Each delta covers at least the 10 ms slept since the previous Update or the Reset.
        EXPECT_GE(timer.GetDeltaTime(), 0.010);
        sum += timer.GetDeltaTime();
    }
    const double outer = std::chrono::duration<double>(std::chrono::steady_clock::now() - outerStart).count();
    EXPECT_GE(sum, 0.030);
    // Deltas cover successive intervals, so their sum cannot exceed the time measured around them.
    EXPECT_LE(sum, outer);
}

TEST(Timer, ResetClockRestartsAtZero)
{
    // After a global reset, a new timer starts with a delta near zero, and updating the global
    // clock reports success.
    Grellwick::System::ResetGlobalClock();
    Grellwick::System::Timer timer;
    EXPECT_GE(timer.GetDeltaTime(), 0.0);
    EXPECT_LT(timer.GetDeltaTime(), 0.5);
    EXPECT_TRUE(Grellwick::System::UpdateGlobalClock());
}
