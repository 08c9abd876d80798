#pragma once
// One whole log entry on a named channel, for the game's areas that log
// single lines ("Server", "Network", "Auth").

#include <string>

namespace Corvanix::Core {

inline constexpr int kLogAlways = 0;
inline constexpr int kLogError = 1;
inline constexpr int kLogWarning = 2;
inline constexpr int kLogInformation = 3;
inline constexpr int kLogDebug = 4;
inline constexpr int kLogTrace = 5;

void LogLine(const char* channel, int level, const std::string& text);

} // namespace Corvanix::Core
