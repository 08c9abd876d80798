// The road by which a connected player becomes a driver: the join request's
// version check, the authentication through a connector service or the
// server's developer key, entering the competition, binding the safe
// connection to the driver slot, and registering the fast connection with a
// single-use token.
#include "source/network/server_packet_handler.h"

#include "source/core/log_line.h"
#include "source/core/services/service_helpers.h"
#include "source/core/services/service_settings.h"
#include "source/game_state/race_session_state.h"
#include "source/network/network_manager.h"

#include <algorithm>

namespace Vellmara::Network {

using Vellmara::LogLine;
using namespace Corvanix::Core::Services;
using namespace Vellmara::GameState;

namespace {

// The developer route reads its key from this file. Such a driver's license is the prefix below
// followed by the cleaned desired name.
constexpr const char* kDeveloperKeyFile = "developer_key";
constexpr const char* kDeveloperLicensePrefix = "DEVKEY";
// FailuresOf drops an address's entry once this long has passed since the entry was created. The
// failure limit thus counts failures within a minute of the address's first remembered lookup.
constexpr std::chrono::minutes kFailureWindow{1};
// Addresses remembered at once; the oldest is forgotten first.
constexpr size_t kMostRememberedAddresses = 1024;

// Only the connector services reach an outside verification and so count against the verification
// limits; the developer route and unknown services do not.
bool NeedsVerification(uint8 service)
{
    switch (static_cast<ServiceType>(service)) {
    case ServiceType::Twitch:
    case ServiceType::Patreon:
    case ServiceType::YouTube:
        return true;
    default:
        return false;
    }
}

// A function-local static, so the pool outlives every handler and is shared by all of them. Names
// handed out are never returned to it.
std::vector<std::string>& DriverNamePool()
{
    static std::vector<std::string> pool;
    return pool;
}

// 32 bits from the system's secure source; 0 stands for "no token".
uint32 DrawSecureToken()
{
    // Draws again on 0, so callers can use 0 to mean no token.
    uint32 token = 0;
    while (token == 0) {
        DrawSecureBytes(reinterpret_cast<uint8*>(&token), sizeof(token));
    }
    return token;
}

} // namespace

// The first step of joining: a version check and a single answer per safe connection.
void ServerPacketHandler::HandleJoinRequest(const uint8* data, size_t size, uint8 connectionId)
{
    if (mCurrentChannel != Channel::Safe) {
        DisconnectWrongChannel(connectionId);
        return;
    }
    if (!FitsLayout(data, size, kJoinRequestSize, connectionId)) {
        return;
    }
    const std::optional<JoinRequest> request = ParseJoinRequest(data, size);
    SafeConnection& connection = mSafeConnections[connectionId];
    // A request that fails to parse, or a second request on an answered connection, is ignored
    // without a reply.
    if (!request || connection.joinAnswered) {
        return; // a connection is answered once
    }
    if (request->version != kProtocolVersion) {
        DisconnectClient(connectionId, InvalidConnectionId, DisconnectReason::VersionMismatch);
        return;
    }
    // Marked answered only after the version passes; a mismatch disconnects instead.
    connection.joinAnswered = true;
    SendPacketTo(CreateTinyPacket(PacketType::JoinResponse, 0), connectionId, Channel::Safe);
}

void ServerPacketHandler::HandleAuthenticateRequest(const uint8* data, size_t size, uint8 connectionId)
{
    if (mCurrentChannel != Channel::Safe) {
        DisconnectWrongChannel(connectionId);
        return;
    }
    if (!FitsLayout(data, size, kAuthenticateRequestSize, connectionId)) {
        return;
    }
    const std::optional<AuthenticateRequest> request = ParseAuthenticateRequest(data, size);
    if (!request) {
        return;
    }
    SafeConnection& connection = mSafeConnections[connectionId];
    // Repeats are refused while a verification is pending or after a driver is bound; the warning
    // is logged once per connection.
    if (connection.authenticationPending || IsValidDriverIndex(mSafeConnectionMap[connectionId])) {
        if (!connection.repeatedAuthenticationReported) {
            LogLine("Auth", Vellmara::kLogWarning,
                    "Refused another authentication from connection id( " + std::to_string(connectionId) + " ).");
            connection.repeatedAuthenticationReported = true;
        }
        return;
    }
    // When admission fails, AdmitAuthentication has already disconnected the client.
    if (!AdmitAuthentication(connectionId, NeedsVerification(request->service))) {
        return;
    }
    LogLine("Auth", Vellmara::kLogInformation, "Authentication using a " + GetServiceName(request->service) + " userKey.");
    // Connector services answer later through OnAuthenticated, while the developer route decides
    // at once. Any other service value counts as a failed authentication.
    switch (static_cast<ServiceType>(request->service)) {
    case ServiceType::Twitch:
        VerifyWithService(std::make_unique<TwitchConnectorService>(GetTwitchClientId(), ""), *request, connectionId);
        break;
    case ServiceType::Patreon:
        VerifyWithService(std::make_unique<PatreonConnectorService>(GetPatreonServiceKey(), ""), *request, connectionId);
        break;
    case ServiceType::YouTube:
        VerifyWithService(std::make_unique<YouTubeConnectorService>(GetYouTubeClientId(), ""), *request, connectionId);
        break;
    case ServiceType::Developer:
        JoinAsDeveloper(connectionId, request->accessKey);
        break;
    default:
        RefuseAuthentication(connectionId);
        break;
    }
}

ServerPacketHandler::AuthenticationFailures& ServerPacketHandler::FailuresOf(const std::string& address)
{
    const auto now = std::chrono::steady_clock::now();
    // Expired entries are removed before the search, so a found entry is always inside its window.
    std::erase_if(mAuthenticationFailures, [&](const AuthenticationFailures& entry) { return now - entry.since >= kFailureWindow; });
    const auto found = std::find_if(mAuthenticationFailures.begin(), mAuthenticationFailures.end(),
                                    [&](const AuthenticationFailures& entry) { return entry.address == address; });
    if (found != mAuthenticationFailures.end()) {
        return *found;
    }
    // When the list is full, the front entry, the oldest created, makes room for the new address.
    if (mAuthenticationFailures.size() >= kMostRememberedAddresses) {
        mAuthenticationFailures.erase(mAuthenticationFailures.begin());
    }
    mAuthenticationFailures.push_back({address, now});
    return mAuthenticationFailures.back();
}

// Refuses an address whose failures reached the limit within its window, and for service keys also
// when too many verifications are under way. True lets the authentication go on.
bool ServerPacketHandler::AdmitAuthentication(uint8 connectionId, bool needsVerification)
{
    const std::string address = GetConnectionAddress(connectionId, Channel::Safe);
    AuthenticationFailures& failures = FailuresOf(address);
    std::string refusal;
    // The failure limit applies to every service; the verification limits apply only to services
    // that are verified outside.
    if (failures.count >= kMostFailedAuthenticationsPerMinute) {
        refusal = std::to_string(failures.count) + " failed authentications within a minute";
    }
    else if (needsVerification) {
        refusal = VerificationRefusal(address);
    }
    if (refusal.empty()) {
        return true;
    }
    // Once per address, or the refusals would flood the log they protect.
    if (!failures.refusalLogged) {
        LogLine("Auth", Vellmara::kLogWarning, "Warning: Refusing authentications from " + address + ": " + refusal + ".");
        failures.refusalLogged = true;
    }
    DisconnectClient(connectionId, InvalidConnectionId, DisconnectReason::InvalidInformation);
    return false;
}

// Counts the pending verifications that satisfy the predicate, whether or not their player has
// left.
size_t ServerPacketHandler::CountVerifications(const std::function<bool(const PendingVerification&)>& matches) const
{
    return static_cast<size_t>(std::count_if(mPendingVerifications.begin(), mPendingVerifications.end(), matches));
}

std::string ServerPacketHandler::VerificationRefusal(const std::string& address) const
{
    // Only verifications whose player is still connected count against the global limit. The
    // per-address count below includes orphans, so leaving mid-verification does not free the
    // address's share.
    const size_t connected = CountVerifications([](const PendingVerification& entry) { return !entry.playerLeft; });
    if (connected >= kMostVerificationsInFlight) {
        return std::to_string(connected) + " key verifications are under way";
    }
    const size_t ofAddress =
        CountVerifications([&address](const PendingVerification& entry) { return entry.address == address; });
    if (ofAddress >= kMostVerificationsPerAddress) {
        return std::to_string(ofAddress) + " key verifications of this address are under way";
    }
    return std::string();
}

// Runs when a player leaves during verification. The entry is kept and marked so its answer can
// still count a failure against the address. Past kMostOrphanedVerifications marked entries, it is
// erased instead.
void ServerPacketHandler::OrphanVerification(uint8 connectionId)
{
    const auto pending = std::find_if(mPendingVerifications.begin(), mPendingVerifications.end(),
                                      [connectionId](const PendingVerification& entry) {
                                          return entry.connectionId == connectionId && !entry.playerLeft;
                                      });
    if (pending == mPendingVerifications.end()) {
        return;
    }
    if (CountVerifications([](const PendingVerification& entry) { return entry.playerLeft; }) < kMostOrphanedVerifications) {
        pending->playerLeft = true;
        return;
    }
    mPendingVerifications.erase(pending); // its service cancels the transfer as it goes
}

void ServerPacketHandler::RefuseAuthentication(uint8 connectionId)
{
    // Every refusal raises the address's failure count, which AdmitAuthentication checks on the
    // next attempt.
    ++FailuresOf(GetConnectionAddress(connectionId, Channel::Safe)).count;
    LogLine("Auth", Vellmara::kLogError, "Failed to authenticate connection id( " + std::to_string(connectionId) + " ).");
    DisconnectClient(connectionId, InvalidConnectionId, DisconnectReason::InvalidInformation);
}

// The service's ownership moves into mPendingVerifications. The raw pointer is kept to start the
// call and to find the entry again in OnAuthenticated.
void ServerPacketHandler::VerifyWithService(std::unique_ptr<ConnectorServiceInterface> service,
                                            const AuthenticateRequest& request, uint8 connectionId)
{
    SafeConnection& connection = mSafeConnections[connectionId];
    // Set before the verification starts, so further requests from this connection are refused
    // while it runs.
    connection.authenticationPending = true;
    ConnectorServiceInterface* verifier = service.get();
    mPendingVerifications.push_back(
        {std::move(service), connectionId, request.service, GetConnectionAddress(connectionId, Channel::Safe)});
    // The services are owned here: when the handler goes first, so do they,
    // and their transfers are cancelled.
    verifier->GameServerVerifyUserAccessKey(
        request.accessKey, [this, verifier](const AuthenticationResult& result) { OnAuthenticated(verifier, result); });
}

// Matches the answer to its pending entry by service pointer. An answer whose entry was already
// erased, such as an orphan past the limit, is dropped.
void ServerPacketHandler::OnAuthenticated(ConnectorServiceInterface* service, const AuthenticationResult& result)
{
    const auto pending = std::find_if(mPendingVerifications.begin(), mPendingVerifications.end(),
                                      [service](const PendingVerification& entry) { return entry.service.get() == service; });
    if (pending == mPendingVerifications.end()) {
        return;
    }
    // Deleted when this returns; the service's own call ends with this one.
    PendingVerification verification = std::move(*pending);
    mPendingVerifications.erase(pending);

    // For a player who has left, only a failure matters, and it counts against the address.
    if (verification.playerLeft) {
        if (!result.success) {
            ++FailuresOf(verification.address).count; // leaving early hides no guess
        }
        return;
    }
    // Cleared before the result is judged, so success or refusal both leave the connection with
    // nothing pending.
    mSafeConnections[verification.connectionId].authenticationPending = false;
    if (!result.success) {
        RefuseAuthentication(verification.connectionId);
        return;
    }
    // A Twitch user whose id equals the configured privileged account is privileged; an empty
    // setting makes no one privileged.
    const std::string& privilegedAccount = GetServiceSettings().privilegedAccount;
    DriverInfo driverInfo;
    driverInfo.mDriverLicense = result.userId + "@" + GetServiceName(verification.serviceType);
    // A display name that cleans down to nothing is replaced by a pool name.
    driverInfo.mDriverName = CleanDisplayName(result.displayName);
    if (driverInfo.mDriverName.empty()) {
        driverInfo.mDriverName = PickDriverName("");
    }
    driverInfo.mPrivileged = verification.serviceType == static_cast<uint8>(ServiceType::Twitch) &&
                                     !privilegedAccount.empty() && result.userId == privilegedAccount
                                 ? 1
                                 : 0;
    EnterCompetition(verification.connectionId, driverInfo);
}

// The key text is expected to be the developer key followed directly by the desired name.
void ServerPacketHandler::JoinAsDeveloper(uint8 connectionId, const std::string& keyText)
{
    const std::string developerKey = LoadFileContents(kDeveloperKeyFile, true);
    // The desired name follows the key; a name that repeats the key would
    // carry it into packets and logs.
    if (!StartsWithSecret(keyText, developerKey) || keyText.find(developerKey, developerKey.size()) != std::string::npos) {
        RefuseAuthentication(connectionId);
        return;
    }
    // For example, with key K and key text "Kbob", the desired name is "bob" after cleaning.
    const std::string desiredName = CleanDisplayName(keyText.substr(developerKey.size()));
    DriverInfo driverInfo;
    driverInfo.mDriverLicense = kDeveloperLicensePrefix + desiredName;
    driverInfo.mDriverName = PickDriverName(desiredName);
    // Privileged only when the desired name itself was given; a pool name means no privilege.
    driverInfo.mPrivileged = driverInfo.mDriverName == desiredName ? 1 : 0;
    EnterCompetition(connectionId, driverInfo);
}

// Shared by both routes. Refused licenses are turned away first; then the session grants a driver
// slot or reports it is full.
void ServerPacketHandler::EnterCompetition(uint8 connectionId, const DriverInfo& driverInfo)
{
    if (std::find(mRefusedLicenses.begin(), mRefusedLicenses.end(), driverInfo.mDriverLicense) != mRefusedLicenses.end()) {
        DisconnectClient(connectionId, InvalidConnectionId, DisconnectReason::InvalidInformation);
        return;
    }
    const DriverIndex driverIndex = RaceSessionState::EnterCompetition(driverInfo);
    if (!IsValidDriverIndex(driverIndex)) {
        LogLine("Server", Vellmara::kLogAlways, "There are no open spots for " + driverInfo.mDriverName + " to join.");
        DisconnectClient(connectionId, InvalidConnectionId, DisconnectReason::ServerFull);
        return;
    }
    BindDriverConnection(connectionId, driverIndex);
    SendJoinSequence(connectionId, driverIndex);
}

// Returns the desired name when it is non-empty and no driver in the table has it, otherwise the
// next pool name. The pool is refilled once empty, so pool names can repeat.
std::string ServerPacketHandler::PickDriverName(const std::string& desiredName)
{
    const auto& drivers = GetDriverTable();
    const bool taken = std::any_of(drivers.begin(), drivers.end(),
                                   [&](const DriverState& driver) { return driver.GetDriverName() == desiredName; });
    if (!taken && !desiredName.empty()) {
        return desiredName;
    }
    std::vector<std::string>& pool = DriverNamePool();
    if (pool.empty()) {
        pool = {"S-Car Go", "Lollipop", "Diesel",    "Honker", "Swifty", "Spunk",     "T-Bone", "Rubber", "Hammer",
                "Reflex",   "Lightspeed", "Tank",    "Shakey", "Slingshot", "Apex", "Wings",  "Nitro",  "Turbo",
                "Chaser",   "Lightning", "Runner",   "Comet",  "Zoomer", "Bunny",     "Speedy"};
    }
    // Names leave from the back of the pool, so the last one listed goes first.
    std::string name = pool.back();
    pool.pop_back();
    return name;
}

// Binds a safe connection to a driver slot and issues the token its fast connection must present
// to register.
void ServerPacketHandler::BindDriverConnection(uint8 connectionId, DriverIndex driverIndex)
{
    mSafeConnectionMap[connectionId] = driverIndex;
    ClientRecord& record = mClientRecords[driverIndex];
    // The fast connection id stays unknown until registration.
    record.pingMonitor.SetConnectionIds(connectionId, InvalidConnectionId);
    // Starts the time-out from the current clock, so a newly bound driver is not judged by an
    // older response time.
    record.pingMonitor.SetLastResponseTime(record.pingMonitor.GetClock());
    // Redrawn until no record holds the same token, so each issued token names a single driver.
    uint32 token = DrawSecureToken();
    while (std::any_of(mClientRecords.begin(), mClientRecords.end(),
                       [token](const ClientRecord& other) { return other.registrationToken == token; })) {
        token = DrawSecureToken();
    }
    record.registrationToken = token;
    record.safeConnectionId = connectionId;
    LogLine("Server", Vellmara::kLogInformation,
            "Validating " + DriverToString(driverIndex) + " with SafeConnection: " + std::to_string(connectionId));
}

// The new driver learns its index, the network settings, the phase and every other entered driver
// over the safe channel. The broadcast then announces it.
void ServerPacketHandler::SendJoinSequence(uint8 connectionId, DriverIndex driverIndex)
{
    SendPacketTo(CreateTinyPacket(PacketType::AuthenticateResponse, driverIndex), connectionId, Channel::Safe);
    SendPacketTo(CreateTinyPacket(PacketType::NetworkSettings, GetNetworkSettingsValue()), connectionId, Channel::Safe);
    SendPacketTo(CreateSmallPacket(PacketType::PhaseChanged, RaceSessionState::GetPhaseTimer(),
                                   static_cast<uint8>(RaceSessionState::GetPhase())),
                 connectionId, Channel::Safe);
    for (const DriverState& driver : GetDriverTable()) {
        if (driver.IsEntered() && driver.GetDriverIndex() != driverIndex) {
            SendPacketTo(CreateDriverJoinedPacket(driver.GetDriverIndex()), connectionId, Channel::Safe);
        }
    }
    Broadcast(CreateDriverJoinedPacket(driverIndex));
}

// Gives a bound driver its registration token over the safe connection.
void ServerPacketHandler::HandleRegistrationStart(uint8 connectionId)
{
    const DriverIndex driverIndex = mSafeConnectionMap[connectionId];
    if (!IsValidDriverIndex(driverIndex)) {
        return; // nothing to register before the driver is bound
    }
    ClientRecord& record = mClientRecords[driverIndex];
    // A new token is drawn only when none is held and no fast connection is registered; otherwise
    // the held token is sent again.
    if (record.registrationToken == 0 && record.fastConnectionId == InvalidConnectionId) {
        record.registrationToken = DrawSecureToken(); // the last one was used by a fast connection since closed
    }
    SendPacketTo(CreateSmallPacket(PacketType::RegistrationStartResponse, record.registrationToken, driverIndex), connectionId,
                 Channel::Safe);
}

// Runs on the fast channel. The request's byte value names the driver index and its value carries
// the token.
void ServerPacketHandler::HandleRegistrationRequest(const SmallPacket& request, uint8 connectionId)
{
    if (mCurrentChannel != Channel::Fast) {
        DisconnectClient(connectionId, InvalidConnectionId, DisconnectReason::ConnectionMismatch);
        return;
    }
    const DriverIndex driverIndex = request.byteValue;
    // A repeat from the already registered connection is ignored before the checks below could
    // disconnect it.
    if (IsValidDriverIndex(driverIndex) && mClientRecords[driverIndex].fastConnectionId == connectionId) {
        return; // already registered from here
    }
    // An invalid index, or a fast connection already bound to some driver, is disconnected.
    if (!IsValidDriverIndex(driverIndex) || IsValidDriverIndex(mFastConnectionMap[connectionId])) {
        DisconnectClient(InvalidConnectionId, connectionId, DisconnectReason::InvalidInformation);
        return;
    }
    ClientRecord& record = mClientRecords[driverIndex];
    // Registration needs a bound safe connection, no fast connection yet, a live token, and
    // exactly that token.
    if (record.safeConnectionId == InvalidConnectionId || record.fastConnectionId != InvalidConnectionId ||
        record.registrationToken == 0 || request.value != record.registrationToken) {
        DisconnectClient(InvalidConnectionId, connectionId, DisconnectReason::InvalidInformation);
        return;
    }
    // The fast channel is the driver's own only when it comes from the
    // machine of the driver's safe connection: a token seen by anyone else
    // registers nothing, and stays for its owner.
    const std::string senderAddress = GetConnectionAddress(connectionId, Channel::Fast);
    // An empty sender address never matches, so it is refused like a foreign one.
    if (senderAddress.empty() || senderAddress != GetConnectionAddress(record.safeConnectionId, Channel::Safe)) {
        if (MayLogAbout(connectionId, "Server", Vellmara::kLogWarning)) {
            LogLine("Server", Vellmara::kLogWarning,
                    "Refused the fast channel registration of connection id( " + std::to_string(connectionId) + " ) for " +
                        DriverToString(driverIndex) + ": it does not come from the driver's address.");
        }
        DisconnectClient(InvalidConnectionId, connectionId, DisconnectReason::InvalidInformation);
        return;
    }
    // Cleared so the token cannot register a second connection. HandleRegistrationStart draws a
    // fresh one once the record has no fast connection again.
    record.registrationToken = 0; // single use
    record.fastConnectionId = connectionId;
    mFastConnectionMap[connectionId] = driverIndex;
    record.pingMonitor.SetConnectionIds(record.safeConnectionId, connectionId);
    record.pingMonitor.SetFastRegistered(true);
    RemoveUnregisteredConnection(connectionId);
    // Success is reported on the driver's safe connection, not on the new fast one.
    SendPacketTo(CreateTinyPacket(PacketType::RegistrationResponse, 0), record.safeConnectionId, Channel::Safe);
}

} // namespace Vellmara::Network
