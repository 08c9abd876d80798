#pragma once
// Settings of the connector services: the makers' web service address, the
// application credentials the services are created with, the privileged
// account and the bounds of a key verification. The credentials are secrets
// of the deployment: they are kept here and never logged or sent.

#include <chrono>
#include <string>

namespace Corvanix::Core::Services {

struct ServiceSettings {
    // An https address ending in "/"; key verification lives under "api/1/"
    // and browser sign-in under "auth/".
    std::string webServiceAddress;
    std::string twitchClientId;
    std::string patreonServiceKey;
    std::string youTubeClientId;
    // One Twitch user id whose driver is flagged as privileged; none when empty.
    std::string privilegedAccount;
    std::chrono::milliseconds verifyConnectTimeout{10000};
    std::chrono::milliseconds verifyTotalTimeout{30000};
};

// The process-wide settings, empty until the program sets them.
ServiceSettings& GetServiceSettings();

const std::string& GetTwitchClientId();
const std::string& GetPatreonServiceKey();
const std::string& GetYouTubeClientId();

} // namespace Corvanix::Core::Services
