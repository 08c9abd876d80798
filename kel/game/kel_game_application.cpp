/*
 * Builds the engine's version string and wires the engine's window handler into the framework's
 * game application, passing the game's own handler on as the inner handler.
 */
#include "kel/game/kel_game_application.h"

#include "kel/game/implementation/kely_game_application_handler.h"

namespace Kelvane {

namespace {

constexpr int kVersionMajor = 0;
constexpr int kVersionMinor = 3;
constexpr int kVersionPatch = 3;
constexpr const char* kBuildSuffix = "-release";

} // namespace

std::string VersionString()
{
    // With the constants above this yields "Kelvane v0.3.3-release".
    return "Kelvane v" + std::to_string(kVersionMajor) + "." + std::to_string(kVersionMinor) + "." +
        std::to_string(kVersionPatch) + kBuildSuffix;
}

namespace Game {

using kelImplementation::GameApplicationHandler;

GameApplication::GameApplication(const Grellwick::Application::WindowProperties& properties, bool resizable,
    Grellwick::Application::ApplicationHandlerInterface* innerHandler)
    : Grellwick::Game::GameApplication(properties, resizable, &GameApplicationHandler::Instance())
{
    // The handler is process-wide, so a later GameApplication replaces the inner handler set here.
    GameApplicationHandler::Instance().SetInnerHandler(innerHandler);
}

GameApplication::~GameApplication() = default;

} // namespace Game
} // namespace Kelvane
