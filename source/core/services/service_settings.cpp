/*
 * Holds the single process-wide settings object, a function-local static made on first use, and
 * the getters that read its credentials.
 */
#include "source/core/services/service_settings.h"

namespace Corvanix::Core::Services {

ServiceSettings& GetServiceSettings()
{
    static ServiceSettings settings;
    return settings;
}

const std::string& GetTwitchClientId() { return GetServiceSettings().twitchClientId; }
const std::string& GetPatreonServiceKey() { return GetServiceSettings().patreonServiceKey; }
const std::string& GetYouTubeClientId() { return GetServiceSettings().youTubeClientId; }

} // namespace Corvanix::Core::Services
