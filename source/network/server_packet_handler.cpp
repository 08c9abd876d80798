/*
 * Runs the server side of a race session over two channels: a Safe channel and a Fast channel,
 * with mCurrentChannel telling which one the current callback concerns. A Safe connection gets its
 * own record at once, while a Fast connection waits in a bounded unregistered list until it is
 * bound. mSafeConnectionMap and mFastConnectionMap map connection ids to driver indices, and each
 * ClientRecord holds the reverse ids plus a ping monitor. Packets enter at OnHandlePacket, are
 * gated on whether the sender is bound, size-checked by FitsLayout and sent to per-type handlers.
 * Race-state events arrive through OnHandleEvent and are broadcast to bound clients, and
 * UpdateTimeouts must be called with elapsed time to expire silent or stalled connections.
 */
#include "source/network/server_packet_handler.h"

#include "grellwick/core/gw_error.h"
#include "grellwick/network/gw_peer_log_limiter.h"
#include "source/core/log_line.h"
#include "source/core/services/service_helpers.h"
#include "source/game_state/race_session_state.h"
#include "source/game_state/racecar_state.h"
#include "source/game_state/racetrack_state.h"
#include "source/game_state/timing_and_scoring_state.h"
#include "source/network/network_manager.h"
#include "source/network/networked_racecar_controller.h"

#include <algorithm>

namespace Vellmara::Network {

using Vellmara::LogLine;
using Corvanix::Core::Services::PrintableText;
using Grellwick::Core::Error::TriggerError;
using namespace Vellmara::GameState;

namespace {

// Added to the worst averaged Safe-channel latency to get the grid countdown; a worst latency of
// 120 gives a countdown of 370.
constexpr uint32 kGridLatencyMargin = 250;
// Grid countdown used when no driver is connected or any connected driver has no latency
// measurement yet.
constexpr uint32 kGridFallbackTimer = 249;
// How many recent ping samples are averaged per driver when sizing the grid countdown.
constexpr uint8 kGridLatencySamples = 16;

// Every line logged here is tagged with the "Server" channel.
void LogServer(int level, const std::string& text) { LogLine("Server", level, text); }

} // namespace

// The name is limited to kLongestDriverName through PrintableText before it is shown.
std::string CleanDisplayName(const std::string& name) { return PrintableText(name, kLongestDriverName); }

// Both maps start with every connection unbound, and one ClientRecord is made per driver index.
// The handler listens to every racecar and to the session and timing states so that their events
// reach OnHandleEvent.
ServerPacketHandler::ServerPacketHandler()
{
    mSafeConnectionMap.fill(kInvalidDriverIndex);
    mFastConnectionMap.fill(kInvalidDriverIndex);
    LogServer(Vellmara::kLogInformation, "Server resetting all client PingMonitors.");
    for (DriverIndex index = 0; index < kNumberOfDrivers; ++index) {
        // Records are appended in index order, so mClientRecords can be indexed directly by any
        // valid DriverIndex.
        mClientRecords.emplace_back(index);
    }
    for (RacecarState& racecar : GetRacecarTable()) {
        racecar.AddEventListener(this);
    }
    RaceSessionState::AddEventListener(this);
    TimingAndScoringState::AddEventListener(this);
}

// Unregisters from every source the constructor registered with, so that no event reaches a
// destroyed handler.
ServerPacketHandler::~ServerPacketHandler()
{
    for (RacecarState& racecar : GetRacecarTable()) {
        racecar.RemoveEventListener(this);
    }
    TimingAndScoringState::RemoveEventListener(this);
    RaceSessionState::RemoveEventListener(this);
    // Pending verifications go with their services, which cancel their transfers.
}

// Connections ---------------------------------------------------------------

void ServerPacketHandler::OnClientConnect(uint8 connectionId)
{
    // A new Fast connection is not tied to a driver yet. It joins the unregistered list with zero
    // waited time, evicting the longest waiter if the list is full. Its short-packet flag and
    // payload buffer are reset so nothing from an earlier user of this id carries over.
    if (mCurrentChannel == Channel::Fast) {
        MakeRoomForUnregisteredConnection();
        mUnregisteredConnections.push_back({connectionId, 0});
        mFastShortPacketReported[connectionId] = false;
        mFastPayloads[connectionId].Reset(LineGateOf(connectionId));
        return;
    }
    // The first Safe connection moves the session to Practice. A phase other than Waiting is
    // logged as an error, but the phase is set anyway.
    if (mConnectionCount == 0) {
        if (RaceSessionState::GetPhase() != RaceSessionPhase::Waiting) {
            LogServer(Vellmara::kLogError, "Expected the GameServer to be in the waiting state when there are no connections.");
        }
        RaceSessionState::SetPhase(RaceSessionPhase::Practice);
    }
    SafeConnection& connection = mSafeConnections[connectionId];
    // Assigning a fresh SafeConnection clears the previous occupant's timers and flags before the
    // id is marked connected. The address is stored here because AdmitsClientFrom counts
    // connections by address.
    connection = SafeConnection();
    connection.connected = true;
    connection.address = GetConnectionAddress(connectionId, Channel::Safe);
    mSafePayloads[connectionId].Reset(LineGateOf(connectionId));
    ++mConnectionCount;
    // Lines about connections not bound to a driver are rate-limited per address by MayLogAbout.
    if (MayLogAbout(connectionId, "Server", Vellmara::kLogInformation)) {
        LogServer(Vellmara::kLogInformation, "Number of connections: " + std::to_string(mConnectionCount));
    }
}

void ServerPacketHandler::OnClientDisconnect(uint8 connectionId)
{
    if (mCurrentChannel == Channel::Fast) {
        RemoveUnregisteredConnection(connectionId);
        mFastPayloads[connectionId].Reset(LineGateOf(connectionId));
        const DriverIndex driverIndex = mFastConnectionMap[connectionId];
        // The record is detached only if it still points at this id. A driver that has already
        // registered a newer Fast connection therefore keeps it.
        if (IsValidDriverIndex(driverIndex) && mClientRecords[driverIndex].fastConnectionId == connectionId) {
            // The driver keeps racing without its fast channel until it
            // registers again.
            ClientRecord& record = mClientRecords[driverIndex];
            record.fastConnectionId = InvalidConnectionId;
            record.pingMonitor.SetFastRegistered(false);
            record.pingMonitor.SetConnectionIds(record.safeConnectionId, InvalidConnectionId);
        }
        // The map entry is cleared even when the record was not pointing here, so a stale id
        // cannot resolve to a driver.
        mFastConnectionMap[connectionId] = kInvalidDriverIndex;
        return;
    }
    SafeConnection& connection = mSafeConnections[connectionId];
    connection.connected = false;
    connection.authenticationPending = false;
    OrphanVerification(connectionId);
    mSafePayloads[connectionId].Reset(LineGateOf(connectionId));
    // The driver is looked up before the connection is torn down further, because UnbindDriver
    // clears this map entry.
    const DriverIndex driverIndex = mSafeConnectionMap[connectionId];
    // A driver's leave is told in full; checked before the driver is unbound.
    const bool mayLog = MayLogAbout(connectionId, "Server", Vellmara::kLogInformation);
    if (IsValidDriverIndex(driverIndex)) {
        // The fast id must be read before UnbindDriver resets it to InvalidConnectionId.
        const uint8 fastId = mClientRecords[driverIndex].fastConnectionId;
        UnbindDriver(driverIndex);
        // Closing the fast connection re-enters OnClientDisconnect (fast),
        // which finds the record already unbound.
        DisconnectClient(InvalidConnectionId, fastId, DisconnectReason::Graceful);
        // After unbinding, the driver gives up any racecar, leaves the competition, and every
        // remaining client is told with DriverLeft.
        const RacecarIndex racecarIndex = GetDriver(driverIndex).GetRacecarIndex();
        if (IsValidRacecarIndex(racecarIndex)) {
            RaceSessionState::LeaveRacecar(driverIndex, racecarIndex);
        }
        RaceSessionState::LeaveCompetition(driverIndex);
        Broadcast(CreateTinyPacket(PacketType::DriverLeft, driverIndex));
    }
    // This guard keeps the count from wrapping below zero if disconnects outnumber connects.
    if (mConnectionCount > 0) {
        --mConnectionCount;
    }
    if (mayLog) {
        LogServer(Vellmara::kLogInformation, "Number of connections: " + std::to_string(mConnectionCount));
    }
    // Returning to Waiting when the last client leaves is the counterpart of the Practice switch
    // in OnClientConnect.
    if (mConnectionCount == 0) {
        RaceSessionState::SetPhase(RaceSessionPhase::Waiting);
    }
}

// Clears both map entries that point at this driver before forgetting the ids needed to find them.
// Zeroing lastUpdateTime lets the slot's next driver be accepted with any timestamp above zero.
// Zeroing registrationToken clears the slot's registration token.
void ServerPacketHandler::UnbindDriver(DriverIndex driverIndex)
{
    ClientRecord& record = mClientRecords[driverIndex];
    if (record.safeConnectionId != InvalidConnectionId) {
        mSafeConnectionMap[record.safeConnectionId] = kInvalidDriverIndex;
    }
    if (record.fastConnectionId != InvalidConnectionId) {
        mFastConnectionMap[record.fastConnectionId] = kInvalidDriverIndex;
    }
    record.pingMonitor.Reset();
    record.safeConnectionId = InvalidConnectionId;
    record.fastConnectionId = InvalidConnectionId;
    record.lastUpdateTime = 0;
    record.registrationToken = 0;
}

void ServerPacketHandler::RemoveUnregisteredConnection(uint8 connectionId)
{
    // Removes every match by moving the last entry into its place, so order is not kept. The index
    // is not advanced after a swap, so the moved entry is checked too. For example, removing 3
    // from [3,5,3] gives [3,5] and then [5].
    for (size_t index = 0; index < mUnregisteredConnections.size();) {
        if (mUnregisteredConnections[index].connectionId == connectionId) {
            mUnregisteredConnections[index] = mUnregisteredConnections.back();
            mUnregisteredConnections.pop_back();
        }
        else {
            ++index;
        }
    }
}

DriverIndex ServerPacketHandler::BoundDriver(uint8 connectionId) const
{
    // Reads the map for mCurrentChannel, so the result is only meaningful inside a callback for
    // that channel.
    return mCurrentChannel == Channel::Fast ? mFastConnectionMap[connectionId] : mSafeConnectionMap[connectionId];
}

uint8 ServerPacketHandler::FastIdOf(DriverIndex driverIndex) const
{
    // Returns InvalidConnectionId for an unbound driver, so callers can pass the result straight
    // to DisconnectClient.
    return IsValidDriverIndex(driverIndex) ? mClientRecords[driverIndex].fastConnectionId : InvalidConnectionId;
}

void ServerPacketHandler::BroadcastPacket(const uint8* packet, size_t size, Channel channel)
{
    // Only connections bound to a driver receive broadcasts; unregistered and unauthenticated
    // connections get nothing.
    for (const ClientRecord& record : mClientRecords) {
        const uint8 connectionId = channel == Channel::Fast ? record.fastConnectionId : record.safeConnectionId;
        if (connectionId != InvalidConnectionId) {
            SendPacketTo(packet, size, connectionId, channel);
        }
    }
}

bool ServerPacketHandler::AdmitsClientFrom(const std::string& address)
{
    // The Fast channel is always admitted; its growth is bounded instead by evicting entries from
    // the unregistered list.
    if (mCurrentChannel != Channel::Safe) {
        return true;
    }
    size_t unauthenticated = 0;
    for (size_t connectionId = 0; connectionId < mSafeConnections.size(); ++connectionId) {
        const SafeConnection& connection = mSafeConnections[connectionId];
        // Counts the connected Safe connections from this address that are not yet bound to a
        // driver. The address is admitted only while that count is below
        // kMostUnauthenticatedConnectionsPerAddress.
        if (connection.connected && connection.address == address && !IsValidDriverIndex(mSafeConnectionMap[connectionId])) {
            ++unauthenticated;
        }
    }
    return unauthenticated < kMostUnauthenticatedConnectionsPerAddress;
}

bool ServerPacketHandler::IsDriverConnection(uint8 safeConnectionId, uint8 fastConnectionId) const
{
    // True if either id is bound to a driver on its own channel.
    return IsValidDriverIndex(mSafeConnectionMap[safeConnectionId]) || IsValidDriverIndex(mFastConnectionMap[fastConnectionId]);
}

bool ServerPacketHandler::MayLogAbout(uint8 connectionId, const std::string& logChannel, int level) const
{
    // Lines about a bound driver are always allowed. Others go through the per-address limiter,
    // using the address on the current channel.
    return IsValidDriverIndex(BoundDriver(connectionId)) ||
           Grellwick::Network::AdmitPeerLine(GetConnectionAddress(connectionId, mCurrentChannel), logChannel, level);
}

LargePayloadHandler::LineGate ServerPacketHandler::LineGateOf(uint8 connectionId) const
{
    // The gate is evaluated later, whenever the payload handler wants to log, so it uses
    // mCurrentChannel at that moment. It captures this, so it must not outlive the handler.
    return [this, connectionId] { return MayLogAbout(connectionId, "ERROR", Vellmara::kLogError); };
}

// Packets -------------------------------------------------------------------

bool ServerPacketHandler::FitsLayout(const uint8* data, size_t size, size_t layoutSize, uint8 connectionId)
{
    // A packet at least as long as its layout passes. A shorter one is dropped by the caller
    // without further notice.
    if (size >= layoutSize) {
        return true;
    }
    // A player that sends one short packet likely sends many: one report each.
    bool& reported = mCurrentChannel == Channel::Fast ? mFastShortPacketReported[connectionId]
                                                      : mSafeConnections[connectionId].shortPacketReported;
    // The flag is set even when the limiter blocked the report, so a suppressed first report is
    // never retried for this connection.
    if (!reported && MayLogAbout(connectionId, "ERROR", Vellmara::kLogError)) {
        ReportPacketSize(data, size);
    }
    reported = true;
    return false;
}

void ServerPacketHandler::DisconnectWrongChannel(uint8 connectionId)
{
    DisconnectClient(InvalidConnectionId, connectionId, DisconnectReason::ConnectionMismatch);
}

// Returns false only for packets under two bytes and for unknown types. Every handled or
// deliberately ignored packet returns true.
bool ServerPacketHandler::OnHandlePacket(const uint8* data, size_t size, uint8 connectionId)
{
    // Sizes are checked per layout below and reported once per connection;
    // the trace hook's own size check would report every short packet again.
    if (size < 2) {
        return false;
    }
    const DriverIndex driverIndex = BoundDriver(connectionId);
    // The packet type is taken from the second byte; the first byte is not examined here.
    const PacketType kind = static_cast<PacketType>(data[1]);
    // Until a connection is bound to a driver it may only join, authenticate,
    // register its fast channel and leave.
    const bool bound = IsValidDriverIndex(driverIndex);
    switch (kind) {
    case PacketType::TinyPacket:
        return HandleTinyPacket(data, size, connectionId);
    case PacketType::SmallPacket:
        HandleSmallPacket(data, size, connectionId);
        return true;
    case PacketType::LargePayload:
        HandleLargePayload(data, size, connectionId);
        return true;
    case PacketType::JoinRequest:
        HandleJoinRequest(data, size, connectionId);
        return true;
    case PacketType::AuthenticateRequest:
        HandleAuthenticateRequest(data, size, connectionId);
        return true;
    case PacketType::RacecarRequest:
        // Racecar requests, racecar updates and pings from a connection not bound to a driver are
        // dropped but still count as handled.
        if (bound) {
            HandleRacecarRequest(data, size, connectionId);
        }
        return true;
    case PacketType::RacecarUpdate:
        if (bound) {
            HandleRacecarUpdate(data, size, connectionId);
        }
        return true;
    case PacketType::PingRequest:
    case PacketType::PingResponse:
        if (bound) {
            HandlePing(data, size, connectionId);
        }
        return true;
    default:
        return false;
    }
}

bool ServerPacketHandler::HandleTinyPacket(const uint8* data, size_t size, uint8 connectionId)
{
    // A short tiny packet is still reported as handled, so the caller does not treat it as
    // unknown.
    if (!FitsLayout(data, size, kTinyPacketSize, connectionId)) {
        return true;
    }
    const std::optional<TinyPacket> packet = ParseTinyPacket(data, size);
    // Most carried types are valid only on the Safe channel. Arriving on Fast, they disconnect
    // only that Fast connection. Disconnect and RacecarReset are accepted on either channel.
    const bool safe = mCurrentChannel == Channel::Safe;
    const bool bound = IsValidDriverIndex(BoundDriver(connectionId));
    switch (static_cast<PacketType>(packet->carriedType)) {
    case PacketType::Disconnect:
        HandleDisconnectRequest(connectionId);
        break;
    case PacketType::RegistrationStartRequest:
        safe ? HandleRegistrationStart(connectionId) : DisconnectWrongChannel(connectionId);
        break;
    case PacketType::RacetrackRequest:
        safe ? HandleRacetrackRequest(packet->value, connectionId) : DisconnectWrongChannel(connectionId);
        break;
    case PacketType::RacetrackLoaded:
        if (!safe) {
            DisconnectWrongChannel(connectionId);
        }
        else if (bound) {
            HandleRacetrackLoaded(connectionId);
        }
        break;
    case PacketType::DriverLeavesRacecar:
        safe ? HandleDriverLeavesRacecar(packet->value, connectionId) : DisconnectWrongChannel(connectionId);
        break;
    case PacketType::RacecarReset:
        HandleRacecarReset(packet->value, connectionId);
        break;
    default:
        break;
    }
    return true;
}

void ServerPacketHandler::HandleSmallPacket(const uint8* data, size_t size, uint8 connectionId)
{
    if (!FitsLayout(data, size, kSmallPacketSize, connectionId)) {
        return;
    }
    const std::optional<SmallPacket> packet = ParseSmallPacket(data, size);
    // RegistrationRequest is the only carried type acted on; any other carried type is ignored.
    if (packet && packet->carriedType == static_cast<uint8>(PacketType::RegistrationRequest)) {
        HandleRegistrationRequest(*packet, connectionId);
    }
}

void ServerPacketHandler::HandleLargePayload(const uint8* data, size_t size, uint8 connectionId)
{
    // Chunks build up in a separate buffer for each connection and channel. Faults are checked
    // before the result, so a faulty sender is cut off even on a chunk that completes a payload.
    LargePayloadHandler& payload = mCurrentChannel == Channel::Fast ? mFastPayloads[connectionId] : mSafePayloads[connectionId];
    const LargePayloadHandler::Result result = payload.Add(data, size, LineGateOf(connectionId));
    if (payload.HasTooManyFaults()) {
        DisconnectFaultyChunkSender(connectionId);
        return;
    }
    if (result != LargePayloadHandler::Result::Complete) {
        return;
    }
    // Handled from a copy: the handling may disconnect this connection,
    // which clears the buffer.
    const std::vector<uint8> packet(payload.GetData(), payload.GetData() + payload.GetSize());
    payload.Clear();
    // A completed payload that is itself a LargePayload is discarded, so payloads cannot nest and
    // recurse.
    if (packet.size() >= 2 && packet[1] != static_cast<uint8>(PacketType::LargePayload)) {
        OnHandlePacket(packet.data(), packet.size(), connectionId);
    }
}

void ServerPacketHandler::DisconnectFaultyChunkSender(uint8 connectionId)
{
    if (mCurrentChannel == Channel::Fast) {
        // Anyone who knows a registered fast channel's address can forge its
        // datagrams, so it stays; its faults are no longer reported.
        if (!IsValidDriverIndex(mFastConnectionMap[connectionId])) {
            DisconnectClient(InvalidConnectionId, connectionId, DisconnectReason::InvalidInformation);
        }
        return;
    }
    // A Safe sender loses its driver's Fast connection too, if one is registered.
    if (MayLogAbout(connectionId, "Server", Vellmara::kLogWarning)) {
        LogServer(Vellmara::kLogWarning, "Warning: Disconnecting connection id( " + std::to_string(connectionId) +
                                             " ): it keeps sending LargePayload chunks it may not send.");
    }
    DisconnectClient(connectionId, FastIdOf(mSafeConnectionMap[connectionId]), DisconnectReason::InvalidInformation);
}

void ServerPacketHandler::HandleDisconnectRequest(uint8 connectionId)
{
    // A Safe request closes the driver's Fast connection as well; an unbound sender passes
    // InvalidConnectionId for the Fast side.
    if (mCurrentChannel == Channel::Safe) {
        const DriverIndex driverIndex = mSafeConnectionMap[connectionId];
        DisconnectClient(connectionId, FastIdOf(driverIndex), DisconnectReason::Graceful);
        return;
    }
    const DriverIndex driverIndex = mFastConnectionMap[connectionId];
    // A bound Fast connection asking to leave ends the driver's whole session on both channels. An
    // unbound one closes only itself.
    if (IsValidDriverIndex(driverIndex)) {
        const ClientRecord& record = mClientRecords[driverIndex];
        DisconnectClient(record.safeConnectionId, record.fastConnectionId, DisconnectReason::Graceful);
        return;
    }
    DisconnectClient(InvalidConnectionId, connectionId, DisconnectReason::Graceful);
}

void ServerPacketHandler::HandleRacetrackRequest(uint8 value, uint8 connectionId)
{
    const DriverIndex driverIndex = mSafeConnectionMap[connectionId];
    // The value must be the sender's own driver index. An unbound sender or a mismatch is
    // disconnected on both channels.
    if (!IsValidDriverIndex(driverIndex) || value != driverIndex) {
        DisconnectClient(connectionId, FastIdOf(driverIndex), DisconnectReason::InvalidInformation);
        return;
    }
    SendPacketTo(CreateRacetrackResponsePacket(static_cast<uint8>(RaceSessionState::GetPhase()), 0,
                                               RacetrackState::GetLoadedRacetrackFilepath(),
                                               static_cast<int32>(RaceSessionState::GetPhaseTimer())),
                 connectionId, Channel::Safe);
}

void ServerPacketHandler::HandleRacetrackLoaded(uint8 connectionId)
{
    // Replays the seat of every occupied racecar to the requesting client only, so a client that
    // has just loaded the track learns of existing cars.
    for (const RacecarState& racecar : GetRacecarTable()) {
        if (racecar.HasDriver()) {
            SendPacketTo(CreateDriverEntersRacecarPacket(racecar.GetDriverIndex(), racecar.GetRacecarIndex().GetValue(),
                                                         racecar.GetVehicleToWorld(), racecar.GetRacecarModelId()),
                         connectionId, Channel::Safe);
        }
    }
}

void ServerPacketHandler::HandleDriverLeavesRacecar(uint8 value, uint8 connectionId)
{
    const DriverIndex driverIndex = mSafeConnectionMap[connectionId];
    if (!IsValidDriverIndex(driverIndex) || value != driverIndex) {
        DisconnectClient(connectionId, FastIdOf(driverIndex), DisconnectReason::InvalidInformation);
        return;
    }
    const RacecarIndex racecarIndex = GetDriver(driverIndex).GetRacecarIndex();
    // A driver who is not in a racecar is ignored rather than disconnected.
    if (!IsValidRacecarIndex(racecarIndex)) {
        return;
    }
    RaceSessionState::LeaveRacecar(driverIndex, racecarIndex);
    Broadcast(CreateTinyPacket(PacketType::DriverLeavesRacecar, driverIndex));
}

void ServerPacketHandler::HandleRacecarReset(uint8 value, uint8 connectionId)
{
    // Works on either channel. Only the car the sender currently drives can be reset, and only
    // when the value names it; a mismatch is ignored silently.
    const DriverIndex driverIndex = BoundDriver(connectionId);
    if (!IsValidDriverIndex(driverIndex)) {
        return;
    }
    const RacecarIndex racecarIndex = GetDriver(driverIndex).GetRacecarIndex();
    if (!IsValidRacecarIndex(racecarIndex) || racecarIndex.GetValue() != value) {
        return;
    }
    GetRacecar(racecarIndex).ResetToGrid();
    Broadcast(CreateTinyPacket(PacketType::RacecarReset, racecarIndex.GetValue()));
}

void ServerPacketHandler::HandleRacecarRequest(const uint8* data, size_t size, uint8 connectionId)
{
    // Racecar requests are accepted only on the Safe channel.
    if (!FitsLayout(data, size, kRacecarRequestSize, connectionId) || mCurrentChannel != Channel::Safe) {
        return;
    }
    const std::optional<RacecarRequest> request = ParseRacecarRequest(data, size);
    if (!request) {
        return;
    }
    const DriverIndex driverIndex = mSafeConnectionMap[connectionId];
    const std::vector<uint8> models = GetRacecarMeshIds();
    // The request must name the sender's own driver, the driver must not be seated yet, and the
    // model must be one of the mesh ids.
    if (request->driverIndex != driverIndex || GetDriver(driverIndex).IsInRacecar() ||
        std::find(models.begin(), models.end(), request->physicsModelVariant) == models.end()) {
        return;
    }
    const RacecarIndex racecarIndex = RaceSessionState::ReserveRacecar(driverIndex);
    // The reservation can fail, so the driver must actually be seated in the returned car before
    // the seat is set up. The broadcast reaches the requester too.
    if (!IsValidRacecarIndex(racecarIndex) || GetDriver(driverIndex).GetRacecarIndex() != racecarIndex) {
        return;
    }
    RacecarState& racecar = GetRacecar(racecarIndex);
    racecar.SetPhysicsModel(request->physicsModelVariant);
    Broadcast(CreateDriverEntersRacecarPacket(driverIndex, racecarIndex.GetValue(), racecar.GetVehicleToWorld(),
                                              racecar.GetRacecarModelId()));
}

void ServerPacketHandler::HandleRacecarUpdate(const uint8* data, size_t size, uint8 connectionId)
{
    if (!FitsLayout(data, size, kRacecarUpdateSize, connectionId)) {
        return;
    }
    const std::optional<RacecarUpdate> parsed = ParseRacecarUpdate(data, size);
    const std::optional<RacecarUpdate> update = parsed ? PlausibleRacecarUpdate(*parsed) : std::nullopt;
    // Updates that fail parsing or plausibility, or that name no valid racecar, are dropped.
    if (!update || !IsValidRacecarIndex(RacecarIndex{update->racecarIndex})) {
        return;
    }
    const DriverIndex driverIndex = GetRacecar(RacecarIndex{update->racecarIndex}).GetDriverIndex();
    // The car's driver must be the driver bound to this connection on the current channel, so a
    // client can only move its own car.
    if (!IsValidDriverIndex(driverIndex) || BoundDriver(connectionId) != driverIndex) {
        return;
    }
    ClientRecord& record = mClientRecords[driverIndex];
    // Both channels share one lastUpdateTime, so only a strictly newer timestamp is applied. If
    // the last one was 1000, another 1000 is dropped and 1016 is applied, becoming the new bar.
    if (update->timeStamp <= record.lastUpdateTime) {
        return;
    }
    record.lastUpdateTime = update->timeStamp;
    NetworkedRacecarController::ApplyRacecarUpdate(*update, update->timeStamp);
}

void ServerPacketHandler::HandlePing(const uint8* data, size_t size, uint8 connectionId)
{
    if (!FitsLayout(data, size, kPingPacketSize, connectionId)) {
        return;
    }
    const DriverIndex driverIndex = BoundDriver(connectionId);
    // OnHandlePacket only forwards pings from bound connections, so driverIndex is valid here.
    PingMonitor& monitor = mClientRecords[driverIndex].pingMonitor;
    const bool hadAllSamples = monitor.HasSamples(PingMonitor::kRingSize);
    monitor.HandlePacket(data, size, connectionId, mCurrentChannel);
    // PingSyncReady is sent once, over Safe, at the moment the sample ring first becomes full,
    // because the check compares the state before and after this packet.
    if (mCurrentChannel == Channel::Safe && !hadAllSamples && monitor.HasSamples(PingMonitor::kRingSize)) {
        LogServer(Vellmara::kLogDebug, "GameServer is sending a PingReady to " + DriverToString(driverIndex));
        SendPacketTo(CreateTinyPacket(PacketType::PingSyncReady, 0), connectionId, Channel::Safe);
    }
}

// Time-outs -----------------------------------------------------------------

void ServerPacketHandler::UpdateTimeouts(uint32 elapsedMilliseconds)
{
    // Consistency check: every Safe connection mapped to a driver must be matched by that driver's
    // record.
    for (size_t connectionId = 0; connectionId < mSafeConnectionMap.size(); ++connectionId) {
        const DriverIndex driverIndex = mSafeConnectionMap[connectionId];
        if (IsValidDriverIndex(driverIndex) && mClientRecords[driverIndex].safeConnectionId == InvalidConnectionId) {
            TriggerError(__FILE__, __LINE__, "Error: Expected all connected drivers/racecars to have a valid connection...");
        }
    }
    for (ClientRecord& record : mClientRecords) {
        if (record.safeConnectionId == InvalidConnectionId) {
            continue;
        }
        // Each bound driver's ping clock advances by the elapsed time. A driver silent for
        // kPingTimeout or longer is dropped on both channels.
        record.pingMonitor.Update(elapsedMilliseconds);
        if (record.pingMonitor.GetClock() - record.pingMonitor.GetLastResponseTime() >= kPingTimeout) {
            DisconnectClient(record.safeConnectionId, record.fastConnectionId, DisconnectReason::PingTimeout);
        }
    }
    UpdateUnregisteredConnections(elapsedMilliseconds);
    UpdateUnauthenticatedConnections(elapsedMilliseconds);
}

void ServerPacketHandler::UpdateUnregisteredConnections(uint32 elapsedMilliseconds)
{
    // Expired ids are collected first because disconnecting can remove entries from the vector
    // being walked. An entry expires only once its wait is strictly greater than
    // kUnregisteredTimeout.
    std::vector<uint8> expired;
    for (UnregisteredConnection& connection : mUnregisteredConnections) {
        connection.waitedMilliseconds += elapsedMilliseconds;
        if (connection.waitedMilliseconds > kUnregisteredTimeout) {
            expired.push_back(connection.connectionId);
        }
    }
    for (const uint8 connectionId : expired) {
        DisconnectClient(InvalidConnectionId, connectionId, DisconnectReason::UnregisteredTimeout);
    }
}

void ServerPacketHandler::MakeRoomForUnregisteredConnection()
{
    // The list may hold at most kMostUnregisteredFastConnections entries. When full, the entry
    // that has waited longest is evicted, the first one found if several tie.
    if (mUnregisteredConnections.size() < kMostUnregisteredFastConnections) {
        return;
    }
    const auto longest = std::max_element(mUnregisteredConnections.begin(), mUnregisteredConnections.end(),
                                          [](const UnregisteredConnection& first, const UnregisteredConnection& second) {
                                              return first.waitedMilliseconds < second.waitedMilliseconds;
                                          });
    // The fast channel's disconnect notification removes the entry; the list
    // stays bounded even when no connection is there to notify.
    const uint8 connectionId = longest->connectionId;
    DisconnectClient(InvalidConnectionId, connectionId, DisconnectReason::ServerFull);
    RemoveUnregisteredConnection(connectionId);
}

void ServerPacketHandler::UpdateUnauthenticatedConnections(uint32 elapsedMilliseconds)
{
    for (size_t connectionId = 0; connectionId < mSafeConnections.size(); ++connectionId) {
        SafeConnection& connection = mSafeConnections[connectionId];
        // Time is counted only for connected, unbound Safe connections that are not waiting on
        // authentication. A pending authentication pauses the count but does not reset it.
        if (!connection.connected || connection.authenticationPending || IsValidDriverIndex(mSafeConnectionMap[connectionId])) {
            continue;
        }
        connection.unauthenticatedTime += elapsedMilliseconds;
        if (connection.unauthenticatedTime > kUnauthenticatedTimeout) {
            // Only the Safe id is closed, since an unbound connection has no Fast id recorded.
            DisconnectClient(static_cast<uint8>(connectionId), InvalidConnectionId, DisconnectReason::Timeout);
        }
    }
}

// Race events ---------------------------------------------------------------

void ServerPacketHandler::OnHandleEvent(const Corvanix::Core::Event& event)
{
    // Turns race-state events into broadcasts to every bound client; events of other types are
    // ignored.
    switch (event.GetEventType()) {
    case Events::kRaceSessionPhaseChanged: {
        const auto& change = event.As<Events::RaceSessionPhaseChangeEvent>();
        OnPhaseChanged(change.mPhase, change.mPhaseTimer);
        break;
    }
    case Events::kStartingGridDrawn:
        // The start grid packet carries only the grid index of racecar 0.
        Broadcast(CreateStartGridPacket(RaceSessionState::GetGridIndex(RacecarIndex{0})));
        break;
    case Events::kDriverEnteredRacecar: {
        const auto& seat = event.As<Events::RacecarSeatEvent>();
        OnDriverEnteredRacecar(seat.mDriverIndex, seat.mRacecarIndex);
        break;
    }
    case Events::kTimingReset:
        LogServer(Vellmara::kLogInformation, "Timing and Scoring Reset Competition!");
        Broadcast(CreateTinyPacket(PacketType::TimingReset, 0));
        break;
    case Events::kLapCompleted: {
        const auto& timing = event.As<Events::TimingEvent>();
        Broadcast(CreateTimingResultPacket(timing.mDriverLicense, timing.mDriverName, static_cast<int32>(timing.mLapTime),
                                           timing.mLapNumber));
        break;
    }
    default:
        break;
    }
}

void ServerPacketHandler::OnPhaseChanged(RaceSessionPhase phase, int32 phaseTimer)
{
    // A Grid change with a nonzero timer is broadcast. One with a zero timer is not broadcast; it
    // instead computes a countdown and calls ChangePhase with it. The computed timer is never
    // zero: either 249 or at least 250.
    if (phase == RaceSessionPhase::Grid && phaseTimer != 0) {
        Broadcast(CreateSmallPacket(PacketType::PhaseChanged, static_cast<uint32>(phaseTimer), static_cast<uint8>(phase)));
    }
    else if (phase == RaceSessionPhase::Grid) {
        SetGridCountdownFromLatency();
    }
    else if (phase == RaceSessionPhase::Racing) {
        // When racing starts, every record's lastUpdateTime is set to the race timer, so racecar
        // updates stamped before the start are dropped.
        const uint32 raceTimer = RaceSessionState::GetRaceTimer();
        Broadcast(CreateSmallPacket(PacketType::RaceSessionTimer, raceTimer, 0));
        for (ClientRecord& record : mClientRecords) {
            record.lastUpdateTime = raceTimer;
        }
    }
}

// The countdown gives the slowest player time to hear of it.
void ServerPacketHandler::SetGridCountdownFromLatency()
{
    uint32 worstLatency = 0;
    bool anyConnected = false;
    // One connected driver without a measurement is enough to fall back to kGridFallbackTimer.
    bool allMeasured = true;
    for (const ClientRecord& record : mClientRecords) {
        if (record.safeConnectionId == InvalidConnectionId) {
            continue;
        }
        anyConnected = true;
        const uint32 latency = record.pingMonitor.GetAverageLatency(kGridLatencySamples, Channel::Safe);
        allMeasured = allMeasured && latency != PingMonitor::kNone;
        // Takes the worst average, not the mean: latencies of 80 and 140 give a countdown of 140 +
        // 250 = 390.
        worstLatency = std::max(worstLatency, latency);
    }
    if (!anyConnected || !allMeasured) {
        TriggerError(__FILE__, __LINE__, "This was unexpected. worstLatency is Invalid...");
        RaceSessionState::ChangePhase(RaceSessionPhase::Grid, kGridFallbackTimer);
        return;
    }
    RaceSessionState::ChangePhase(RaceSessionPhase::Grid, static_cast<int32>(worstLatency + kGridLatencyMargin));
}

void ServerPacketHandler::OnDriverEnteredRacecar(uint8 driverIndex, RacecarIndex racecarIndex)
{
    // The racecar is checked before the driver; either failure raises an error and leaves the seat
    // unchanged.
    if (!IsValidRacecarIndex(racecarIndex)) {
        TriggerError(__FILE__, __LINE__, "Expected a valid racecar for seat changing!");
        return;
    }
    if (!IsValidDriverIndex(driverIndex)) {
        TriggerError(__FILE__, __LINE__, "Expected a valid driver for seat changing!");
        return;
    }
    RacecarState& racecar = GetRacecar(racecarIndex);
    // Each seat change installs a fresh NetworkedRacecarController, replacing the car's previous
    // controller.
    racecar.SetController(std::make_unique<NetworkedRacecarController>(racecarIndex));
    LogServer(Vellmara::kLogInformation, "Racecar seat change for: " + RacecarToString(racecar) +
                                                   " is now driven by: " + DriverToString(driverIndex));
}

} // namespace Vellmara::Network
