// Program entry: one executable runs the self-checks ("--test"), the
// dedicated server ("--server --headless") or the game client. The entry opens
// the log in the user data folder, logs the version lines and hands over to
// GameMain, which starts the server or runs the client's window and saves the
// settings when it closes.
#include "ferndex/loading_utilities.h"
#include "grellwick/application/gw_realtime_application.h"
#include "grellwick/audio/gw_audio_manager.h"
#include "grellwick/core/gw_logger.h"
#include "grellwick/core/gw_unit_test.h"
#include "grellwick/development/gw_runtime_configuration.h"
#include "grellwick/game/gw_game_application.h"
#include "grellwick/game/gw_game_scene.h"
#include "grellwick/graphics/gw_sprite_manager.h"
#include "grellwick/graphics/gw_texture_manager.h"
#include "source/core/command_line.h"
#include "source/core/game_settings.h"
#include "source/core/log_line.h"
#include "source/core/services/service_helpers.h"
#include "source/core/user_data_directory.h"
#include "source/game_server/game_server.h"

#include <cstring>
#include <memory>
#include <string>

namespace Vellmara {

// "Vellmara v" followed by the game's version text.
std::string GetVersionLine();
// Gives the game's log channels their levels.
void SetLogChannelLevels();

namespace {

using Grellwick::Application::WindowMode;
using Grellwick::Application::WindowProperties;

const char* const kSettingsFile = "settings.cfg";
const char* const kDefaultLogFile = "client_log.txt";

// Window sizes and positions that a window system can honour; values from the
// command line or the settings file outside them are not used.
constexpr int64 kMinimumWindowSize = 64;
constexpr int64 kMaximumWindowSize = 16384;
constexpr int64 kMaximumWindowOffset = 16384;

// The splash leads here until the game's own scenes take its place.
class EmptyScene : public Grellwick::Game::GameScene {};

// The self-check mode is exclusive: nothing else of the program runs in it.
bool IsSelfCheckMode(int argumentCount, char** arguments)
{
    // The program path is scanned too.
    for (int index = 0; index < argumentCount; ++index) {
        if (std::strcmp(arguments[index], "--test") == 0) {
            return true;
        }
    }
    return false;
}

// The log is a file in the user data folder: a name that would lead out of
// it (a path, "." or "..") is refused and the default name is used.
std::string LogFileName(const GameSettings& commandLine, std::string& refusedName)
{
    const std::string name = commandLine.GetString("client_log", kDefaultLogFile);
    if (name.empty() || name == "." || name == ".." || name.find_first_of("/\\") != std::string::npos) {
        refusedName = name;
        return kDefaultLogFile;
    }
    return name;
}

void LogVersionLines()
{
    LogLine("Gameplay", 0, "Starting " + GetVersionLine());
    LogLine("Gameplay", 0, "    " + Ferndex::GetVersionString());
    LogLine("Gameplay", 0, "    " + Grellwick::GetVersionBanner());
}

// The command line's value, else the setting's, else the default; one outside
// the range is reported and the default is used instead.
int64 WindowValue(const GameSettings& commandLine, const std::string& key, int64 defaultValue, int64 minimum,
                  int64 maximum)
{
    const int64 value = commandLine.GetInteger(key, GetSettings().GetInteger(key, defaultValue));
    if (value < minimum || value > maximum) {
        LogLine("Gameplay", 2, "Warning: The window value \"" + key + "\" of " + std::to_string(value) +
                                   " is outside " + std::to_string(minimum) + " to " + std::to_string(maximum) +
                                   "; " + std::to_string(defaultValue) + " is used.");
        return defaultValue;
    }
    return value;
}

WindowProperties ChooseWindowProperties(const GameSettings& commandLine)
{
    WindowProperties properties;
    properties.width = static_cast<uint16>(
        WindowValue(commandLine, "window_width", 1280, kMinimumWindowSize, kMaximumWindowSize));
    properties.height = static_cast<uint16>(
        WindowValue(commandLine, "window_height", 720, kMinimumWindowSize, kMaximumWindowSize));
    properties.x = static_cast<int16>(
        WindowValue(commandLine, "window_position_x", 100, -kMaximumWindowOffset, kMaximumWindowOffset));
    properties.y = static_cast<int16>(
        WindowValue(commandLine, "window_position_y", 100, -kMaximumWindowOffset, kMaximumWindowOffset));
    // The command line's choice holds for this run only.
    const bool fullScreen = commandLine.GetValues().GetMember("fullscreen").IsNil()
                                ? GetSettings().GetBoolean("fullscreen", false)
                                : commandLine.GetInteger("fullscreen", 0) != 0;
    properties.mode = fullScreen ? WindowMode::Borderless : WindowMode::Windowed;
    // The settings file holds false by default; a file without the key gets it.
    properties.verticalSync = GetSettings().GetBoolean("vertical_sync", true);
    return properties;
}

void ReadDeveloperKey()
{
    const std::string key = Corvanix::Core::Services::LoadFileContents(GetUserDataDirectory() + "developer_key", true);
    LogLine("Gameplay", 2, key.empty() ? "No DeveloperKey was found or loaded." : "[DeveloperKey] successfully loaded.");
}

// The shared resources every scene draws and plays from; each loader reports
// its own failures.
void LoadSharedResources()
{
    Grellwick::Graphics::SpriteManager::LoadSpriteSheetFromFile("interface_sheet", "data/interface/interface_sheet.json");
    Grellwick::Graphics::SpriteManager::LoadSpriteSheetFromFile("hud_sheet", "data/interface/heads_up_display.json");
    const Grellwick::Graphics::TextureHandle palette =
        Grellwick::Graphics::theTextureManager.CreateTextureFromFile("data/textures/palette64.png", false);
    Grellwick::Graphics::theTextureManager.SetTextureFilter(palette, Grellwick::Graphics::TextureFilter::Nearest);
    Grellwick::Audio::theAudioManager.LoadEventTable("audio_events", "data/audio/audio_events.json");
    Grellwick::Development::LoadConfigFile("data/runtime_configuration.json");
}

// The window's placement goes back into the settings file unless several
// windows of one session share it.
void SaveWindowPlacement(const GameSettings& commandLine, const Grellwick::Application::RealtimeApplication& application)
{
    if (commandLine.GetInteger("multi", 0) != 0 || commandLine.GetInteger("split", 0) != 0) {
        return;
    }
    const WindowProperties properties = application.GetWindowProperties();
    GetSettings().SetInteger("window_position_x", properties.x);
    GetSettings().SetInteger("window_position_y", properties.y);
    GetSettings().SetInteger("window_width", properties.width);
    GetSettings().SetInteger("window_height", properties.height);
    GetSettings().SaveToFile(kSettingsFile);
}

int RunClient(const GameSettings& commandLine)
{
    if (commandLine.GetBoolean("developer", false)) {
        ReadDeveloperKey();
    }
    GetSettings().SetDefaults();
    GetSettings().LoadFromFile(kSettingsFile);
    const WindowProperties properties = ChooseWindowProperties(commandLine);

    auto application = std::make_unique<Grellwick::Game::GameApplication>(properties, true, nullptr);
    application->SetWindowTitle("Vellmara");
    LoadSharedResources();
    if (!commandLine.GetBoolean("server", false)) {
        SetCommandLineTrack(commandLine.GetString("play_track", ""));
    }
    EmptyScene firstScene;
    application->RunGame(firstScene);

    SaveWindowPlacement(commandLine, *application);
    application.reset();
    return 0;
}

} // namespace

std::string GetVersionLine() { return "Vellmara v" + Corvanix::Core::Services::GetVersionString(); }

void SetLogChannelLevels()
{
    Grellwick::Core::Logger& logger = Grellwick::Core::Logger::Instance();
    const std::pair<const char*, int> levels[] = {
        {"gwInternal", 2}, {"Secret", 1},   {"Network", 3},   {"Server", 3},   {"Client", 3},   {"Auth", 3},
        {"GameServer", 3}, {"GameState", 3}, {"Gameplay", 3}, {"Physics", 3}, {"Graphics", 3},
    };
    for (const auto& [channel, level] : levels) {
        logger.SetChannelLevel(channel, level);
    }
}

int GameMain(int argumentCount, char** arguments)
{
    const GameSettings commandLine = ParseCommandLine(argumentCount, arguments);
    if (commandLine.GetBoolean("server", false) && commandLine.GetBoolean("headless", false)) {
        return GameServer::RunHeadless(argumentCount, arguments) ? 1 : 0;
    }
    return RunClient(commandLine);
}

int ProgramMain(int argumentCount, char** arguments)
{
    if (IsSelfCheckMode(argumentCount, arguments)) {
        const std::string header = "Testing " + GetVersionLine();
        return Grellwick::Core::UnitTest::RunAllTests(header, "test_results.txt") ? 0 : 1;
    }
    const GameSettings commandLine = ParseCommandLine(argumentCount, arguments);
    std::string refusedLogName;
    Grellwick::Core::Logger& logger = Grellwick::Core::Logger::Instance();
    logger.OpenLogFile(GetUserDataDirectory() + LogFileName(commandLine, refusedLogName));
    SetLogChannelLevels();
    if (!refusedLogName.empty()) {
        LogLine("Gameplay", 2, "Warning: The log file \"" + refusedLogName +
                                   "\" is not a file name in the user data folder; \"" + kDefaultLogFile +
                                   "\" is used.");
    }
    LogVersionLines();
    const int result = GameMain(argumentCount, arguments);
    LogLine("Gameplay", 0, "Clean shutdown.");
    logger.CloseLogFile();
    return result;
}

} // namespace Vellmara

int main(int argc, char** argv) { return Vellmara::ProgramMain(argc, argv); }
