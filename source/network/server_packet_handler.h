#pragma once
// The dedicated server's receiver. It gets every connection event and every
// packet of both channels, keeps one client record per driver slot (the
// player's two connection ids, ping monitor and registration token), takes
// joining players through authentication to a driver slot, answers the
// in-game packets of joined players, turns race events into packets for them
// and drops connections that fall silent.
//
// Everything a player sends is hostile: packets are size-checked before any
// field is read, a connection acts only for the driver bound to it, and a
// connection that has not authenticated can only join and authenticate.

#include "source/core/services/connector_service_interface.h"
#include "source/game_state/driver_state.h"
#include "source/game_state/game_state_events.h"
#include "source/network/large_payload_handler.h"
#include "source/network/network_handlers.h"
#include "source/network/ping_monitor.h"

#include <array>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace Vellmara::Network {

// A connection that neither registers its fast channel (or, on the safe
// channel, starts authenticating) within this time is dropped.
inline constexpr uint32 kUnregisteredTimeout = 5000;
inline constexpr uint32 kUnauthenticatedTimeout = 10000;
// Fast senders that have not registered take at most this many places of the
// fast channel's table; the one that waited longest makes room for a new
// one, so a flood of senders cannot keep a driver from registering.
inline constexpr size_t kMostUnregisteredFastConnections = 64;
static_assert(kMostUnregisteredFastConnections + GameState::kNumberOfDrivers < InvalidConnectionId,
              "registered and unregistered fast connections must fit the fast channel's table");
// A bound driver whose pings stay unanswered this long is dropped.
inline constexpr uint32 kPingTimeout = 5000;
// Outbound key verifications of connected players under way at once, across
// the server; those of one address, whether its players are still connected
// or have left; and the failed authentications one address may have per
// minute. Attempts beyond any of them are refused (so keys cannot be guessed
// as fast as connections open, nor one machine take every verification).
inline constexpr size_t kMostVerificationsInFlight = 4;
inline constexpr size_t kMostVerificationsPerAddress = 2;
inline constexpr uint32 kMostFailedAuthenticationsPerMinute = 20;
// The verification of a player who left waits for its answer (a failure still
// counts against the address) in places of its own, so it never keeps a
// connected player's from starting; with those places taken it is cancelled.
inline constexpr size_t kMostOrphanedVerifications = 4;
// So the makers' web service never has more key verifications open at once.
inline constexpr size_t kMostWebServiceRequests = kMostVerificationsInFlight + kMostOrphanedVerifications;
// Safe connections from one address that have not authenticated, at once;
// a further one is closed as it comes, before the server counts it. Without
// this one host could hold every place of the safe channel's table and keep
// players of other hosts out for as long as it reconnects; a player needs
// one, and the rest leaves room for a household behind one address and for
// reconnecting before the old connection is noticed gone (OpenSSH limits
// unauthenticated connections per source the same way). Authenticated
// players do not count. The fast channel has no such limit: anyone can
// send datagrams in another host's name, and would then block its player's
// registration.
inline constexpr size_t kMostUnauthenticatedConnectionsPerAddress = 8;
// Display names are cut to what a DriverJoined packet carries.
inline constexpr size_t kLongestDriverName = 19;

struct ClientRecord {
    explicit ClientRecord(GameState::DriverIndex index) : driverIndex(index) {}

    PingMonitor pingMonitor{true};
    uint32 lastUpdateTime = 0;     // stamp of the last racecar update applied
    uint32 registrationToken = 0;  // 0 when none is outstanding
    GameState::DriverIndex driverIndex;
    uint8 safeConnectionId = InvalidConnectionId;
    uint8 fastConnectionId = InvalidConnectionId;
};

// Names and printable characters only: control characters go, and the
// text is cut to kLongestDriverName bytes.
std::string CleanDisplayName(const std::string& name);

class ServerPacketHandler : public VellmaraPacketHandlerInterface {
public:
    ServerPacketHandler();
    ~ServerPacketHandler() override;

    void OnClientConnect(uint8 connectionId) override;
    void OnClientDisconnect(uint8 connectionId) override;
    bool OnHandlePacket(const uint8* packetData, size_t packetSize, uint8 connectionId) override;
    void UpdateTimeouts(uint32 elapsedMilliseconds) override;
    void OnHandleEvent(const Corvanix::Core::Event& event) override;
    // Only to the players bound to a driver (fast: those registered).
    void BroadcastPacket(const uint8* packet, size_t size, Channel channel) override;
    // Safe channel: false once the address has its most unauthenticated
    // connections.
    bool AdmitsClientFrom(const std::string& address) override;
    bool IsDriverConnection(uint8 safeConnectionId, uint8 fastConnectionId) const override;

    void RemoveUnregisteredConnection(uint8 connectionId);
    const ClientRecord& GetClientRecord(GameState::DriverIndex driverIndex) const { return mClientRecords.at(driverIndex); }

private:
    // What the server knows of one safe connection before and after it binds.
    struct SafeConnection {
        bool connected = false;
        bool joinAnswered = false;
        bool authenticationPending = false;
        bool shortPacketReported = false;
        bool repeatedAuthenticationReported = false;
        uint32 unauthenticatedTime = 0;
        std::string address;
    };
    struct UnregisteredConnection {
        uint8 connectionId;
        uint32 waitedMilliseconds;
    };
    struct PendingVerification {
        std::unique_ptr<Corvanix::Core::Services::ConnectorServiceInterface> service;
        uint8 connectionId;
        uint8 serviceType;
        std::string address; // a failure counts against it even when the player left
        // Set when the connection goes, so a late answer binds nothing, not
        // even a later holder of the connection id.
        bool playerLeft = false;
    };
    // The failed authentications of one address in the minute since its first.
    struct AuthenticationFailures {
        std::string address;
        std::chrono::steady_clock::time_point since;
        uint32 count = 0;
        bool refusalLogged = false;
    };

    // Dispatch by packet kind.
    bool HandleTinyPacket(const uint8* data, size_t size, uint8 connectionId);
    void HandleSmallPacket(const uint8* data, size_t size, uint8 connectionId);
    void HandleLargePayload(const uint8* data, size_t size, uint8 connectionId);
    void DisconnectFaultyChunkSender(uint8 connectionId);
    void HandleDisconnectRequest(uint8 connectionId);
    void HandleRacetrackRequest(uint8 value, uint8 connectionId);
    void HandleRacetrackLoaded(uint8 connectionId);
    void HandleDriverLeavesRacecar(uint8 value, uint8 connectionId);
    void HandleRacecarReset(uint8 value, uint8 connectionId);
    void HandleRacecarRequest(const uint8* data, size_t size, uint8 connectionId);
    void HandleRacecarUpdate(const uint8* data, size_t size, uint8 connectionId);
    void HandlePing(const uint8* data, size_t size, uint8 connectionId);

    // Joining and authentication.
    void HandleJoinRequest(const uint8* data, size_t size, uint8 connectionId);
    void HandleAuthenticateRequest(const uint8* data, size_t size, uint8 connectionId);
    void VerifyWithService(std::unique_ptr<Corvanix::Core::Services::ConnectorServiceInterface> service,
                           const AuthenticateRequest& request, uint8 connectionId);
    void OnAuthenticated(Corvanix::Core::Services::ConnectorServiceInterface* service,
                         const Corvanix::Core::Services::AuthenticationResult& result);
    void JoinAsDeveloper(uint8 connectionId, const std::string& keyText);
    void EnterCompetition(uint8 connectionId, const GameState::DriverInfo& driverInfo);
    std::string PickDriverName(const std::string& desiredName);
    void BindDriverConnection(uint8 connectionId, GameState::DriverIndex driverIndex);
    void SendJoinSequence(uint8 connectionId, GameState::DriverIndex driverIndex);
    void HandleRegistrationStart(uint8 connectionId);
    void HandleRegistrationRequest(const SmallPacket& request, uint8 connectionId);
    void RefuseAuthentication(uint8 connectionId);
    // False (and the connection refused) when the address has failed too
    // often of late, or when the attempt needs a verification and too many
    // are under way.
    bool AdmitAuthentication(uint8 connectionId, bool needsVerification);
    // Why no verification for the address may start now; empty when one may.
    std::string VerificationRefusal(const std::string& address) const;
    size_t CountVerifications(const std::function<bool(const PendingVerification&)>& matches) const;
    // The verification of a connection that went either waits for its answer
    // in a place for those whose player left, or is cancelled.
    void OrphanVerification(uint8 connectionId);
    AuthenticationFailures& FailuresOf(const std::string& address);

    // Race events.
    void OnPhaseChanged(GameState::RaceSessionPhase phase, int32 phaseTimer);
    void SetGridCountdownFromLatency();
    void OnDriverEnteredRacecar(uint8 driverIndex, GameState::RacecarIndex racecarIndex);

    void UpdateUnregisteredConnections(uint32 elapsedMilliseconds);
    void MakeRoomForUnregisteredConnection();
    void UpdateUnauthenticatedConnections(uint32 elapsedMilliseconds);
    void UnbindDriver(GameState::DriverIndex driverIndex);
    // The driver bound to the connection on the channel of the call in progress.
    GameState::DriverIndex BoundDriver(uint8 connectionId) const;
    uint8 FastIdOf(GameState::DriverIndex driverIndex) const;
    // False for a packet shorter than the layout, reported once per connection.
    bool FitsLayout(const uint8* data, size_t size, size_t layoutSize, uint8 connectionId);
    // Whether a line on the account of the connection on the current channel
    // may be written: always for a driver's, within the peer log limits for
    // anyone else's.
    bool MayLogAbout(uint8 connectionId, const std::string& logChannel, int level) const;
    LargePayloadHandler::LineGate LineGateOf(uint8 connectionId) const;
    void DisconnectWrongChannel(uint8 connectionId);
    template <size_t Size>
    void Broadcast(const Packet<Size>& packet)
    {
        BroadcastPacket(packet.data(), packet.size(), Channel::Safe);
    }

    std::array<LargePayloadHandler, 256> mSafePayloads;
    std::array<LargePayloadHandler, 256> mFastPayloads;
    std::array<uint8, 256> mSafeConnectionMap;
    std::array<uint8, 256> mFastConnectionMap;
    std::array<SafeConnection, 256> mSafeConnections;
    std::array<bool, 256> mFastShortPacketReported{};
    std::vector<PendingVerification> mPendingVerifications;
    std::vector<AuthenticationFailures> mAuthenticationFailures; // oldest first
    std::vector<ClientRecord> mClientRecords;
    std::vector<UnregisteredConnection> mUnregisteredConnections;
    std::vector<std::string> mRefusedLicenses; // nothing adds to it yet
    uint32 mConnectionCount = 0;
};

} // namespace Vellmara::Network
