#pragma once
// Connector services link a player's account at an outside service (Twitch,
// Patreon, YouTube) with the makers' web service. On the server a service
// verifies the access key a joining player presents: an HTTPS GET to the web
// service, answered asynchronously during a later network update with the
// account's display name, user id and support tier. The request address
// carries the key, so it is never logged.

#include "grellwick/core/gw_defines.h"
#include "grellwick/core/gw_dynamic_structure.h"
#include "grellwick/network/gw_http_request.h"

#include <functional>
#include <memory>
#include <string>

namespace Corvanix::Core::Services {

struct AuthenticationResult {
    std::string displayName;
    std::string userId;
    int32 supportTier = 0;
    bool success = false;
    bool secondSuccess = false; // set together with success
};

// 0 -> 0; 1 to 500 -> 1; 501 to 1000 -> 2; above 1000 -> 3.
int32 SupportTierFromAmount(uint32 supportAmount);

class ConnectorServiceInterface : public Grellwick::Core::Noncopyable {
public:
    using VerifyCallback = std::function<void(const AuthenticationResult&)>;

    // Reads the access key from the key file (none when the name is empty).
    ConnectorServiceInterface(const std::string& serviceName, const std::string& credential,
                              const std::string& redirectAddress, uint16 port, const std::string& keyFileName);
    // A verification still under way when the service goes is cancelled:
    // its callback is never called.
    virtual ~ConnectorServiceInterface();

    // The browser sign-in address at the makers' web service.
    virtual std::string GetAuthorizationUrl() const;

    // Starts the verification and returns at once; the callback runs during
    // a later Grellwick::Network::UpdateNetwork.
    void GameServerVerifyUserAccessKey(const std::string& userAccessKey, VerifyCallback callback);

    // The two halves of the verification's answer. HandleVerifyReply takes a
    // new access key from the reply and writes it to the key file.
    AuthenticationResult HandleVerifyReply(const Grellwick::Network::HTTP::Response& response);
    bool ParseApiError(const Grellwick::Core::DynamicStructure& reply) const;

    const std::string& GetServiceName() const { return mServiceName; }
    const std::string& GetUserAccessKey() const;

private:
    struct Record;

    std::string mServiceName;
    // Shared with the verification in flight, which holds it weakly.
    std::shared_ptr<Record> mRecord;
};

class TwitchConnectorService : public ConnectorServiceInterface {
public:
    TwitchConnectorService(const std::string& clientId, const std::string& keyFileName);
};

class PatreonConnectorService : public ConnectorServiceInterface {
public:
    PatreonConnectorService(const std::string& serviceKey, const std::string& keyFileName);
};

class YouTubeConnectorService : public ConnectorServiceInterface {
public:
    YouTubeConnectorService(const std::string& clientId, const std::string& keyFileName);
};

} // namespace Corvanix::Core::Services
