/*
 * Signs the player in to an outside account service through the browser, and checks a stored
 * access key with the game's web service. The constructor makes a random state and a local web
 * server. GetAuthorizationUrl gives the page the browser opens, and the service's answer comes
 * back to OnHandleRequest, which checks the state, records the signed-in user and saves the access
 * key. GameServerVerifyUserAccessKey later asks the web service about a key and hands
 * HandleVerifyReply's result to the caller. All state sits in a shared Record, so a late HTTP
 * answer can tell that its service is gone.
 */
#include "source/core/services/connector_service_interface.h"

#include "grellwick/core/gw_error.h"
#include "grellwick/core/gw_json_file.h"
#include "source/core/log_line.h"
#include "source/core/services/service_helpers.h"
#include "source/core/services/service_settings.h"
#include "source/core/services/sign_in_pages.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <limits>

namespace Corvanix::Core::Services {

using Grellwick::Core::DynamicStructure;
using Grellwick::Network::HTTP::Response;

namespace {

// Sent as the game parameter both to the sign-in page and with the verify request.
constexpr const char* kGameId = "vellmara";
constexpr uint16 kSignInPort = 45045;
// The local web server listens on 127.0.0.1 only, so the browser is sent
// there rather than to a name that may resolve to another loopback address.
constexpr const char* kSignInRedirect = "http://127.0.0.1:45045";
// Written before every page OnHandleRequest sends for the root path, so each of those answers is a
// 200 HTML page whatever the outcome.
constexpr const char* kResultPageHeader = "HTTP/1.1 200 OK\nContent-Type: text/html\n\n";
// 128 bits of the secure source, as hexadecimal text.
constexpr size_t kSignInStateBytes = 16;

std::string LowerCase(std::string text)
{
    // The cast to unsigned char keeps std::tolower defined for bytes above 127.
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

AuthenticationResult ReadUserInfo(const DynamicStructure& userInfo)
{
    AuthenticationResult result;
    // A missing or mistyped name or id reads as empty text; a missing support amount, or one
    // outside uint32, reads as 0 and so as tier 0.
    result.displayName = userInfo.GetMember("display_name").AsStringWithDefault("");
    result.userId = userInfo.GetMember("id").AsStringWithDefault("");
    const uint32 supportAmount = userInfo.GetMember("support_amount")
                                     .AsRangedIntegerWithDefault<uint32>(0, "out of range", 0,
                                                                         std::numeric_limits<uint32>::max());
    result.supportTier = SupportTierFromAmount(supportAmount);
    // Any user_info object that reaches this point counts as a success, whatever its fields hold.
    result.success = true;
    result.secondSuccess = true;
    return result;
}

std::string NewSignInState()
{
    uint8 bytes[kSignInStateBytes];
    DrawSecureBytes(bytes, sizeof(bytes));
    static const char* const kDigits = "0123456789abcdef";
    std::string state;
    // Each byte becomes two lowercase hex digits, high half first, e.g. 0xA7 as "a7", giving 32
    // characters in all.
    for (const uint8 byte : bytes) {
        state.push_back(kDigits[byte >> 4]);
        state.push_back(kDigits[byte & 0x0F]);
    }
    return state;
}

// A decimal uint32; 0 when the text is empty or not such a number.
uint32 ParseSupportAmount(const std::string& text)
{
    uint32 amount = 0;
    // from_chars must use up all the text: "750" gives 750, while "750x", "-5", an empty text or a
    // value past 4294967295 give 0.
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), amount);
    return error == std::errc() && end == text.data() + text.size() ? amount : 0;
}

// Text from the browser's address or the web service's answer goes into the
// log without control characters, and no longer than this.
constexpr size_t kLongestLoggedServiceText = 200;

std::string Printable(const std::string& text) { return PrintableText(text, kLongestLoggedServiceText); }

} // namespace

// Held through a shared_ptr so an async callback can keep a weak_ptr to it and see when the
// service has been destroyed.
struct ConnectorServiceInterface::Record {
    WebServer webServer;
    SignInCallback signInCallback;
    std::string credential;
    std::string redirectAddress;
    uint16 port = 0;
    std::string keyFileName;
    std::string userAccessKey;
    std::string signInState;
    // Only the newest request id is kept, so the destructor can cancel only that one.
    Grellwick::Network::HTTP::AsyncRequestId verification = 0; // the last one started
    std::string signedInDisplayName;
    std::string signedInUserId;
    uint32 signedInSupportTier = 0;
    bool signedIn = false;
};

int32 SupportTierFromAmount(uint32 supportAmount)
{
    // Worked ranges: 0 gives 0, 1 to 500 give 1, 501 to 1000 give 2, and anything above gives 3;
    // 750 lands in tier 2.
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
    // A fresh state for each service; the browser must bring it back for an answer to be taken.
    mRecord->signInState = NewSignInState();
    // The server gets this object as its handler, which is how requests reach OnHandleRequest.
    mRecord->webServer.Create(this);
    if (!keyFileName.empty()) {
        // A key saved by an earlier sign-in is loaded so it can be verified without signing in
        // again; an empty file name means keys are neither loaded nor saved.
        mRecord->userAccessKey = LoadFileContents(keyFileName, true);
    }
}

ConnectorServiceInterface::~ConnectorServiceInterface()
{
    // Nobody is left to answer, so the web service is asked no longer.
    Grellwick::Network::HTTP::CancelAsync(mRecord->verification);
    mRecord->webServer.Destroy();
}

const std::string& ConnectorServiceInterface::GetUserAccessKey() const { return mRecord->userAccessKey; }
bool ConnectorServiceInterface::IsSignedIn() const { return mRecord->signedIn; }
const std::string& ConnectorServiceInterface::GetSignedInDisplayName() const { return mRecord->signedInDisplayName; }
const std::string& ConnectorServiceInterface::GetSignedInUserId() const { return mRecord->signedInUserId; }
uint32 ConnectorServiceInterface::GetSignedInSupportTier() const { return mRecord->signedInSupportTier; }

std::string ConnectorServiceInterface::GetAuthorizationUrl() const
{
    // For a service named "Twitch" the path is auth/twitch, followed by the game, its version, the
    // redirect address and the current state. The state changes after each accepted answer, so the
    // URL must be fetched again for each sign-in.
    return GetServiceSettings().webServiceAddress + "auth/" + LowerCase(mServiceName) + "?game=" + kGameId +
           "&game_version=" + GetVersionString() + "&redirect_uri=" + mRecord->redirectAddress +
           "&state=" + mRecord->signInState;
}

bool ConnectorServiceInterface::StartSignIn(SignInCallback callback)
{
    // Replaces any earlier callback; the result is whether the local server started listening on
    // the port.
    mRecord->signInCallback = std::move(callback);
    return mRecord->webServer.Start(mRecord->port);
}

bool ConnectorServiceInterface::IsSignInRunning() const { return mRecord->webServer.IsRunning(); }

void ConnectorServiceInterface::StopSignIn() { mRecord->webServer.Stop(); }

bool ConnectorServiceInterface::TakeMatchingState(const std::string& state)
{
    // Checking the length first refuses a state that is only a prefix of the secret or longer than
    // it.
    if (state.size() != mRecord->signInState.size() || !StartsWithSecret(state, mRecord->signInState)) {
        return false;
    }
    // A matched state is replaced at once, so the same answer is never accepted twice.
    mRecord->signInState = NewSignInState();
    return true;
}

bool ConnectorServiceInterface::OnHandleRequest(const WebServer::Request& request)
{
    // Only the root path is answered; any other path returns false with nothing sent.
    if (request.path != "/") {
        return false;
    }
    SendData(kResultPageHeader);
    // A refused state changes nothing but the log and the page, and the sign-in callback is not
    // called.
    if (!TakeMatchingState(request.GetParameter("state"))) {
        Vellmara::LogLine("Auth", Vellmara::kLogWarning,
                          "Refused a sign-in answer for " + mServiceName + ": it does not carry this sign-in's state.");
        SendData(GetSignInRefusedPage());
        return true;
    }
    const std::string error = request.GetParameter("error");
    const std::string accessKey = request.GetParameter("access_key");
    const std::string userId = request.GetParameter("id");
    // A sign-in needs no error, an access key and a user id; the display name and support amount
    // may be missing.
    const bool signedIn = error.empty() && !accessKey.empty() && !userId.empty();
    if (signedIn) {
        SendData(GetSignInSuccessPage());
        mRecord->signedInUserId = userId;
        mRecord->signedInDisplayName = request.GetParameter("display_name");
        mRecord->userAccessKey = accessKey;
        const uint32 supportAmount = ParseSupportAmount(request.GetParameter("support_amount"));
        // An amount that is missing or not a whole decimal number gives tier 0.
        mRecord->signedInSupportTier = static_cast<uint32>(SupportTierFromAmount(supportAmount));
        mRecord->signedIn = true;
        if (!mRecord->keyFileName.empty()) {
            // Saved so that the next run's constructor loads it.
            SaveFileContents(mRecord->keyFileName, accessKey);
        }
    }
    else {
        Vellmara::LogLine("Auth", Vellmara::kLogInformation,
                          "Failed to authenticate with " + mServiceName + ":\n\tError: " + Printable(error) +
                              "\n\tDescription: " + Printable(request.GetParameter("error_description")));
        SendData(GetSignInFailurePage());
    }
    // Called once for each answer with a matching state, with true or false, after its page has
    // been sent.
    if (mRecord->signInCallback) {
        mRecord->signInCallback(signedIn);
    }
    return true;
}

void ConnectorServiceInterface::GameServerVerifyUserAccessKey(const std::string& userAccessKey, VerifyCallback callback)
{
    if (userAccessKey.empty()) {
        // An empty key is reported as an error before any request is built.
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
    // The callback holds only a weak_ptr to the record, so it runs HandleVerifyReply, which uses
    // this, only while the service still exists.
    std::weak_ptr<Record> record = mRecord;
    // Storing the id overwrites any earlier verification, which the destructor then can no longer
    // cancel.
    mRecord->verification = request.SendAsync([this, record, callback = std::move(callback)](const Response& response) {
        // The service may be gone by the time the answer comes.
        if (record.expired()) {
            return;
        }
        callback(HandleVerifyReply(response));
    });
}

AuthenticationResult ConnectorServiceInterface::HandleVerifyReply(const Response& response)
{
    // Each failure below gives a default-constructed result: a bad HTTP status, a body that is not
    // a JSON object, an API error, or no user_info object.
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
    // A non-empty access_key in the reply replaces the stored key and is saved, so a key the web
    // service renews is the one loaded on the next run.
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
    // An error object without these fields still counts as an error and is logged with the
    // placeholder texts.
    const std::string code = error.GetMember("error").AsStringWithDefault("UnknownError");
    const std::string message = error.GetMember("message").AsStringWithDefault("Without a description.");
    Vellmara::LogLine("Auth", Vellmara::kLogError, "API Error: " + Printable(code) + ": " + Printable(message));
    return true;
}

// The three services differ only in the name, which picks the auth and verify paths, and the
// credential; all use the same loopback redirect and port.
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
