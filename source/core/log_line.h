#pragma once
// One whole log entry on a named channel, for the game's plain text lines.

#include <string>

namespace Vellmara {

// Levels of an entry.
inline constexpr int kLogAlways = 0;
inline constexpr int kLogError = 1;
inline constexpr int kLogWarning = 2;
inline constexpr int kLogInformation = 3;
inline constexpr int kLogDebug = 4;
inline constexpr int kLogTrace = 5;

// Shown when the level is at most the channel's level (0 always shows).
void LogLine(const std::string& channel, int level, const std::string& text);

} // namespace Vellmara
