/*
 * Starts the extra player windows of a multi-window session on one machine and works out where the
 * first window goes. StartAdditionalClients picks which players to start and builds each one's
 * argument string from its tile. It hands that string to StartProcess and pauses between starts.
 * StartProcess splits the string into words and spawns this program directly.
 */
#include "source/game_client/development/launcher.h"

#include "grellwick/core/gw_error.h"
#include "source/core/log_line.h"

#include <chrono>
#include <spawn.h>
#include <sstream>
#include <thread>
#include <vector>

// Passed to posix_spawn so each copy inherits this process's environment.
extern char** environ;

namespace Vellmara::GameClient::Launcher {

namespace {

// The tiles of a 2 x 2 grid whose top-left corner is the right edge of the
// main screen.
constexpr int kTileLeft = 1920;
// The second column starts at 1920 + 960 = 2880 and the second row at y 500.
constexpr int kTileWidth = 960;
constexpr int kTileHeight = 500;

constexpr std::chrono::milliseconds kPauseAfterStart(250);

struct Tile {
    int x;
    int y;
};

// Players 1 to 4, the first being this window.
constexpr Tile kTiles[] = {
    {kTileLeft, 0},
    {kTileLeft + kTileWidth, 0},
    {kTileLeft, kTileHeight},
    {kTileLeft + kTileWidth, kTileHeight},
};

std::string PlayerCommandLine(int player)
{
    // The player must be 1 to 4; PlayersToStart only yields 2 to 4.
    const Tile& tile = kTiles[player - 1];
    const std::string number = std::to_string(player);
    // For player 3 this gives "--developer --split 3 --x 1920 --y 500 --width 960 --height 500
    // --fullscreen 0 --log client_3_log.txt".
    return "--developer --split " + number + " --x " + std::to_string(tile.x) + " --y " + std::to_string(tile.y) +
           " --width " + std::to_string(kTileWidth) + " --height " + std::to_string(kTileHeight) +
           " --fullscreen 0 --log client_" + number + "_log.txt";
}

// Player 4 goes first when there are four, so the last two start in
// reading order.
std::vector<int> PlayersToStart(int64 playerCount)
{
    switch (playerCount) {
    case 2: return {2};
    case 3: return {2, 3};
    case 4: return {4, 2, 3};
    // Any other count, 0 and 1 included, starts nothing.
    default: return {};
    }
}

std::vector<std::string> SplitWords(const std::string& commandLine)
{
    std::vector<std::string> words;
    std::istringstream stream(commandLine);
    // Split at whitespace with no quoting, so no single argument can contain a space.
    for (std::string word; stream >> word;) {
        words.push_back(word);
    }
    return words;
}

} // namespace

Grellwick::Application::WindowProperties StartAdditionalClients(const std::string& programPath, int64 playerCount,
                                                                const Grellwick::Application::WindowProperties& current)
{
    for (const int player : PlayersToStart(playerCount)) {
        StartProcess(programPath, PlayerCommandLine(player));
        std::this_thread::sleep_for(kPauseAfterStart);
    }
    // A copy keeps the current window mode and vertical sync; only size and position change.
    Grellwick::Application::WindowProperties firstTile = current;
    firstTile.width = kTileWidth;
    firstTile.height = kTileHeight;
    firstTile.x = static_cast<int16>(kTiles[0].x);
    firstTile.y = static_cast<int16>(kTiles[0].y);
    return firstTile;
}

void StartProcess(const std::string& programPath, const std::string& commandLine)
{
    // At most 511 bytes pass; a longer line raises the error and starts nothing.
    if (commandLine.size() >= kCommandBufferSize) {
        Grellwick::Core::Error::TriggerError(__FILE__, __LINE__, "Not enough space in command Buffer.");
        return;
    }
    std::vector<std::string> words = SplitWords(commandLine);
    // The program path becomes the first argument, as a started program expects.
    words.insert(words.begin(), programPath);
    std::vector<char*> arguments;
    for (std::string& word : words) {
        // The pointers point into words, which must stay alive and unchanged until posix_spawn has
        // returned.
        arguments.push_back(word.data());
    }
    // The argument array must end with a null pointer.
    arguments.push_back(nullptr);

    pid_t process = 0;
    // posix_spawn returns its error number instead of setting errno; no file actions or attributes
    // are given.
    const int result = posix_spawn(&process, programPath.c_str(), nullptr, nullptr, arguments.data(), environ);
    if (result != 0) {
        LogLine("Gameplay", kLogError, "Error: The launcher could not start \"" + programPath + "\" (" +
                                           Grellwick::Core::ErrnoToString(result) + ").");
    }
}

} // namespace Vellmara::GameClient::Launcher
