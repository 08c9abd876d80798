// Program entry: one executable runs the self-checks ("--test"), the
// dedicated server ("--server --headless") or the game client. The entry opens
// the log in the user data folder, logs the version lines and hands over to
// GameMain, which starts the server or runs the client's window and saves the
// settings when it closes.
#include "ferndex/loading_utilities.h"
#include "grellwick/core/gw_logger.h"
#include "grellwick/core/gw_unit_test.h"
#include "kel/game/kel_game_application.h"
#include "source/core/command_line.h"
#include "source/core/game_settings.h"
#include "source/core/log_line.h"
#include "source/core/services/service_helpers.h"
#include "source/core/user_data_directory.h"
#include "source/game_client/client_start_up.h"
#include "source/game_server/game_server.h"

#include <cstring>
#include <string>

namespace Vellmara {

// "Vellmara v" followed by the game's version text.
std::string GetVersionLine();
// Gives the game's log channels their levels.
void SetLogChannelLevels();

namespace {

const char* const kDefaultLogFile = "client_log.txt";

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
    LogLine("Gameplay", 0, "    " + Kelvane::VersionString());
    LogLine("Gameplay", 0, "    " + Grellwick::GetVersionBanner());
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

// The command line is the one parsed at the start: parsing it again after
// the change to the program's folder would lose a racetrack named from the
// folder the player started in.
int GameMain(const GameSettings& commandLine, int argumentCount, char** arguments)
{
    if (commandLine.GetBoolean("server", false) && commandLine.GetBoolean("headless", false)) {
        return GameServer::RunHeadless(argumentCount, arguments) ? 1 : 0;
    }
    return GameClient::RunClient(commandLine);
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
    logger.OpenLogFile(GetUserDataDirectory() + LogFileName(commandLine, refusedLogName), true);
    SetLogChannelLevels();
    if (!refusedLogName.empty()) {
        LogLine("Gameplay", 2, "Warning: The log file \"" + refusedLogName +
                                   "\" is not a file name in the user data folder; \"" + kDefaultLogFile +
                                   "\" is used.");
    }
    LogVersionLines();
    const int result = GameMain(commandLine, argumentCount, arguments);
    LogLine("Gameplay", 0, "Clean shutdown.");
    logger.CloseLogFile();
    return result;
}

} // namespace Vellmara

int main(int argc, char** argv) { return Vellmara::ProgramMain(argc, argv); }
