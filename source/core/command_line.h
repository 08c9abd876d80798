#pragma once
// The program's command line read into a GameSettings value that holds only
// the keys the options set:
//   flags         "--developer", "--headless", "--server"            -> true
//   integers      "--fullscreen", "--height", "--multi", "--split",
//                 "--width", "--x", "--y"                            -> the value
//   texts         "--log", "--racetrack", "--track"                  -> the value
// and a single argument naming a ".trk" file, which plays that racetrack in
// developer mode from the program's folder. The client and the dedicated
// server both parse the command line with it.

#include "source/core/game_settings.h"

#include <string>

namespace Vellmara {

// Also changes the working folder to the program's folder for the single
// ".trk" argument; a racetrack path that names a file from the starting
// folder is made absolute first, so it still names that file afterwards.
// Parse once: a second parse would resolve against the program's folder.
GameSettings ParseCommandLine(int argumentCount, const char* const* arguments);

// The racetrack named on the command line for local play; empty unless the
// program entry set one.
std::string GetCommandLineTrack();
void SetCommandLineTrack(const std::string& path);

} // namespace Vellmara
