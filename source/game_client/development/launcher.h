#pragma once
// Tries a session of up to four players on one machine: "--multi" N (2 to 4)
// makes the first window start N - 1 more copies of the program, each placed
// on a tile of a second screen to the right of a 1920-pixel-wide main screen,
// and moves the first window to the first tile. The copies run in developer
// mode, windowed, with a log file of their own and "--split" set, so none of
// them saves the settings at exit. They are started before this process's
// window opens and are not tracked afterwards.

#include "grellwick/application/gw_window_properties.h"

#include <string>

namespace Vellmara::GameClient::Launcher {

// A command line must be shorter than this many bytes.
inline constexpr size_t kCommandBufferSize = 512;

// Starts the other players' copies of the program (none unless the count is
// 2, 3 or 4), 250 ms apart, and returns the current properties moved to the
// first tile: 960 x 500 at (1920, 0), window mode and vertical sync kept.
Grellwick::Application::WindowProperties StartAdditionalClients(const std::string& programPath, int64 playerCount,
                                                                const Grellwick::Application::WindowProperties& current);

// Starts the program with the command line's words as its arguments, after
// the program path; no shell and no search of the PATH. A start that fails
// is reported and this process goes on; the started process is not waited
// for.
void StartProcess(const std::string& programPath, const std::string& commandLine);

} // namespace Vellmara::GameClient::Launcher
