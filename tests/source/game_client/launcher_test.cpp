// The launcher, with a small script in place of the program: it records the
// arguments of every copy it is started as, so the order, the command lines
// and the first window's tile can be checked without opening windows.
#include "source/game_client/development/launcher.h"

#include "support/log_capture.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

using Grellwick::Application::WindowMode;
using Grellwick::Application::WindowProperties;
using VellmaraTest::ReadWholeFile;
namespace Launcher = Vellmara::GameClient::Launcher;

namespace {

const char* const kPlayer2 =
    "--developer --split 2 --x 2880 --y 0 --width 960 --height 500 --fullscreen 0 --log client_2_log.txt";
const char* const kPlayer3 =
    "--developer --split 3 --x 1920 --y 500 --width 960 --height 500 --fullscreen 0 --log client_3_log.txt";
const char* const kPlayer4 =
    "--developer --split 4 --x 2880 --y 500 --width 960 --height 500 --fullscreen 0 --log client_4_log.txt";

class LauncherTest : public testing::Test {
protected:
    void SetUp() override
    {
        std::filesystem::remove(kRecord);
        // One line per start: the program path as the first argument, then
        // the rest.
        VellmaraTest::WriteWholeFile(kScript, "#!/bin/sh\necho \"$0|$*\" >> " + std::string(kRecord) + "\n");
        std::filesystem::permissions(kScript, std::filesystem::perms::owner_all);
    }
    void TearDown() override
    {
        std::filesystem::remove(kScript);
        std::filesystem::remove(kRecord);
    }

    // The started copies run on their own; waits until the expected number
    // have written their line (a bound against a hang, not a timing check).
    static std::string RecordedStarts(size_t expectedLines)
    {
        for (int attempt = 0; attempt < 200; ++attempt) {
            const std::string record = ReadWholeFile(kRecord);
            if (static_cast<size_t>(std::count(record.begin(), record.end(), '\n')) >= expectedLines) {
                return record;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return ReadWholeFile(kRecord);
    }

    static std::string Line(const char* commandLine) { return std::string(kScriptPath) + "|" + commandLine + "\n"; }

    static constexpr const char* kScript = "record_start.sh";
    static constexpr const char* kScriptPath = "./record_start.sh";
    static constexpr const char* kRecord = "starts.txt";
};

TEST_F(LauncherTest, StartsTheOtherPlayersInOrderWithTheirTiles)
{
    struct Case {
        int64 players;
        std::string starts;
    };
    const Case cases[] = {
        {2, Line(kPlayer2)},
        {3, Line(kPlayer2) + Line(kPlayer3)},
        {4, Line(kPlayer4) + Line(kPlayer2) + Line(kPlayer3)},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.players);
        std::filesystem::remove(kRecord);
        Launcher::StartAdditionalClients(kScriptPath, test.players, WindowProperties{});
        // Each start is followed by a pause, so the copies write in order.
        EXPECT_EQ(RecordedStarts(static_cast<size_t>(test.players - 1)), test.starts);
    }
}

// Any count moves and resizes this window to the first tile; only 2 to 4
// start copies.
TEST_F(LauncherTest, ThisWindowTakesTheFirstTileWhateverTheCount)
{
    WindowProperties current;
    current.width = 1600;
    current.height = 900;
    current.x = 5;
    current.y = 6;
    current.mode = WindowMode::Borderless;
    current.verticalSync = false;
    for (const int64 players : {1, 5, -3, 2}) {
        SCOPED_TRACE(players);
        const WindowProperties tile = Launcher::StartAdditionalClients(kScriptPath, players, current);
        EXPECT_EQ(tile.width, 960);
        EXPECT_EQ(tile.height, 500);
        EXPECT_EQ(tile.x, 1920);
        EXPECT_EQ(tile.y, 0);
        EXPECT_EQ(tile.mode, WindowMode::Borderless);
        EXPECT_FALSE(tile.verticalSync);
    }
    // Only the last count started a copy.
    EXPECT_EQ(RecordedStarts(1), Line(kPlayer2));
}

TEST_F(LauncherTest, AStartThatFailsIsReportedAndAnOverlongCommandLineRefused)
{
    VellmaraTest::LogCapture log("launcher_log.txt", "Gameplay", 1);
    Launcher::StartProcess("./no_such_program", "--developer");
    EXPECT_TRUE(log.Contains("Error: The launcher could not start \"./no_such_program\"")) << log.Contents();

    // No search of the PATH: a bare name is a file in the working folder.
    Launcher::StartProcess("sh", "-c true");
    EXPECT_TRUE(log.Contains("could not start \"sh\"")) << log.Contents();

    VellmaraTest::ErrorRecorder errors;
    Launcher::StartProcess(kScriptPath, std::string(Launcher::kCommandBufferSize, 'x'));
    EXPECT_TRUE(errors.Contains("Not enough space in command Buffer."));
    Launcher::StartProcess(kScriptPath, std::string(Launcher::kCommandBufferSize - 1, 'x'));
    EXPECT_EQ(errors.Count(), 1u);
    EXPECT_EQ(RecordedStarts(1), Line(std::string(Launcher::kCommandBufferSize - 1, 'x').c_str()));
}

} // namespace
