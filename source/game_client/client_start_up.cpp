#include "source/game_client/client_start_up.h"

#include "grellwick/audio/gw_audio_manager.h"
#include "grellwick/development/gw_runtime_configuration.h"
#include "grellwick/game/gw_game_scene.h"
#include "grellwick/graphics/gw_sprite_manager.h"
#include "grellwick/graphics/gw_texture_manager.h"
#include "kel/graphics/kel_shader_manager.h"
#include "source/core/command_line.h"
#include "source/core/log_line.h"
#include "source/core/services/service_helpers.h"
#include "source/core/user_data_directory.h"
#include "source/core/development/gw_imgui_implementation.h"
#include "source/game_client/development/launcher.h"
#include "source/game_client/entities_2d/settings_screen_entity.h"
#include "source/game_client/scenes/scene_manager.h"
#include "source/network/client_packet_handler.h"

#include <memory>
#include <string>

namespace Vellmara::GameClient {

Kelvane::Game::GameApplication* theApplication = nullptr;

namespace {

namespace ImGuiBackend = Corvanix::Core::Development::ImGuiBackend;
using Grellwick::Application::WindowMode;
using Grellwick::Application::WindowProperties;

const char* const kSettingsFile = "settings.cfg";
// The launcher starts further copies of this very program.
const char* const kThisProgram = "/proc/self/exe";

// Window sizes and positions that a window system can honour; values from the
// command line or the settings file outside them are not used.
constexpr int64 kMinimumWindowSize = 64;
constexpr int64 kMaximumWindowSize = 16384;
constexpr int64 kMaximumWindowOffset = 16384;

// The command line's value, else the setting's, else the default; one outside
// the range is reported and the default is used instead.
int64 WindowValue(const GameSettings& commandLine, const std::string& key, int64 defaultValue, int64 minimum,
                  int64 maximum)
{
    const int64 value = commandLine.GetInteger(key, GetSettings().GetInteger(key, defaultValue));
    if (value < minimum || value > maximum) {
        LogLine("Gameplay", kLogWarning, "Warning: The window value \"" + key + "\" of " + std::to_string(value) +
                                             " is outside " + std::to_string(minimum) + " to " +
                                             std::to_string(maximum) + "; " + std::to_string(defaultValue) +
                                             " is used.");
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
    LogLine("Gameplay", kLogWarning,
            key.empty() ? "No DeveloperKey was found or loaded." : "[DeveloperKey] successfully loaded.");
    if (!key.empty()) {
        Network::ClientPacketHandler::SetUserAccessKey(key, static_cast<uint8>(Network::ServiceType::Developer));
    }
}

// The engine's shaders and the shared resources every scene draws and plays
// from; each loader reports its own failures.
void LoadSharedResources()
{
    Kelvane::Graphics::LoadInternalShaders();
    Grellwick::Graphics::SpriteManager::LoadSpriteSheetFromFile("interface_sheet", "data/interface/interface_sheet.json");
    Grellwick::Graphics::SpriteManager::LoadSpriteSheetFromFile("hud_sheet", "data/interface/heads_up_display.json");
    const Grellwick::Graphics::TextureHandle palette =
        Grellwick::Graphics::theTextureManager.CreateTextureFromFile("data/textures/palette64.png", false);
    Grellwick::Graphics::theTextureManager.SetTextureFilter(palette, Grellwick::Graphics::TextureFilter::Nearest);
    Grellwick::Audio::theAudioManager.LoadEventTable("audio_events", "data/audio/audio_events.json");
    Grellwick::Development::LoadConfigFile("data/runtime_configuration.json");
}

} // namespace

void SaveSettingsAtExit(const GameSettings& commandLine, const WindowProperties& window)
{
    if (commandLine.GetInteger("multi", 0) != 0 || commandLine.GetInteger("split", 0) != 0) {
        return;
    }
    GetSettings().SetInteger("window_position_x", window.x);
    GetSettings().SetInteger("window_position_y", window.y);
    GetSettings().SetInteger("window_width", window.width);
    GetSettings().SetInteger("window_height", window.height);
    GetSettings().SaveToFile(kSettingsFile);
}

int RunClient(const GameSettings& commandLine)
{
    if (commandLine.GetBoolean("developer", false)) {
        ReadDeveloperKey();
    }
    GetSettings().SetDefaults();
    GetSettings().LoadFromFile(kSettingsFile);
    // The player's volumes hold from the start, not only once the settings
    // screen was opened.
    ApplyVolumeSettings(GetSettings());
    WindowProperties properties = ChooseWindowProperties(commandLine);
    const int64 players = commandLine.GetInteger("multi", 0);
    if (players != 0) {
        properties = Launcher::StartAdditionalClients(kThisProgram, players, properties);
    }

    // The window and its graphics context come first: the 3D engine builds
    // its GPU objects while the application is constructed.
    auto application = std::make_unique<Kelvane::Game::GameApplication>(properties, true, nullptr);
    theApplication = application.get();
    application->SetWindowTitle("Vellmara");
    ImGuiBackend::Initialize(GetUserDataDirectory());
    LoadSharedResources();
    SceneManager::Create();

    // A window started as a server would host a networked session, which the
    // racing scene refuses; a racetrack file is raced in local practice.
    if (commandLine.GetBoolean("server", false)) {
        SetClientMode(2);
    } else if (const std::string track = commandLine.GetString("play_track", ""); !track.empty()) {
        SetCommandLineTrack(track);
        SetClientMode(0);
    }
    // After the framework's splash the game starts straight into local practice.
    application->RunGame(*SceneManager::GetScene(SceneId::RacingScene));

    SaveSettingsAtExit(commandLine, application->GetWindowProperties());
    ImGuiBackend::Shutdown();
    SceneManager::Destroy();
    theApplication = nullptr;
    application.reset();
    return 0;
}

} // namespace Vellmara::GameClient
