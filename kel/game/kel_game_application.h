#pragma once
// The application the game creates: the framework's game application with
// the 3D engine's handler in its window hooks. When the OpenGL context comes,
// the handler builds the GPU objects of every 3D module in a fixed order, and
// releases them in the reverse order before the context goes; every other
// window hook goes on to an inner handler that the game may supply.

#include "grellwick/game/gw_game_application.h"

#include <string>

namespace Kelvane {

// "Kelvane v" and the engine's version, built on every call.
std::string VersionString();

namespace Game {

class GameApplication : public Grellwick::Game::GameApplication {
public:
    // Opens the window (the context and every GPU object are built inside),
    // then takes the inner handler (not owned, may be null): events raised
    // while the window opens reach the previous one.
    GameApplication(const Grellwick::Application::WindowProperties& properties, bool resizable,
        Grellwick::Application::ApplicationHandlerInterface* innerHandler);
    ~GameApplication() override;
};

} // namespace Game
} // namespace Kelvane
