#pragma once
// One whole log entry on a named channel, for the game's plain text lines.

#include <string>

namespace Vellmara {

// Shown when the level is at most the channel's level (0 always shows).
void LogLine(const std::string& channel, int level, const std::string& text);

} // namespace Vellmara
