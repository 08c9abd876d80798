#include "source/core/services/connector_service_interface.h"

#include "grellwick/core/gw_error.h"
#include "grellwick/core/gw_json_file.h"
#include "source/core/log_line.h"
#include "source/core/services/service_helpers.h"
#include "source/core/services/service_settings.h"

#include <algorithm>
#include <cctype>
#include <limits>

namespace Corvanix::Core::Services {

using Grellwick::Core::DynamicStructure;
using Grellwick::Network::HTTP::Response;

namespace {

constexpr const char* kGameId = "vellmara";
constexpr uint16 kSignInPort = 45045;
constexpr const char* kSignInRedirect = "http://localhost:45045";

std::string LowerCase(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

AuthenticationResult ReadUserInfo(const DynamicStructure& userInfo)
{
    AuthenticationResult result;
    result.displayName = userInfo.GetMember("display_name").AsStringWithDefault("");
    result.userId = userInfo.GetMember("id").AsStringWithDefault("");
    const uint32 supportAmount = userInfo.GetMember("support_amount")
                                     .AsRangedIntegerWithDefault<uint32>(0, "out of range", 0,
                                                                         std::numeric_limits<uint32>::max());
    result.supportTier = SupportTierFromAmount(supportAmount);
    result.success = true;
    result.secondSuccess = true;
    return result;
}

} // namespace

struct ConnectorServiceInterface::Record {
    std::string credential;
    std::string redirectAddress;
    uint16 port = 0;
    std::string keyFileName;
    std::string userAccessKey;
};

int32 SupportTierFromAmount(uint32 supportAmount)
{
    if (supportAmount == 0) {
        return 0;
    }
    if (supportAmount <= 500) {
        return 1;
    }
    return supportAmount <= 1000 ? 2 : 3;
}

ConnectorServiceInterface::ConnectorServiceInterface(const std::string& serviceName, const std::string& credential,
                                                     const std::string& redirectAddress, uint16 port,
                                                     const std::string& keyFileName)
    : mServiceName(serviceName), mRecord(std::make_shared<Record>())
{
    mRecord->credential = credential;
    mRecord->redirectAddress = redirectAddress;
    mRecord->port = port;
    mRecord->keyFileName = keyFileName;
    if (!keyFileName.empty()) {
        mRecord->userAccessKey = LoadFileContents(keyFileName, true);
    }
}

ConnectorServiceInterface::~ConnectorServiceInterface() = default;

const std::string& ConnectorServiceInterface::GetUserAccessKey() const { return mRecord->userAccessKey; }

std::string ConnectorServiceInterface::GetAuthorizationUrl() const
{
    return GetServiceSettings().webServiceAddress + "auth/" + LowerCase(mServiceName) + "?game=" + kGameId +
           "&game_version=" + GetVersionString() + "&redirect_uri=" + mRecord->redirectAddress;
}

void ConnectorServiceInterface::GameServerVerifyUserAccessKey(const std::string& userAccessKey, VerifyCallback callback)
{
    if (userAccessKey.empty()) {
        Grellwick::Core::Error::TriggerError(__FILE__, __LINE__, "Expected the service to have a valid userAccessKey.");
    }
    const ServiceSettings& settings = GetServiceSettings();
    Grellwick::Network::HTTP::Request request(
        settings.webServiceAddress + "api/1/" + LowerCase(mServiceName) + "/verify.php", Grellwick::Network::HTTP::MethodGet);
    request.AddParameter("access_key", userAccessKey);
    request.AddParameter("game", kGameId);
    request.AddParameter("game_version", GetVersionString());
    request.AddParameter("info", "true");
    request.SetTimeouts(settings.verifyConnectTimeout, settings.verifyTotalTimeout);
    std::weak_ptr<Record> record = mRecord;
    request.SendAsync([this, record, callback = std::move(callback)](const Response& response) {
        // The service may be gone by the time the answer comes.
        if (record.expired()) {
            return;
        }
        callback(HandleVerifyReply(response));
    });
}

AuthenticationResult ConnectorServiceInterface::HandleVerifyReply(const Response& response)
{
    if (!response.IsOK()) {
        return AuthenticationResult();
    }
    const DynamicStructure reply = Grellwick::Core::ParseJsonText(response.GetBody());
    if (!reply.IsStructure() || ParseApiError(reply)) {
        return AuthenticationResult();
    }
    const DynamicStructure& userInfo = reply.GetMember("user_info");
    if (!userInfo.IsStructure()) {
        return AuthenticationResult();
    }
    const AuthenticationResult result = ReadUserInfo(userInfo);
    const DynamicStructure& accessKey = reply.GetMember("access_key");
    if (accessKey.IsString() && !accessKey.AsString().empty()) {
        mRecord->userAccessKey = accessKey.AsString();
        if (!mRecord->keyFileName.empty()) {
            SaveFileContents(mRecord->keyFileName, mRecord->userAccessKey);
        }
    }
    return result;
}

bool ConnectorServiceInterface::ParseApiError(const DynamicStructure& reply) const
{
    const DynamicStructure& error = reply.GetMember("error");
    if (!error.IsStructure()) {
        return false;
    }
    const std::string code = error.GetMember("error").AsStringWithDefault("UnknownError");
    const std::string message = error.GetMember("message").AsStringWithDefault("Without a description.");
    Vellmara::LogLine("Auth", Vellmara::kLogError, "API Error: " + code + ": " + message);
    return true;
}

TwitchConnectorService::TwitchConnectorService(const std::string& clientId, const std::string& keyFileName)
    : ConnectorServiceInterface("Twitch", clientId, kSignInRedirect, kSignInPort, keyFileName)
{
}

PatreonConnectorService::PatreonConnectorService(const std::string& serviceKey, const std::string& keyFileName)
    : ConnectorServiceInterface("Patreon", serviceKey, kSignInRedirect, kSignInPort, keyFileName)
{
}

YouTubeConnectorService::YouTubeConnectorService(const std::string& clientId, const std::string& keyFileName)
    : ConnectorServiceInterface("YouTube", clientId, kSignInRedirect, kSignInPort, keyFileName)
{
}

} // namespace Corvanix::Core::Services
