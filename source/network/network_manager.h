#pragma once
// The game's one owner of its network: the game packet handler, the safe
// (TCP, framed) and fast (UDP) server connections and their two proxies. It
// sends to every player or to one connection on either channel (packets of
// 256 bytes or more go in chunks over the safe channel), disconnects single
// players with a reason, and runs the 10 ms network step. Free functions over
// process-wide state, main thread only.

#include "source/network/network_handlers.h"

#include <memory>
#include <string>

namespace Vellmara::Network {

class ClientPacketHandler;

// The length of one network step.
inline constexpr uint32 kNetworkStepMilliseconds = 10;
// IsConnecting gives up after this long without a usable safe connection.
inline constexpr uint32 kConnectingTimeLimit = 5000;

// Hosts a server on every local address, the safe connection on TCP port and
// the fast one on UDP port, with the given game handler. False when either
// socket cannot be opened (the safe one is then closed too, so no server is
// left half up); what was made stays for CloseConnection.
bool HostServer(uint16 port, std::unique_ptr<VellmaraPacketHandlerInterface> handler);
// Hosts the dedicated server with a ServerPacketHandler.
bool CreateServer(uint16 port);
// Deletes both connections and the handler.
void CloseConnection(DisconnectReason reason);

// Sends Disconnect with the reason to each id that is connected on its
// channel, then closes it. Either id may be InvalidConnectionId.
void DisconnectClient(uint8 safeConnectionId, uint8 fastConnectionId, DisconnectReason reason);

// To every connected player. Sending while not connected drops the packet.
void SendPacket(const uint8* packet, size_t size, Channel channel);
// To one connection (InvalidConnectionId: to all, with a warning).
bool SendPacketTo(const uint8* packet, size_t size, uint8 connectionId, Channel channel);

// The IPv4 address (dotted text) a connection's packets come from; empty
// when the connection does not exist.
std::string GetConnectionAddress(uint8 connectionId, Channel channel);

template <size_t Size>
void SendPacket(const Packet<Size>& packet, Channel channel)
{
    SendPacket(packet.data(), packet.size(), channel);
}
template <size_t Size>
bool SendPacketTo(const Packet<Size>& packet, uint8 connectionId, Channel channel)
{
    return SendPacketTo(packet.data(), packet.size(), connectionId, channel);
}

// Racecar updates go to the players at this interval.
inline constexpr uint32 kRacecarUpdateInterval = 200;

// One network step: the handler's time-outs, racecar updates, traffic lines
// and, in a player's process, the latency histories.
void Update();

bool IsHosting();
bool IsConnecting();
bool IsConnected();
// The game handler, or none.
VellmaraPacketHandlerInterface* GetPacketHandler();
// The game handler of a player's process; on a server (or with no handler)
// the error is reported and the result is null.
ClientPacketHandler* GetClientPacketHandler();

} // namespace Vellmara::Network
