#pragma once
// Non-blocking TCP and UDP connections, as a client or as a server. No thread
// services them: UpdateNetwork, called once per frame (or by the server loop),
// polls every connection and hands events and packets to the game's handler.
//
// TCP packet mode frames the byte stream by a leading length byte that counts
// the whole packet (1 to 255 bytes); stream mode passes bytes through as they
// come. UDP delivers each datagram (at most 512 bytes) as one packet.

#include "grellwick/core/gw_defines.h"

#include <string>

namespace Grellwick::gwImplementation {
class SocketConnectionImplementation;
}

namespace Grellwick::Network {

enum class ConnectionType : int32 {
    TcpServerStream = 0,
    TcpClientStream = 1,
    TcpServerPackets = 2,
    TcpClientPackets = 3,
    UdpServer = 4,
    UdpClient = 5,
};

// Client index 255 (InvalidByteValue) means every client when a server sends,
// and the server in packets that a client connection delivers.
class PacketHandlerInterface {
public:
    virtual ~PacketHandlerInterface() = 0;
    virtual void OnConnect() {}
    virtual void OnDisconnect() {}
    virtual void OnClientConnect(uint8 clientIndex) {}
    // Raised while the client's socket is still open, so a last packet can go out.
    virtual void OnClientDisconnect(uint8 clientIndex) {}
    // A packet-mode packet arrives whole, its length byte included. The handler
    // may send, or disconnect any client or the connection itself, from here;
    // it must not destroy the connection.
    virtual bool OnHandlePacket(const uint8* packetData, size_t packetSize, uint8 clientIndex) = 0;
    // Asked by a TCP server for each client it takes, with the client's IPv4
    // address as dotted text: false closes the connection at once, before
    // OnClientConnect and with no event or line for it.
    virtual bool AdmitsClientFrom(const std::string& address) { return true; }
};

class SocketConnection : public Core::Noncopyable {
public:
    explicit SocketConnection(ConnectionType type);
    ~SocketConnection();

    // address is dotted IPv4 text (servers ignore it and listen on every
    // interface); port in host byte order. The handler is not owned and must
    // outlive the connection's use of it.
    bool Connect(const std::string& address, uint16 port, PacketHandlerInterface* handler);
    // A TCP server made so before Connect listens on the loopback interface only,
    // for services meant for this machine alone.
    void ListenOnLoopbackOnly();
    void Disconnect();
    void DisconnectClient(uint8 clientIndex);
    bool IsConnected() const;
    bool IsClientConnected(uint8 clientIndex) const;

    // A server sends to every client, a client to its server. True when the
    // whole packet was sent or queued to go out whole during the next polls.
    bool SendPacket(const uint8* data, size_t size);
    bool SendPacketTo(const uint8* data, size_t size, uint8 clientIndex);
    uint16 GetClientPort(uint8 clientIndex) const;
    // A server's client's IPv4 address as dotted text (for UDP, the address its
    // datagrams come from); empty when there is no such client.
    std::string GetClientAddress(uint8 clientIndex) const;

    uint64 GetTotalBytesReceived() const;
    uint64 GetTotalBytesSent() const;

private:
    gwImplementation::SocketConnectionImplementation* mImplementation = nullptr;
};

// Services every connection and pending HTTP request, in order of creation.
void UpdateNetwork(float deltaTime);

} // namespace Grellwick::Network
