#pragma once
// The game client's run, from the settings to the closed window: loads
// "settings.cfg", opens the 3D game application's window, loads the shared
// resources, runs the main loop after the splash until the window is closed
// (the window's close or SIGTERM, which SDL turns into its quit event), then
// saves the window placement and tears everything down in a fixed order.

#include "kel/game/kel_game_application.h"
#include "source/core/game_settings.h"

namespace Vellmara::GameClient {

// The running application while the client's window exists, else null; the
// interface reaches the window through it.
extern Kelvane::Game::GameApplication* theApplication;

// At exit: the settings, with the window's last placement, are saved to
// "settings.cfg", unless several windows of one session ("multi" or "split"
// on the command line) share the file.
void SaveSettingsAtExit(const GameSettings& commandLine, const Grellwick::Application::WindowProperties& window);

// Runs the client with the parsed command line; returns the exit code.
int RunClient(const GameSettings& commandLine);

} // namespace Vellmara::GameClient
