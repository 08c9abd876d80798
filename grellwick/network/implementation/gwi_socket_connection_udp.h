#pragma once
// UDP client and server connections: every datagram is one packet. A server
// knows its clients only by the address and port their datagrams come from.

#include "grellwick/network/implementation/gwi_socket_connection_implementation.h"

namespace Grellwick::gwImplementation {

// The largest datagram taken; a longer one is bad input.
constexpr size_t MaximumDatagramSize = 512;

class SocketConnectionClientUDP : public SocketConnectionImplementation {
public:
    ~SocketConnectionClientUDP() override;

    bool Connect(const std::string& address, uint16 port, Network::PacketHandlerInterface* handler) override;
    void Disconnect() override;
    void DisconnectClient(uint8 clientIndex) override;
    bool IsConnected() const override { return mSocket != InvalidSocket; }
    uint32 Poll() override;
    bool SendPacket(const uint8* data, size_t size, uint8 clientIndex) override;

private:
    SocketHandle mSocket = InvalidSocket;
    sockaddr_in mServerAddress{};
};

class SocketConnectionServerUDP : public SocketConnectionImplementation {
public:
    ~SocketConnectionServerUDP() override;

    bool Connect(const std::string& address, uint16 port, Network::PacketHandlerInterface* handler) override;
    void Disconnect() override;
    void DisconnectClient(uint8 clientIndex) override;
    bool IsConnected() const override { return mSocket != InvalidSocket; }
    bool IsClientConnected(uint8 clientIndex) const override;
    uint32 Poll() override;
    bool SendPacket(const uint8* data, size_t size, uint8 clientIndex) override;
    uint16 GetClientPort(uint8 clientIndex) const override;
    std::string GetClientAddress(uint8 clientIndex) const override;

private:
    struct UdpClientRecord {
        sockaddr_in address{};  // all zero while free
        uint8 inUse = 0;
    };

    static constexpr size_t MaximumClients = 255;

    // The index of the sender's record in use, or MaximumClients when none.
    size_t FindClient(const sockaddr_in& address) const;
    // Takes the lowest free record for a new sender; MaximumClients when full.
    size_t AddClient(const sockaddr_in& address);

    SocketHandle mSocket = InvalidSocket;
    sockaddr_in mBoundAddress{};
    std::vector<UdpClientRecord> mClientRecords;
};

// Opens a non-blocking UDP socket bound to every interface on the port.
// Reports name the class in messages; false leaves socket invalid.
bool OpenBoundUdpSocket(SocketHandle& socket, uint16 port, const char* bindFailureText);

enum class DatagramVerdict { Data, NothingYet, Malformed, Failure };
// One datagram into a MaximumDatagramSize buffer. A datagram that is empty
// or longer than the buffer is malformed; socket errors are failures.
DatagramVerdict ReceiveUdpPacket(SocketHandle socket, uint8* buffer, size_t& size, sockaddr_in& from);
// Bytes sent, 0 after an error.
size_t SendUdpPacket(SocketHandle socket, const uint8* data, size_t size, const sockaddr_in& toAddress);

} // namespace Grellwick::gwImplementation
