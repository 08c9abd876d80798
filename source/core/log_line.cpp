/*
 * Writes one text line as a single log entry, setting its channel and level between BeginEntry and
 * EndEntry.
 */
#include "source/core/log_line.h"

#include "grellwick/core/gw_logger.h"

namespace Vellmara {

void LogLine(const std::string& channel, int level, const std::string& text)
{
    Grellwick::Core::Logger& logger = Grellwick::Core::Logger::Instance();
    logger.BeginEntry();
    logger.SetChannel(channel);
    logger.SetLevel(level);
    logger << text;
    logger.EndEntry();
}

} // namespace Vellmara
