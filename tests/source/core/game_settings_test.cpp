// The settings store: typed reads with defaults, where "settings.cfg" is
// looked up and saved, and that a player's file is never lost.
#include "source/core/game_settings.h"
#include "source/core/user_data_directory.h"

#include "support/log_capture.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

using Vellmara::GameSettings;
using VellmaraTest::LogCapture;
using VellmaraTest::ReadWholeFile;
using VellmaraTest::WriteWholeFile;

namespace {

const char* const kFileName = "settings.cfg";

std::string Compact(const Grellwick::Core::DynamicStructure& value)
{
    std::ostringstream text;
    text << value;
    return text.str();
}

// Every test starts and ends without settings files in the working folder
// and the user data folder.
class GameSettingsTest : public testing::Test {
protected:
    void SetUp() override { RemoveFiles(); }
    void TearDown() override { RemoveFiles(); }

    static std::string UserFile() { return Vellmara::GetUserDataDirectory() + kFileName; }

    static GameSettings LoadedWithDefaults()
    {
        GameSettings settings;
        settings.SetDefaults();
        settings.LoadFromFile(kFileName);
        return settings;
    }

    // Every file whose name starts with the settings file's, kept copies too.
    static void RemoveFiles()
    {
        for (const std::string& folder : {std::string("."), Vellmara::GetUserDataDirectory()}) {
            std::error_code error;
            for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
                if (entry.path().filename().string().starts_with(kFileName)) {
                    std::filesystem::remove(entry.path());
                }
            }
        }
    }
};

TEST_F(GameSettingsTest, WithoutAFileTheDefaultsStayAndTheSaveGoesToTheUserDataFolder)
{
    GameSettings settings = LoadedWithDefaults();
    EXPECT_FALSE(settings.GetBoolean("fullscreen", true));
    EXPECT_FALSE(settings.GetBoolean("vertical_sync", true));
    EXPECT_EQ(settings.GetInteger("window_width", 0), 1280);
    EXPECT_EQ(settings.GetInteger("window_position_y", 0), 100);
    EXPECT_FLOAT_EQ(settings.GetFloat("sound_volume", 0.0f), 0.75f);
    EXPECT_FLOAT_EQ(settings.GetFloat("interface_aspect_ratio", 0.0f), 1.7777778f);
    EXPECT_EQ(settings.GetString("control_steering", ""), "LeftArrow");
    EXPECT_EQ(settings.GetString("control_handbrake", ""), "X");
    EXPECT_EQ(settings.GetValues().Size(), 29u);
    // Absent keys and empty settings give the caller's default.
    EXPECT_EQ(settings.GetString("no_such_key", "fallback"), "fallback");
    EXPECT_EQ(GameSettings().GetInteger("window_width", 7), 7);

    settings.SetInteger("window_width", 1600);
    settings.SaveToFile(kFileName);
    EXPECT_FALSE(std::filesystem::exists(kFileName));
    EXPECT_FALSE(std::filesystem::exists(UserFile() + ".tmp"));
    EXPECT_EQ(LoadedWithDefaults().GetInteger("window_width", 0), 1600);
}

TEST_F(GameSettingsTest, AFileInTheWorkingFolderWinsAndIsSavedBackThere)
{
    WriteWholeFile(UserFile(), "{ \"window_width\": 800 }");
    WriteWholeFile(kFileName, "{ \"window_width\": 1024 }");
    GameSettings settings = LoadedWithDefaults();
    EXPECT_EQ(settings.GetInteger("window_width", 0), 1024);

    settings.SetInteger("window_height", 600);
    settings.SaveToFile(kFileName);
    EXPECT_EQ(ReadWholeFile(UserFile()), "{ \"window_width\": 800 }");
    std::filesystem::remove(UserFile());
    EXPECT_EQ(LoadedWithDefaults().GetInteger("window_height", 0), 600);
}

TEST_F(GameSettingsTest, AFileOverlaysTheDefaultsWithConversionsAndKeepsUnknownMembers)
{
    WriteWholeFile(UserFile(), R"({ "window_width": 1600, "fullscreen": 1, "show_bloom": "true",
                                   "field_of_view": 75, "music_volume": "loud", "modded_key": "kept" })");
    GameSettings settings = LoadedWithDefaults();
    EXPECT_EQ(settings.GetInteger("window_width", 0), 1600);
    EXPECT_EQ(settings.GetInteger("window_height", 0), 720);
    EXPECT_TRUE(settings.GetBoolean("fullscreen", false));
    EXPECT_TRUE(settings.GetBoolean("show_bloom", false));
    EXPECT_FLOAT_EQ(settings.GetFloat("field_of_view", 0.0f), 75.0f);
    EXPECT_FLOAT_EQ(settings.GetFloat("music_volume", 0.5f), 0.0f);
    EXPECT_EQ(settings.GetString("field_of_view", ""), "75");

    settings.SaveToFile(kFileName);
    EXPECT_EQ(LoadedWithDefaults().GetString("modded_key", ""), "kept");
}

// A file that cannot be read as settings survives beside as ".bad", byte for
// byte; the defaults stay and the next save writes a fresh file.
TEST_F(GameSettingsTest, ADamagedFileIsKeptAsideAndTheDefaultsAreUsed)
{
    const std::string tooLarge = "{ \"window_width\": 1600" + std::string(2 * 1024 * 1024, ' ') + "}";
    const struct {
        const char* name;
        std::string contents;
    } cases[] = {
        {"not JSON", "window_width = 1600"},
        {"empty", ""},
        {"cut short", "{ \"window_width\": 1600, "},
        {"an array", "[ 1600, 720 ]"},
        {"a number", "1600"},
        {"a zero byte first", std::string("\0{ \"window_width\": 1600 }", 25)},
        {"larger than a settings file", tooLarge},
    };
    for (const auto& damaged : cases) {
        SCOPED_TRACE(damaged.name);
        WriteWholeFile(UserFile(), damaged.contents);
        LogCapture log("settings_log.txt", "Gameplay");
        GameSettings settings = LoadedWithDefaults();
        EXPECT_EQ(settings.GetInteger("window_width", 0), 1280);
        EXPECT_TRUE(log.Contains("Warning: Failed to load the \"" + UserFile() + "\" file: "));
        EXPECT_EQ(ReadWholeFile(UserFile() + ".bad"), damaged.contents);
        EXPECT_FALSE(std::filesystem::exists(UserFile()));

        settings.SaveToFile(kFileName);
        EXPECT_EQ(LoadedWithDefaults().GetInteger("window_width", 0), 1280);
        EXPECT_EQ(ReadWholeFile(UserFile() + ".bad"), damaged.contents);
        RemoveFiles();
    }
}

// Each damaged file is kept under a name no later one takes; beyond ten the
// oldest go first, and the warning names the kept file.
TEST_F(GameSettingsTest, KeptCopiesTakeTheNextNumberAndTheNewestTenStay)
{
    for (int number = 3; number <= 12; ++number) {
        WriteWholeFile(UserFile() + ".bad." + std::to_string(number), "copy " + std::to_string(number));
    }
    WriteWholeFile(UserFile() + ".bad.x", "not a kept copy");
    WriteWholeFile(UserFile(), "not settings");
    LogCapture log("settings_log.txt", "Gameplay");
    LoadedWithDefaults();
    EXPECT_TRUE(log.Contains("It was kept as \"" + UserFile() + ".bad.13\""));
    EXPECT_EQ(ReadWholeFile(UserFile() + ".bad.13"), "not settings");
    EXPECT_FALSE(std::filesystem::exists(UserFile() + ".bad.3"));
    for (int number = 4; number <= 12; ++number) {
        EXPECT_EQ(ReadWholeFile(UserFile() + ".bad." + std::to_string(number)), "copy " + std::to_string(number));
    }
    EXPECT_EQ(ReadWholeFile(UserFile() + ".bad.x"), "not a kept copy");

    // The first copy is ".bad", the second ".bad.1", whatever else is there.
    RemoveFiles();
    for (const char* kept : {".bad", ".bad.1"}) {
        WriteWholeFile(UserFile(), kept);
        LoadedWithDefaults();
        EXPECT_EQ(ReadWholeFile(UserFile() + kept), kept);
    }
}

// Every setting the game writes, given a value that no conversion reads (a
// list, an object, an empty text for a number, a number outside what its
// reader takes), reads as its default without an error report, with one
// warning naming the file and the key.
TEST_F(GameSettingsTest, AValueNoReaderTakesGivesTheDefaultWithOneWarning)
{
    GameSettings defaults;
    defaults.SetDefaults();
    struct Case {
        std::string key;
        std::string value;
    };
    std::vector<Case> cases = {{"super_sampling", "-1"}, {"super_sampling", "65536"}, {"super_sampling", "1e10"}};
    for (auto member = defaults.GetValues().StructureBegin(); member != defaults.GetValues().StructureEnd(); ++member) {
        cases.push_back({member->first, "[1]"});
        cases.push_back({member->first, "{\"a\": true}"});
        if (member->second.IsInteger() || member->second.IsFloat()) {
            cases.push_back({member->first, "\"\""});
        }
    }
    for (const Case& mistyped : cases) {
        SCOPED_TRACE(mistyped.key + ": " + mistyped.value);
        WriteWholeFile(UserFile(), "{ \"" + mistyped.key + "\": " + mistyped.value + " }");
        LogCapture log("settings_log.txt", "Gameplay");
        VellmaraTest::ErrorRecorder errors;
        const GameSettings settings = LoadedWithDefaults();
        const std::string warning = "Warning: The setting \"" + mistyped.key + "\" in the \"" + UserFile() + "\" file";
        const std::string logged = log.Contents();
        EXPECT_NE(logged.find(warning), std::string::npos) << logged;
        EXPECT_EQ(logged.find(warning), logged.rfind(warning));
        EXPECT_EQ(Compact(settings.GetValues().GetMember(mistyped.key)),
                  Compact(defaults.GetValues().GetMember(mistyped.key)));
        settings.GetBoolean(mistyped.key, false);
        settings.GetInteger(mistyped.key, 0);
        settings.GetFloat(mistyped.key, 0.0f);
        settings.GetString(mistyped.key, "");
        EXPECT_TRUE(errors.Empty()) << errors.Messages().front();
    }
}

// The file as the player wrote it is kept before the save writes the
// defaults that took the place of the values no reader takes; readable
// values of another kind are converted, not set aside.
TEST_F(GameSettingsTest, AFileWithValuesSetAsideIsKeptBeforeTheSave)
{
    const std::string written = R"({ "fullscreen": 1, "show_bloom": "true", "field_of_view": 75,
                                     "music_volume": "", "control_brake": [1] })";
    WriteWholeFile(UserFile(), written);
    GameSettings settings = LoadedWithDefaults();
    EXPECT_TRUE(settings.GetBoolean("fullscreen", false));
    EXPECT_TRUE(settings.GetBoolean("show_bloom", false));
    EXPECT_FLOAT_EQ(settings.GetFloat("field_of_view", 0.0f), 75.0f);
    EXPECT_FLOAT_EQ(settings.GetFloat("music_volume", 0.0f), 0.7f);
    EXPECT_EQ(settings.GetString("control_brake", ""), "DownArrow");
    EXPECT_EQ(ReadWholeFile(UserFile()), written);

    LogCapture log("settings_log.txt", "Gameplay");
    settings.SaveToFile(kFileName);
    EXPECT_EQ(ReadWholeFile(UserFile() + ".bad"), written);
    EXPECT_TRUE(log.Contains("was kept as \"" + UserFile() + ".bad\""));
    const GameSettings reloaded = LoadedWithDefaults();
    EXPECT_EQ(reloaded.GetString("control_brake", ""), "DownArrow");
    EXPECT_EQ(reloaded.GetInteger("fullscreen", 0), 1);
    // A second save has nothing more to keep.
    GameSettings(reloaded).SaveToFile(kFileName);
    EXPECT_FALSE(std::filesystem::exists(UserFile() + ".bad.1"));
}

// A player's file that was not taken whole at start (values set aside, or
// not readable at all) is replaced at exit only once kept, or when it no
// longer exists: then the run's settings are saved as if there had been none.
// Any other reason it cannot be kept still refuses the save.
TEST_F(GameSettingsTest, AFileNotTakenWholeIsReplacedAtExitOnlyWhenGoneOrKept)
{
    const std::string inFolder = "folder/" + std::string(kFileName);
    const auto setAside = [](const std::string& path) { WriteWholeFile(path, R"({ "control_brake": [1] })"); };
    // A folder in its place cannot be read as a file, even by the superuser.
    const auto unreadable = [](const std::string& path) { std::filesystem::create_directory(path); };
    const auto removed = [](const std::string& path) { std::filesystem::remove(path); };
    const auto folderMadeAFile = [](const std::string& path) {
        std::filesystem::remove_all(std::filesystem::path(path).parent_path());
        WriteWholeFile(std::filesystem::path(path).parent_path().string(), "not a folder");
    };
    const struct {
        const char* name;
        bool inWorkingFolder;
        std::function<void(const std::string&)> atStart;
        std::function<void(const std::string&)> beforeExit;
        bool saved;
    } cases[] = {
        {"values set aside, then removed", false, setAside, removed, true},
        {"unreadable, then removed", false, unreadable, removed, true},
        {"unreadable and still there", false, unreadable, [](const std::string&) {}, false},
        {"values set aside, then its folder made a file", true, setAside, folderMadeAFile, false},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        const std::string fileName = test.inWorkingFolder ? inFolder : kFileName;
        const std::string path = test.inWorkingFolder ? inFolder : UserFile();
        std::filesystem::create_directories("folder");
        test.atStart(path);
        GameSettings settings;
        settings.SetDefaults();
        settings.LoadFromFile(fileName);
        settings.SetInteger("window_width", 1600);
        test.beforeExit(path);

        LogCapture log("settings_log.txt", "Gameplay");
        settings.SaveToFile(fileName);
        const std::string logged = log.Contents();
        EXPECT_EQ(logged.find("The settings are not saved") == std::string::npos, test.saved) << logged;
        EXPECT_EQ(logged.find("Failed to save"), std::string::npos) << logged;
        EXPECT_FALSE(std::filesystem::exists(path + ".bad"));
        if (test.saved) {
            EXPECT_EQ(LoadedWithDefaults().GetInteger("window_width", 0), 1600);
        }
        std::filesystem::remove_all("folder");
        RemoveFiles();
    }
}

TEST_F(GameSettingsTest, ASaveThatCannotWriteIsLoggedAndLeavesNothingBehind)
{
    const std::string path = Vellmara::GetUserDataDirectory() + "no_such_folder/" + kFileName;
    LogCapture log("settings_log.txt", "Gameplay", 1);
    GameSettings settings;
    settings.SetDefaults();
    settings.SaveToFile(std::string("no_such_folder/") + kFileName);
    EXPECT_TRUE(log.Contains("Failed to save the settings at: \"" + path + "\""));
    EXPECT_FALSE(std::filesystem::exists(path + ".tmp"));
}

} // namespace
