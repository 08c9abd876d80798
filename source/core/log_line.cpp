#include "source/core/log_line.h"

#include "grellwick/core/gw_logger.h"

namespace Corvanix::Core {

void LogLine(const char* channel, int level, const std::string& text)
{
    Grellwick::Core::Logger& logger = Grellwick::Core::Logger::Instance();
    logger.BeginEntry();
    logger.SetChannel(channel);
    logger.SetLevel(level);
    logger << text;
    logger.EndEntry();
}

} // namespace Corvanix::Core
