#pragma once
// Connector services link a player's account at an outside service (Twitch,
// Patreon, YouTube) with the makers' web service. On the server a service
// verifies the access key a joining player presents: an HTTPS GET to the web
// service, answered asynchronously during a later network update with the
// account's display name, user id and support tier. The request address
// carries the key, so it is never logged.
//
// On a player's machine a service serves a browser sign-in: the sign-in
// address sends the browser to the makers' web site, which redirects it to
// the service's local web server on 127.0.0.1 with the new access key. The
// address carries a state value drawn from the system's secure source, and a
// redirect without that state is refused, so no other page can plant a key.

#include "grellwick/core/gw_defines.h"
#include "grellwick/core/gw_dynamic_structure.h"
#include "grellwick/network/gw_http_request.h"
#include "source/core/services/web_server.h"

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

class ConnectorServiceInterface : public WebServer::httpRequestHandlerInterface {
public:
    using VerifyCallback = std::function<void(const AuthenticationResult&)>;
    // True after a successful browser sign-in.
    using SignInCallback = std::function<void(bool)>;

    // Reads the access key from the key file (none when the name is empty).
    ConnectorServiceInterface(const std::string& serviceName, const std::string& credential,
                              const std::string& redirectAddress, uint16 port, const std::string& keyFileName);
    // A verification still under way when the service goes is cancelled:
    // its transfer stops and its callback is never called. A running local
    // web server is stopped.
    ~ConnectorServiceInterface() override;

    // The browser's redirect to the local web server: the path "/" with the
    // sign-in's answer is handled (a result page is sent); other paths are not.
    bool OnHandleRequest(const WebServer::Request& request) override;

    // The browser sign-in address at the makers' web service, with the state
    // value of the sign-in in progress.
    virtual std::string GetAuthorizationUrl() const;

    // Starts the local web server on the service's port to receive the
    // browser's redirect; the callback gets its outcome. False when the port
    // cannot be opened. The callback runs while the web server answers, so
    // the sign-in is stopped from outside it (StopSignIn, or with the service).
    bool StartSignIn(SignInCallback callback);
    bool IsSignInRunning() const;
    void StopSignIn();

    // Starts the verification and returns at once; the callback runs during
    // a later Grellwick::Network::UpdateNetwork.
    void GameServerVerifyUserAccessKey(const std::string& userAccessKey, VerifyCallback callback);

    // The two halves of the verification's answer. HandleVerifyReply takes a
    // new access key from the reply and writes it to the key file.
    AuthenticationResult HandleVerifyReply(const Grellwick::Network::HTTP::Response& response);
    bool ParseApiError(const Grellwick::Core::DynamicStructure& reply) const;

    const std::string& GetServiceName() const { return mServiceName; }
    const std::string& GetUserAccessKey() const;

    // What the last successful browser sign-in reported.
    bool IsSignedIn() const;
    const std::string& GetSignedInDisplayName() const;
    const std::string& GetSignedInUserId() const;
    uint32 GetSignedInSupportTier() const;

private:
    struct Record;

    // The state value is single use: a handled answer draws a new one.
    bool TakeMatchingState(const std::string& state);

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
