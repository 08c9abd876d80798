/*
 * Owns the process's one network session: a packet handler, a safe and a fast socket connection,
 * and a proxy per connection that tags each call with its channel. HostServer builds the session
 * for a server and CloseConnection tears it down. In between, Update runs once per network step:
 * it advances timeouts, sends racecar states at a fixed interval, logs traffic about once a second
 * and, on a player's side, records latencies. SendPacket and SendPacketTo send small packets whole
 * and pass larger ones through LargePayload chunks on the safe channel.
 */
#include "source/network/network_manager.h"

#include "grellwick/core/gw_error.h"
#include "grellwick/network/gw_peer_log_limiter.h"
#include "source/core/log_line.h"
#include "source/game_state/race_session_state.h"
#include "source/game_state/racecar_state.h"
#include "source/network/client_packet_handler.h"
#include "source/network/large_payload_handler.h"
#include "source/network/latency_graphs.h"
#include "source/network/networked_racecar_controller.h"
#include "source/network/server_packet_handler.h"

namespace Vellmara::Network {

using Grellwick::Core::Error::TriggerError;
using Grellwick::Network::SocketConnection;

namespace {

// Milliseconds between traffic lines, counted up in network steps.
constexpr uint32 kStatusInterval = 1000;

struct NetworkState {
    std::unique_ptr<VellmaraPacketHandlerInterface> handler;
    std::unique_ptr<SafeOrFastConnectionProxyHandler> safeProxy;
    std::unique_ptr<SafeOrFastConnectionProxyHandler> fastProxy;
    std::unique_ptr<SocketConnection> safeConnection;
    std::unique_ptr<SocketConnection> fastConnection;
    bool hosting = false;
    // Milliseconds spent in steps while the connection was unusable; IsConnecting compares it with
    // kConnectingTimeLimit.
    uint32 connectingTime = 0;
    uint32 racecarUpdateTimer = 0;
    uint32 statusTimer = 0;
    // Byte totals as of the last traffic line, so unchanged totals write no new line.
    uint64 loggedBytesSent = 0;
    uint64 loggedBytesReceived = 0;
};

NetworkState& TheNetwork()
{
    static NetworkState state;
    return state;
}

SocketConnection* ConnectionOf(Channel channel)
{
    NetworkState& network = TheNetwork();
    // Any channel other than Fast answers with the safe connection, which may be null before
    // hosting or after closing.
    return channel == Channel::Fast ? network.fastConnection.get() : network.safeConnection.get();
}

// The fast channel cannot carry chunks; a caller that asked for it is told.
void SendInChunks(const uint8* packet, size_t size, uint8 connectionId, Channel channel)
{
    // Whatever channel was asked for, the chunks go over the safe channel.
    if (channel == Channel::Fast) {
        TriggerError(__FILE__, __LINE__, "LargePayload packets can only be sent over safe connection.");
    }
    SplitLargePacket(packet, size, [connectionId](const uint8* chunk, size_t chunkSize) {
        // The invalid id sends each chunk to every peer through SendPacket; any other id sends to
        // that connection alone.
        if (connectionId == InvalidConnectionId) {
            SendPacket(chunk, chunkSize, Channel::Safe);
        }
        else {
            SendPacketTo(chunk, chunkSize, connectionId, Channel::Safe);
        }
    });
}

void DisconnectOn(Channel channel, uint8 connectionId, DisconnectReason reason)
{
    SocketConnection* connection = ConnectionOf(channel);
    // Each channel is checked on its own, so a peer connected on only one channel is told and
    // dropped there alone.
    if (connectionId == InvalidConnectionId || connection == nullptr || !connection->IsClientConnected(connectionId)) {
        return;
    }
    // The peer is told the reason before its connection is closed.
    SendPacketTo(CreateTinyPacket(PacketType::Disconnect, static_cast<uint8>(reason)), connectionId, channel);
    connection->DisconnectClient(connectionId);
}

// A driver's disconnection is told in full; the dropping of any other
// connection (refused, timed out, evicted) is an outside peer's doing.
bool MayLogDisconnect(uint8 safeConnectionId, uint8 fastConnectionId)
{
    const VellmaraPacketHandlerInterface* handler = TheNetwork().handler.get();
    if (handler != nullptr && handler->IsDriverConnection(safeConnectionId, fastConnectionId)) {
        return true;
    }
    // The safe id gives the address when it is valid; otherwise the fast one does.
    const std::string address = safeConnectionId != InvalidConnectionId ? GetConnectionAddress(safeConnectionId, Channel::Safe)
                                                                         : GetConnectionAddress(fastConnectionId, Channel::Fast);
    return Grellwick::Network::AdmitPeerLine(address, "Server", Vellmara::kLogAlways);
}

// While a race is timed, the seated racecar's state goes to every player.
void SendRacecarUpdate()
{
    const uint32 raceTimer = GameState::RaceSessionState::GetRaceTimer();
    // Only racecar 0 is sent. A race timer of 0 means no race is being timed, so nothing goes out.
    const GameState::RacecarIndex racecarIndex{0};
    if (raceTimer == 0 || !GameState::GetRacecar(racecarIndex).HasDriver()) {
        return;
    }
    const Packet<kRacecarUpdateSize> update = CreateRacecarUpdatePacket(racecarIndex, raceTimer);
    TheNetwork().handler->BroadcastPacket(update.data(), update.size(), Channel::Fast);
}

// A player's game sends its own racecar to the server while a race is timed.
void SendLocalRacecarUpdate()
{
    const uint32 raceTimer = GameState::RaceSessionState::GetRaceTimer();
    const ClientPacketHandler* client = GetClientPacketHandler();
    // GetClientPacketHandler reports an error and gives null when the handler is not a player's,
    // and then nothing is sent.
    if (raceTimer == 0 || client == nullptr) {
        return;
    }
    GameState::RacecarIndex racecarIndex = GameState::kInvalidRacecarIndex;
    client->GetLocalRacecarIndex(racecarIndex);
    if (!GameState::IsValidRacecarIndex(racecarIndex)) {
        return;
    }
    SendPacket(CreateRacecarUpdatePacket(racecarIndex, raceTimer), Channel::Fast);
}

void RecordLatencies()
{
    // Update calls this only after checking that the handler exists.
    VellmaraPacketHandlerInterface& handler = *TheNetwork().handler;
    PushLatencySample(GetTcpLatencyHistory(), static_cast<float>(handler.GetSafeLatency()), kLatencyHistoryLength);
    PushLatencySample(GetUdpLatencyHistory(), static_cast<float>(handler.GetFastLatency()), kLatencyHistoryLength);
}

void LogTrafficWhenChanged()
{
    NetworkState& network = TheNetwork();
    // Counts up in steps. Once 1000 ms have passed, the totals are checked on each step until they
    // change.
    if (network.statusTimer < kStatusInterval) {
        network.statusTimer += kNetworkStepMilliseconds;
        return;
    }
    const uint64 sent = network.safeConnection->GetTotalBytesSent();
    const uint64 received = network.safeConnection->GetTotalBytesReceived();
    // With unchanged totals the timer is not lowered, so the next step checks again.
    if (sent == network.loggedBytesSent && received == network.loggedBytesReceived) {
        return;
    }
    network.loggedBytesSent = sent;
    network.loggedBytesReceived = received;
    Vellmara::LogLine("Network", Vellmara::kLogTrace,
                            "Status Update:\n\tOut: " + std::to_string(sent) + "\n\tIn: " + std::to_string(received));
    // Subtracting keeps the overshoot: for example, a timer at 1020 leaves 20 after the line.
    network.statusTimer -= kStatusInterval;
}

} // namespace

bool CreateServer(uint16 port) { return HostServer(port, std::make_unique<ServerPacketHandler>()); }

bool HostServer(uint16 port, std::unique_ptr<VellmaraPacketHandlerInterface> handler)
{
    NetworkState& network = TheNetwork();
    network.connectingTime = 0;
    network.hosting = true;
    // The handler must be in place before the proxies, which keep a plain pointer to it.
    network.handler = std::move(handler);
    network.safeProxy = std::make_unique<SafeOrFastConnectionProxyHandler>(network.handler.get(), Channel::Safe);
    network.safeConnection = std::make_unique<SocketConnection>(Grellwick::Network::ConnectionType::TcpServerPackets);
    if (!network.safeConnection->Connect("", port, network.safeProxy.get())) {
        return false;
    }
    // The totals at start are the baseline, so no traffic line is written until they change from
    // here.
    network.loggedBytesSent = network.safeConnection->GetTotalBytesSent();
    network.loggedBytesReceived = network.safeConnection->GetTotalBytesReceived();
    network.fastProxy = std::make_unique<SafeOrFastConnectionProxyHandler>(network.handler.get(), Channel::Fast);
    network.fastConnection = std::make_unique<SocketConnection>(Grellwick::Network::ConnectionType::UdpServer);
    if (!network.fastConnection->Connect("", port, network.fastProxy.get())) {
        // No server without its fast channel: closing the safe one makes the
        // start fail as it does when the TCP port cannot be opened.
        network.safeConnection->Disconnect();
        return false;
    }
    return true;
}

void CloseConnection(DisconnectReason reason)
{
    NetworkState& network = TheNetwork();
    // A player tells the server on both channels before closing; a server sends nothing.
    if (!IsHosting()) {
        const Packet<kTinyPacketSize> disconnect = CreateTinyPacket(PacketType::Disconnect, static_cast<uint8>(reason));
        SendPacket(disconnect, Channel::Safe);
        SendPacket(disconnect, Channel::Fast);
    }
    // The connections go first: closing them still calls into the handler.
    network.safeConnection.reset();
    network.fastConnection.reset();
    network.handler.reset();
    // The proxies only point at the handler, and with both connections gone nothing calls them, so
    // they may go after it.
    network.safeProxy.reset();
    network.fastProxy.reset();
    network.hosting = false;
    // connectingTime is left as it is; HostServer sets it to 0 again.
    network.racecarUpdateTimer = 0;
    network.statusTimer = 0;
}

void DisconnectClient(uint8 safeConnectionId, uint8 fastConnectionId, DisconnectReason reason)
{
    // Only a connected, hosting server disconnects its peers; in any other case nothing happens.
    if (!IsConnected() || !IsHosting()) {
        return;
    }
    // Only the log line is gated; the disconnection below always runs.
    if (MayLogDisconnect(safeConnectionId, fastConnectionId)) {
        Vellmara::LogLine("Server", Vellmara::kLogAlways,
                          "Disconnecting connection safe( " + std::to_string(safeConnectionId) + " ) fast( " +
                              std::to_string(fastConnectionId) + " ) because " +
                              GetDisconnectReasonName(static_cast<uint8>(reason)));
    }
    DisconnectOn(Channel::Safe, safeConnectionId, reason);
    DisconnectOn(Channel::Fast, fastConnectionId, reason);
}

void SendPacket(const uint8* packet, size_t size, Channel channel)
{
    if (!IsConnected()) {
        return;
    }
    // A packet too long to send whole is split and sent to every peer in chunks.
    if (size > kLargestFramedPacket) {
        SendInChunks(packet, size, InvalidConnectionId, channel);
        return;
    }
    LogPacket("Sending", packet, size, "");
    // Without a connection on that channel nothing is sent, and the caller is not told.
    if (SocketConnection* connection = ConnectionOf(channel)) {
        connection->SendPacket(packet, size);
    }
}

bool SendPacketTo(const uint8* packet, size_t size, uint8 connectionId, Channel channel)
{
    // The invalid id still sends, to every peer; only a warning is written.
    if (connectionId == InvalidConnectionId) {
        Vellmara::LogLine("Server", Vellmara::kLogWarning,
                                "SendPacketTo() is broadcasting: " + GetPacketTypeName(GetPacketType(packet, size)) +
                                    " to all clients, use " +
                                    (channel == Channel::Fast ? "SendFastPacket()" : "SendSafePacket()") + " instead?");
    }
    if (!IsConnected()) {
        return false;
    }
    if (size > kLargestFramedPacket) {
        SendInChunks(packet, size, connectionId, channel);
        // A chunked send answers true whether or not each chunk went out.
        return true;
    }
    LogPacket("Sending", packet, size, "to " + std::to_string(connectionId));
    SocketConnection* connection = ConnectionOf(channel);
    // False when the channel has no connection or the connection's own send fails.
    return connection != nullptr && connection->SendPacketTo(packet, size, connectionId);
}

std::string GetConnectionAddress(uint8 connectionId, Channel channel)
{
    const SocketConnection* connection = ConnectionOf(channel);
    // Empty text when the channel has no connection.
    return connection != nullptr ? connection->GetClientAddress(connectionId) : std::string();
}

void Update()
{
    NetworkState& network = TheNetwork();
    if (network.safeConnection == nullptr) {
        TriggerError(__FILE__, __LINE__, "Expected theConnection to be VALID in multiplayer modes!");
    }
    // A connection counts as usable once it is connected and has received at least one byte. Each
    // unusable step adds to connectingTime.
    const bool usable = IsConnected() && network.safeConnection->GetTotalBytesReceived() != 0;
    if (!usable) {
        network.connectingTime += kNetworkStepMilliseconds;
    }
    // A hosting server drops silent connections from its first step: the
    // first connections may never send a byte.
    if (!IsConnected() || (!usable && !IsHosting())) {
        return;
    }
    if (network.handler == nullptr) {
        return;
    }
    network.handler->UpdateTimeouts(kNetworkStepMilliseconds);
    network.racecarUpdateTimer += kNetworkStepMilliseconds;
    // The timer is set to 0 rather than lowered, so any time past the interval is dropped. A
    // server sends the seated racecar to everyone; a player sends its own racecar.
    if (network.racecarUpdateTimer >= kRacecarUpdateInterval) {
        network.racecarUpdateTimer = 0;
        if (IsHosting()) {
            SendRacecarUpdate();
        }
        else {
            SendLocalRacecarUpdate();
        }
    }
    LogTrafficWhenChanged();
    // Latencies are sampled only on a player's side, so a server's graphs stay as they were.
    if (!IsHosting()) {
        RecordLatencies();
    }
}

bool IsHosting()
{
    const NetworkState& network = TheNetwork();
    // Hosting needs the flag, a handler and the safe connection together, so it ends as soon as
    // CloseConnection resets them.
    return network.hosting && network.handler != nullptr && network.safeConnection != nullptr;
}

bool IsConnecting()
{
    const NetworkState& network = TheNetwork();
    // True while the safe connection exists and the time spent unusable is under the limit. That
    // time grows only in steps in which the connection is unusable.
    return network.safeConnection != nullptr && network.connectingTime < kConnectingTimeLimit;
}

bool IsConnected()
{
    const NetworkState& network = TheNetwork();
    // Only the safe connection decides; the fast one is not checked.
    return network.safeConnection != nullptr && network.safeConnection->IsConnected();
}

VellmaraPacketHandlerInterface* GetPacketHandler() { return TheNetwork().handler.get(); }

ClientPacketHandler* GetClientPacketHandler()
{
    // The handler must be a ClientPacketHandler. Any other kind, or none, is reported and gives
    // null.
    auto* client = dynamic_cast<ClientPacketHandler*>(TheNetwork().handler.get());
    if (client == nullptr) {
        TriggerError(__FILE__, __LINE__, "Expected the clientHandler to be non-null, connection must be a client.");
    }
    return client;
}

} // namespace Vellmara::Network
