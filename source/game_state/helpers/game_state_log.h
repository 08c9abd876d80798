#pragma once
// Log lines of the race simulation, on the channel "GameState".

#include <string>

namespace Vellmara::GameState {

inline constexpr int kLogAlways = 0;
inline constexpr int kLogError = 1;
inline constexpr int kLogWarning = 2;
inline constexpr int kLogInformation = 3;

// One whole entry of text at the level.
void GameStateLogLine(int level, const std::string& text);

} // namespace Vellmara::GameState
