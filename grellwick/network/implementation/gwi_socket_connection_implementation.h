#pragma once
// The shared base of the four connection classes and the socket reading and
// writing they have in common.

#include "grellwick/network/gw_socket_connection.h"
#include "grellwick/network/implementation/gwi_network_updatable.h"
#include "grellwick/network/implementation/gwi_socket_platform.h"

#include <deque>
#include <vector>

namespace Grellwick::gwImplementation {

// The TCP packet being assembled on one socket (packet mode).
struct PartialPacket {
    uint8 bytes[256] = {};  // bytes[0] is the length byte; 0 while no packet is under way
    uint8 remaining = 0;    // bytes still to come
    uint8 received = 0;     // bytes stored so far, the length byte included

    bool IsComplete() const { return bytes[0] != 0 && remaining == 0; }
    void Clear();
};

struct QueuedPacket {
    uint8 clientIndex = InvalidByteValue;
    std::vector<uint8> data;
};
using PacketQueue = std::deque<QueuedPacket>;

class SocketConnectionImplementation : public NetworkUpdatable {
public:
    ~SocketConnectionImplementation() override = default;
    void OnNetworkUpdate(float deltaTime) override;

    virtual bool Connect(const std::string& address, uint16 port, Network::PacketHandlerInterface* handler) = 0;
    virtual void Disconnect() = 0;
    virtual void DisconnectClient(uint8 clientIndex) = 0;
    virtual bool IsConnected() const = 0;
    virtual bool IsClientConnected(uint8 clientIndex) const { return false; }
    virtual uint32 Poll() = 0;
    virtual bool SendPacket(const uint8* data, size_t size, uint8 clientIndex) = 0;
    virtual uint16 GetClientPort(uint8 clientIndex) const { return 0; }
    virtual std::string GetClientAddress(uint8 clientIndex) const { return std::string(); }

    void ListenOnLoopbackOnly() { mLoopbackOnly = true; }
    uint64 GetTotalBytesSent() const { return mTotalBytesSent; }
    uint64 GetTotalBytesReceived() const { return mTotalBytesReceived; }

protected:
    void SetPacketHandler(Network::PacketHandlerInterface* handler);
    void ClearPacketHandler();
    void TraceSentPacket(const uint8* data, size_t size, uint8 clientIndex);
    // Hands the queued packets to the handler in order. Each packet leaves the
    // queue before its call, so the handler may disconnect anything meanwhile.
    void DeliverQueue(PacketQueue& queue);

    // The address a server binds: every interface, or the loopback one alone.
    sockaddr_in ListenAddress(uint16 port) const { return mLoopbackOnly ? LoopbackAddress(port) : AnyAddress(port); }

    Network::PacketHandlerInterface* mPacketHandler = nullptr;
    bool mLoopbackOnly = false;
    uint64 mTotalBytesSent = 0;
    uint64 mTotalBytesReceived = 0;
    uint32 mBytesReceivedThisUpdate = 0;
};

SocketConnectionImplementation* CreateConnection(Network::ConnectionType type);
void DestroyConnection(SocketConnectionImplementation* connection);

// Bytes that a non-blocking socket has not taken yet. A packet is either taken
// whole (sent, or partly sent with the rest kept here for the next polls) or
// refused whole, so a half-finished send never cuts a packet in the stream.
class UnsentBytes {
public:
    // How many bytes may wait before further packets are refused.
    static constexpr size_t sMaximumWaiting = 64 * 1024;

    bool IsEmpty() const { return mBytes.empty(); }
    void Clear() { mBytes.clear(); }
    // Sends what waits; false after a socket error (the waiting bytes are dropped).
    bool Flush(SocketHandle socket);
    void Append(const uint8* data, size_t size) { mBytes.insert(mBytes.end(), data, data + size); }
    size_t Size() const { return mBytes.size(); }

private:
    std::vector<uint8> mBytes;
};

enum class ReceiveVerdict { Data, NothingYet, Failure };

// Whether a gwInternal line of the level about a peer may be written. Lines
// about a server's clients and about any datagram's sender (peer not null)
// are outside peers' doing and spend the peer log budget; a TCP client's
// lines about its server (peer null) do not.
bool MayLogAboutPeer(const sockaddr_in* peer, int level);

// Judges one recv/recvfrom result; kindText is "TCP", "TCP-Stream" or "UDP".
// peer: the client a server reads from, null on a client connection.
ReceiveVerdict CheckReceiveResult(const char* kindText, long result, int error, const sockaddr_in* peer);

constexpr size_t StreamReadSize = 4096;
// One read of up to StreamReadSize bytes; failed rises when the peer is gone.
size_t ReceiveTcpStream(SocketHandle socket, uint8* buffer, bool& failed, const sockaddr_in* peer);
// Reads at most the rest of one packet; never past its end. A length byte of
// 0 is bad input and raises failed.
size_t ReceiveTcpPacket(SocketHandle socket, PartialPacket& packet, bool& failed, const sockaddr_in* peer);
// Moves a complete packet into the queue and clears the partial packet.
bool QueueIfComplete(PartialPacket& packet, PacketQueue& queue, uint8 clientIndex);
// Drops the queued packets of one client.
void ForgetQueuedPackets(PacketQueue& queue, uint8 clientIndex);

// True when the whole block was sent or queued in unsent to follow.
bool SendTcpPacket(SocketHandle socket, UnsentBytes& unsent, const uint8* data, size_t size);

} // namespace Grellwick::gwImplementation
