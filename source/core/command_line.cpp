#include "source/core/command_line.h"

#include "grellwick/core/gw_file_system.h"
#include "grellwick/core/gw_string.h"

#include <filesystem>
#include <system_error>

namespace Vellmara {

namespace {

struct Option {
    const char* text;
    const char* key;
};

// Each table is in ascending byte order of the option text and is scanned in
// that order.
constexpr Option kFlagOptions[] = {
    {"--developer", "developer"},
    {"--headless", "headless"},
    {"--server", "server"},
};
constexpr Option kIntegerOptions[] = {
    {"--fullscreen", "fullscreen"}, {"--height", "window_height"}, {"--multi", "multi"},
    {"--split", "split"},           {"--width", "window_width"},   {"--x", "window_position_x"},
    {"--y", "window_position_y"},
};
constexpr Option kStringOptions[] = {
    {"--log", "client_log"},
    {"--racetrack", "racetrack"},
    {"--track", "racetrack"},
};

std::string sCommandLineTrack;

// The folder of the running program: the executable the system started,
// else the program path up to its last separator.
std::string ProgramFolder(const char* programPath)
{
    std::error_code error;
    const std::filesystem::path executable = std::filesystem::read_symlink("/proc/self/exe", error);
    if (!error && executable.has_parent_path()) {
        return executable.parent_path().string();
    }
    const std::string path = Grellwick::Core::ToForwardSlashes(programPath);
    const size_t lastSlash = path.rfind('/');
    return lastSlash == std::string::npos ? path : path.substr(0, lastSlash);
}

// A racetrack named relative to the folder the player started from is that
// file, wherever the program runs from later; one not found there is kept as
// given, relative to the program's folder.
std::string ResolveTrackPath(const std::string& path)
{
    if (!Grellwick::Core::DoesFileExist(path)) {
        return path;
    }
    std::error_code error;
    const std::filesystem::path absolute = std::filesystem::absolute(path, error);
    return error ? path : absolute.string();
}

} // namespace

GameSettings ParseCommandLine(int argumentCount, const char* const* arguments)
{
    GameSettings commandLine;
    if (argumentCount == 2 && std::string(arguments[1]).find(".trk") != std::string::npos) {
        commandLine.SetBoolean("developer", true);
        commandLine.SetString("play_track", ResolveTrackPath(arguments[1]));
        Grellwick::Core::ChangeWorkingDirectory(ProgramFolder(arguments[0]));
    }
    // An option's value text is compared with the table entries after the
    // option too, as every entry looks at the argument at the current index.
    for (int index = 0; index < argumentCount; ++index) {
        for (const Option& option : kFlagOptions) {
            if (std::string(arguments[index]) == option.text) {
                commandLine.SetBoolean(option.key, true);
            }
        }
        for (const Option& option : kIntegerOptions) {
            if (std::string(arguments[index]) == option.text && index + 1 < argumentCount) {
                ++index;
                commandLine.SetInteger(option.key, Grellwick::Core::FromString<int64>(arguments[index]));
            }
        }
        for (const Option& option : kStringOptions) {
            if (std::string(arguments[index]) == option.text && index + 1 < argumentCount) {
                ++index;
                commandLine.SetString(option.key, arguments[index]);
            }
        }
    }
    return commandLine;
}

std::string GetCommandLineTrack() { return sCommandLineTrack; }

void SetCommandLineTrack(const std::string& path) { sCommandLineTrack = path; }

} // namespace Vellmara
