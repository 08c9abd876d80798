// The real game client, started as the player starts it, with a user data
// folder of its own: it logs its start and versions, shows the splash in its
// window, is ended by SIGTERM (SDL turns it into the quit event) or by the
// window's close, saves "settings.cfg" and shuts down cleanly. A damaged
// settings file survives, options given for one run are not saved, and
// "--multi" starts the other players' copies of the program. After the splash
// the race runs, Escape leads to the title and out; a windowed server ends at
// the race with the disabled-multiplayer error.
#include "client_program_fixture.h"

#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/keysym.h>
#include <algorithm>
#include <array>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <pwd.h>
#include <string>
#include <sys/prctl.h>
#include <vector>

namespace {

using VellmaraTest::ClientProgramTest;
using VellmaraTest::ReadWholeFile;
using VellmaraTest::WaitFor;

// The arguments a process was started with.
std::vector<std::string> ArgumentsOf(pid_t process)
{
    std::ifstream file("/proc/" + std::to_string(process) + "/cmdline", std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    std::vector<std::string> arguments;
    for (size_t start = 0; start < text.size();) {
        const size_t end = text.find('\0', start);
        arguments.push_back(text.substr(start, end - start));
        start = end == std::string::npos ? text.size() : end + 1;
    }
    return arguments;
}

// A child process of the given parent, or 0.
pid_t ChildOf(pid_t parent)
{
    for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
        const std::string name = entry.path().filename();
        if (name.find_first_not_of("0123456789") != std::string::npos) {
            continue;
        }
        std::ifstream status(entry.path() / "status");
        for (std::string line; std::getline(status, line);) {
            if (line.rfind("PPid:", 0) == 0 && std::stoi(line.substr(5)) == parent) {
                return static_cast<pid_t>(std::stoi(name));
            }
        }
    }
    return 0;
}

TEST_F(ClientProgramTest, StartsLogsItsVersionsAndShutsDownCleanlySavingTheSettings)
{
    ASSERT_EQ(RunUntilTerminated({}), 0);
    const std::string log = ReadWholeFile(UserFile("client_log.txt"));
    const size_t start = log.find("Gameplay: Starting Vellmara v0.1.0\n");
    ASSERT_NE(start, std::string::npos) << log;
    // The version lines follow the start in this order.
    size_t position = start;
    for (const char* line : {"Gameplay:     Ferndex v", "Gameplay:     Kelvane v0.3.3-release\n", "Gameplay:     Grellwick v"}) {
        position = log.find(line, position);
        ASSERT_NE(position, std::string::npos) << line << "\n" << log;
    }
    EXPECT_NE(log.find("Gameplay: Clean shutdown.", position), std::string::npos);
    const std::string settings = ReadWholeFile(UserFile("settings.cfg"));
    EXPECT_NE(settings.find("\"window_width\":1280"), std::string::npos) << settings;
}

// "--developer" reads the developer key and keeps it as the player's access
// key; the log names the service, never the key.
TEST_F(ClientProgramTest, TheDeveloperKeyBecomesThePlayersAccessKeyUnlogged)
{
    const std::string key = "client-test-developer-key-7d1e";
    VellmaraTest::WriteWholeFile(UserFile("developer_key"), key + "\n");
    ASSERT_EQ(RunUntilTerminated({"--developer"}), 0);
    const std::string log = ReadWholeFile(UserFile("client_log.txt"));
    EXPECT_NE(log.find("Gameplay: [DeveloperKey] successfully loaded.\n"), std::string::npos) << log;
    EXPECT_NE(log.find("Network: ClientPacketHandler setting UserAccessKey to Developer service.\n"), std::string::npos)
        << log;
    EXPECT_EQ(log.find(key), std::string::npos);
}

TEST_F(ClientProgramTest, ShowsTheSplashAndClosesWithItsWindow)
{
    const pid_t child = Start({"--x", "30", "--y", "40", "--width", "640", "--height", "360"});
    const Window window = WaitForWindow(child);
    ASSERT_NE(window, 0u);
    // The splash's logo lights the window's centre on black.
    EXPECT_TRUE(WaitFor([&] { return mDisplay.ShowsSomethingAtTheCentre(window); }, 60));
    mDisplay.RequestClose(window);
    ASSERT_EQ(WaitForExit(child), 0);
    EXPECT_NE(ReadWholeFile(UserFile("client_log.txt")).find("Gameplay: Clean shutdown."), std::string::npos);
    // The placement of this run is what the window had when it closed.
    const std::string settings = ReadWholeFile(UserFile("settings.cfg"));
    EXPECT_NE(settings.find("\"window_position_x\":30"), std::string::npos) << settings;
    EXPECT_NE(settings.find("\"window_position_y\":40"), std::string::npos) << settings;
}

// After the splash the game starts in local practice; Escape leaves the race
// for the title, and Escape on the title closes the program.
TEST_F(ClientProgramTest, RacesAfterTheSplashAndEscapeLeadsToTheTitleAndOut)
{
    TurnOffSlowEffects();
    const pid_t child = Start({"--width", "480", "--height", "270"});
    const Window window = WaitForWindow(child);
    ASSERT_NE(window, 0u);
    const auto logHas = [this](const std::string& text) {
        return ReadWholeFile(UserFile("client_log.txt")).find(text) != std::string::npos;
    };
    EXPECT_TRUE(WaitFor([&] { return logHas("Gameplay: Vellmara Singleplayer"); }, 120));
    EXPECT_TRUE(WaitFor([&] { return logHas("has entered a Racecar(0, \"Player One\")"); }, 60));

    // The title's backdrop is violet: blue and red well above green.
    const auto showsTheTitle = [&] {
        const std::array<int, 3> colour = mDisplay.CentreColour(window);
        return colour[2] > colour[1] + 40 && colour[0] > colour[1];
    };
    EXPECT_FALSE(showsTheTitle());
    // Escape leaves the race once it shows; its first frames take a while,
    // the longer the busier the machine.
    const auto showsTheRoad = [&] {
        const std::array<int, 3> colour = mDisplay.CentreColour(window);
        const auto [darkest, lightest] = std::minmax({colour[0], colour[1], colour[2]});
        return darkest > 40 && lightest - darkest < 40;
    };
    EXPECT_TRUE(WaitFor(showsTheRoad, 120));
    mDisplay.TypeKey(window, XK_Escape);
    EXPECT_TRUE(WaitFor(showsTheTitle, 60));
    EXPECT_TRUE(logHas("Driver(0, \"Player One\") has left the competition."));

    mDisplay.TypeKey(window, XK_Escape);
    ASSERT_EQ(WaitForExit(child), 0);
    EXPECT_TRUE(logHas("Gameplay: Clean shutdown."));
}

// A window started as a server would host a networked session, which this
// build does not have: the first opening of the race ends the program.
TEST_F(ClientProgramTest, AWindowedServerEndsWithTheDisabledMultiplayerError)
{
    const pid_t child = Start({"--server", "--width", "320", "--height", "180"});
    EXPECT_EQ(WaitForExit(child), 1);
    EXPECT_NE(ReadWholeFile(UserFile("client_log.txt")).find("Vellmara Disabled Multiplayer."), std::string::npos);
}

TEST_F(ClientProgramTest, ADamagedSettingsFileSurvivesAsBad)
{
    VellmaraTest::WriteWholeFile(UserFile("settings.cfg"), "{ \"window_width\": 1600, oops");
    ASSERT_EQ(RunUntilTerminated({}), 0);
    EXPECT_EQ(ReadWholeFile(UserFile("settings.cfg.bad")), "{ \"window_width\": 1600, oops");
    EXPECT_NE(ReadWholeFile(UserFile("settings.cfg")).find("\"window_width\":1280"), std::string::npos);
    EXPECT_NE(ReadWholeFile(UserFile("client_log.txt")).find("settings.cfg.bad"), std::string::npos);
}

// Values no reader can take, one for each reader (start-up, settings screen,
// racing scene, camera, player controller), take their defaults with a
// warning each; the race runs, and the file as the player wrote it is kept
// under the next free name before the exit save writes the defaults.
TEST_F(ClientProgramTest, MistypedSettingsTakeTheirDefaultsAndThePlayersFileIsKept)
{
    const std::string written = R"({"super_sampling": -1, "music_volume": "", "show_bloom": [1], "field_of_view": "",
        "window_width": "", "control_throttle": [1], "show_shadows": false, "show_ao": false, "fullscreen": 0})";
    VellmaraTest::WriteWholeFile(UserFile("settings.cfg"), written);
    VellmaraTest::WriteWholeFile(UserFile("settings.cfg.bad"), "an earlier damaged file");
    const pid_t child = Start({"--width", "320", "--height", "180"});
    const Window window = WaitForWindow(child);
    ASSERT_NE(window, 0u);
    // The race's picture is drawn through the camera and the racing scene.
    const auto showsTheRoad = [&] {
        const std::array<int, 3> colour = mDisplay.CentreColour(window);
        const auto [darkest, lightest] = std::minmax({colour[0], colour[1], colour[2]});
        return darkest > 40 && lightest - darkest < 40;
    };
    EXPECT_TRUE(WaitFor(showsTheRoad, 120));
    kill(child, SIGTERM);
    ASSERT_EQ(WaitForExit(child), 0);

    const std::string log = ReadWholeFile(UserFile("client_log.txt"));
    EXPECT_NE(log.find("has entered a Racecar(0, \"Player One\")"), std::string::npos) << log;
    for (const char* key :
         {"super_sampling", "music_volume", "show_bloom", "field_of_view", "window_width", "control_throttle"}) {
        EXPECT_NE(log.find("The setting \"" + std::string(key) + "\" in the \"" + UserFile("settings.cfg") +
                           "\" file cannot be read"),
                  std::string::npos)
            << key << "\n" << log;
    }
    EXPECT_NE(log.find("was kept as \"" + UserFile("settings.cfg.bad.1") + "\""), std::string::npos) << log;
    EXPECT_EQ(ReadWholeFile(UserFile("settings.cfg.bad")), "an earlier damaged file");
    EXPECT_EQ(ReadWholeFile(UserFile("settings.cfg.bad.1")), written);
    const std::string saved = ReadWholeFile(UserFile("settings.cfg"));
    for (const char* value : {"\"super_sampling\":2", "\"music_volume\":0.70000", "\"show_bloom\":true",
                              "\"field_of_view\":90.00000", "\"control_throttle\":\"UpArrow\"", "\"show_ao\":false"}) {
        EXPECT_NE(saved.find(value), std::string::npos) << value << "\n" << saved;
    }
}

// A settings file the player's program may not read (left by a run under
// another user) gives the defaults and is not written over at exit.
TEST_F(ClientProgramTest, ASettingsFileThatCannotBeReadIsLeftAsItIs)
{
    const std::string written = R"({"window_width": 320, "window_height": 180})";
    VellmaraTest::WriteWholeFile(UserFile("settings.cfg"), written);
    if (geteuid() == 0) {
        // Root reads any file: the program runs as a user without root's rights.
        const passwd* nobody = getpwnam("nobody");
        ASSERT_NE(nobody, nullptr);
        RunAsUser(nobody->pw_uid, nobody->pw_gid);
        lchown(UserFile("settings.cfg").c_str(), 0, 0);
        std::filesystem::permissions(UserFile("settings.cfg"), std::filesystem::perms::owner_read |
                                                                   std::filesystem::perms::owner_write);
    }
    else {
        std::filesystem::permissions(UserFile("settings.cfg"), std::filesystem::perms::none);
    }
    ASSERT_EQ(RunUntilTerminated({"--width", "320", "--height", "180"}), 0);

    const std::string log = ReadWholeFile(UserFile("client_log.txt"));
    EXPECT_NE(log.find("The settings file \"" + UserFile("settings.cfg") + "\" cannot be read: Permission denied"),
              std::string::npos)
        << log;
    EXPECT_NE(log.find("Gameplay: Clean shutdown."), std::string::npos);
    std::filesystem::permissions(UserFile("settings.cfg"), std::filesystem::perms::owner_read,
                                 std::filesystem::perm_options::add);
    EXPECT_EQ(ReadWholeFile(UserFile("settings.cfg")), written);
    EXPECT_FALSE(std::filesystem::exists(UserFile("settings.cfg.bad")));
}

// A racetrack named relative to the folder the player starts in is raced,
// though the program runs from its own folder.
TEST_F(ClientProgramTest, ARacetrackNamedFromTheStartingFolderIsRaced)
{
    // The single argument leaves no room for options: the window's size is a setting.
    VellmaraTest::WriteWholeFile(UserFile("settings.cfg"), R"({"show_shadows": false, "show_ao": false,
        "show_bloom": false, "super_sampling": 1, "window_width": 320, "window_height": 180})");
    std::filesystem::create_directories(WorkFolder() / "mine");
    std::filesystem::copy_file(std::filesystem::path(VELLMARA_DATA_FOLDER) / "racetracks" / "quarry.trk",
                               WorkFolder() / "mine" / "quarry.trk");
    const pid_t child = Start({"mine/quarry.trk"});
    const auto logHas = [this](const std::string& text) {
        return ReadWholeFile(UserFile("client_log.txt")).find(text) != std::string::npos;
    };
    EXPECT_TRUE(WaitFor([&] { return logHas("has entered a Racecar(0, \"Player One\")") || logHas("Failed to load"); }, 120));
    kill(child, SIGTERM);
    ASSERT_EQ(WaitForExit(child), 0);
    EXPECT_TRUE(logHas("Loading racetrack \"" + (WorkFolder() / "mine" / "quarry.trk").string() + "\""));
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

    ASSERT_EQ(RunUntilTerminated({"--log", "second_log.txt"}), 0);
    EXPECT_NE(ReadWholeFile(UserFile("second_log.txt")).find("Clean shutdown."), std::string::npos);
}

// "--multi 2" starts one more copy of the program as player 2; neither
// window saves the settings.
TEST_F(ClientProgramTest, MultiStartsTheSecondPlayersCopy)
{
    // Orphans come to this test program, so the copy can be waited for
    // whichever process ends first.
    prctl(PR_SET_CHILD_SUBREAPER, 1);
    const pid_t child = Start({"--multi", "2"});
    pid_t copy = 0;
    EXPECT_TRUE(WaitFor([&] { return (copy = ChildOf(child)) != 0; }, 120));
    std::vector<std::string> copyArguments;
    if (copy != 0) {
        // Started, and no longer the launcher's own image.
        EXPECT_NE(WaitForWindow(copy), 0u);
        copyArguments = ArgumentsOf(copy);
        kill(copy, SIGTERM);
    }
    EXPECT_NE(WaitForWindow(child), 0u);
    kill(child, SIGTERM);
    EXPECT_EQ(WaitForExit(child), 0);
    ASSERT_NE(copy, 0);
    EXPECT_EQ(WaitForExit(copy), 0);

    const std::vector<std::string> expected = {"/proc/self/exe", "--developer", "--split", "2", "--x", "2880", "--y",
                                               "0", "--width", "960", "--height", "500", "--fullscreen", "0", "--log",
                                               "client_2_log.txt"};
    EXPECT_EQ(copyArguments, expected);
    EXPECT_NE(ReadWholeFile(UserFile("client_2_log.txt")).find("Gameplay: Clean shutdown."), std::string::npos);
    EXPECT_NE(ReadWholeFile(UserFile("client_log.txt")).find("Gameplay: Clean shutdown."), std::string::npos);
    EXPECT_FALSE(std::filesystem::exists(UserFile("settings.cfg")));
}

} // namespace
