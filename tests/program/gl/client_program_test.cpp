// The real game client, started as the player starts it, with a user data
// folder of its own: it logs its start, opens its window, is ended by SIGTERM
// (SDL turns it into the window's quit event), saves "settings.cfg" and shuts
// down cleanly. A damaged settings file survives, and options given for one
// run are not saved.
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using VellmaraTest::ReadWholeFile;

class ClientProgramTest : public testing::Test {
protected:
    void SetUp() override
    {
        mRoot = std::filesystem::current_path() / testing::UnitTest::GetInstance()->current_test_info()->name();
        std::filesystem::create_directories(mRoot / "work");
        std::filesystem::create_directories(UserFolder());
        std::filesystem::create_directory_symlink(VELLMARA_DATA_FOLDER, mRoot / "work" / "data");
    }
    void TearDown() override { std::filesystem::remove_all(mRoot); }

    std::filesystem::path UserFolder() const { return mRoot / "xdg" / "Corvanix" / "Vellmara"; }
    std::string UserFile(const std::string& name) const { return (UserFolder() / name).string(); }

    // Starts the client, waits until it has opened its window and run a while,
    // ends it with SIGTERM and returns its exit status (-1 when it did not end).
    int RunUntilTerminated(std::vector<std::string> options, const std::string& logName = "client_log.txt")
    {
        options.insert(options.begin(), VELLMARA_PROGRAM);
        const pid_t child = fork();
        if (child == 0) {
            StartProgram(options);
        }
        // Bounds against a hang, not timing assertions.
        WaitFor([&] { return ReadWholeFile(UserFile(logName)).find("Starting ") != std::string::npos; }, 120);
        std::this_thread::sleep_for(std::chrono::seconds(2));
        kill(child, SIGTERM);
        int status = 0;
        const bool ended = WaitFor([&] { return waitpid(child, &status, WNOHANG) == child; }, 120);
        if (!ended) {
            kill(child, SIGKILL);
            waitpid(child, &status, 0);
            return -1;
        }
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }

private:
    [[noreturn]] void StartProgram(const std::vector<std::string>& options)
    {
        std::filesystem::current_path(mRoot / "work");
        setenv("XDG_DATA_HOME", (mRoot / "xdg").c_str(), 1);
        setenv("HOME", mRoot.c_str(), 1);
        // Leaks are checked by the test programs; the windowed program ends
        // with system libraries' allocations that the checker cannot name.
        setenv("ASAN_OPTIONS", "detect_leaks=0:abort_on_error=1", 1);
        std::vector<char*> arguments;
        for (const std::string& option : options) {
            arguments.push_back(const_cast<char*>(option.c_str()));
        }
        arguments.push_back(nullptr);
        execv(arguments[0], arguments.data());
        _exit(127);
    }

    template <typename Condition>
    static bool WaitFor(Condition condition, int seconds)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
        while (!condition()) {
            if (std::chrono::steady_clock::now() > deadline) {
                return false;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return true;
    }

    std::filesystem::path mRoot;
};

TEST_F(ClientProgramTest, StartsLogsItsVersionsAndShutsDownCleanlySavingTheSettings)
{
    ASSERT_EQ(RunUntilTerminated({}), 0);
    const std::string log = ReadWholeFile(UserFile("client_log.txt"));
    EXPECT_NE(log.find("Gameplay: Starting Vellmara v0.1.0\n"), std::string::npos) << log;
    EXPECT_NE(log.find("Gameplay:     Ferndex v"), std::string::npos);
    EXPECT_NE(log.find("Gameplay:     Grellwick v"), std::string::npos);
    EXPECT_NE(log.find("Gameplay: Clean shutdown."), std::string::npos);
    const std::string settings = ReadWholeFile(UserFile("settings.cfg"));
    EXPECT_NE(settings.find("\"window_width\":1280"), std::string::npos) << settings;
}

TEST_F(ClientProgramTest, ADamagedSettingsFileSurvivesAsBad)
{
    VellmaraTest::WriteWholeFile(UserFile("settings.cfg"), "{ \"window_width\": 1600, oops");
    ASSERT_EQ(RunUntilTerminated({}), 0);
    EXPECT_EQ(ReadWholeFile(UserFile("settings.cfg.bad")), "{ \"window_width\": 1600, oops");
    EXPECT_NE(ReadWholeFile(UserFile("settings.cfg")).find("\"window_width\":1280"), std::string::npos);
    EXPECT_NE(ReadWholeFile(UserFile("client_log.txt")).find("settings.cfg.bad"), std::string::npos);
}

// "--fullscreen" holds for one run; a window size out of range is refused;
// "--log" names a file in the user data folder only.
TEST_F(ClientProgramTest, OptionsHoldForOneRunAndStayInsideTheUserFolder)
{
    ASSERT_EQ(RunUntilTerminated({"--fullscreen", "1", "--width", "100000", "--log", "../outside_log.txt"}), 0);
    EXPECT_FALSE(std::filesystem::exists(UserFolder().parent_path() / "outside_log.txt"));
    const std::string log = ReadWholeFile(UserFile("client_log.txt"));
    EXPECT_NE(log.find("\"window_width\" of 100000 is outside"), std::string::npos) << log;
    EXPECT_NE(log.find("\"../outside_log.txt\" is not a file name"), std::string::npos);
    EXPECT_NE(ReadWholeFile(UserFile("settings.cfg")).find("\"fullscreen\":false"), std::string::npos);

    ASSERT_EQ(RunUntilTerminated({"--log", "second_log.txt"}, "second_log.txt"), 0);
    EXPECT_NE(ReadWholeFile(UserFile("second_log.txt")).find("Clean shutdown."), std::string::npos);
}

} // namespace
