/*
 * Writes one log entry on the shared logger: begin, channel, level, text and end, in that order.
 */
#include "source/game_state/helpers/game_state_log.h"

#include "grellwick/core/gw_logger.h"

namespace Vellmara::GameState {

void GameStateLogLine(int level, const std::string& text)
{
    Grellwick::Core::Logger& logger = Grellwick::Core::Logger::Instance();
    logger.BeginEntry();
    logger.SetChannel("GameState");
    logger.SetLevel(level);
    logger << text;
    logger.EndEntry();
}

} // namespace Vellmara::GameState
