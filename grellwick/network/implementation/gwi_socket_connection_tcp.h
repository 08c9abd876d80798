/*
 * Declares the TCP client, which owns a single socket, and the TCP server, which owns a listening
 * socket plus a vector of client slots whose index is the client id passed to handler events. For
 * both, IsConnected only reports an open socket; on the client, mConnected separately records a
 * finished non-blocking connect, which SendPacket requires.
 */
#pragma once
// TCP client and server connections, in stream or packet mode.

#include "grellwick/network/implementation/gwi_socket_connection_implementation.h"

namespace Grellwick::gwImplementation {

class SocketConnectionClientTCP : public SocketConnectionImplementation {
public:
    explicit SocketConnectionClientTCP(Network::ConnectionType type);
    ~SocketConnectionClientTCP() override;

    bool Connect(const std::string& address, uint16 port, Network::PacketHandlerInterface* handler) override;
    void Disconnect() override;
    void DisconnectClient(uint8 clientIndex) override;
    // True while a connect is still in progress as well; SendPacket checks mConnected instead.
    bool IsConnected() const override { return mSocket != InvalidSocket; }
    uint32 Poll() override;
    bool SendPacket(const uint8* data, size_t size, uint8 clientIndex) override;

private:
    bool IsStreamMode() const { return mType == Network::ConnectionType::TcpClientStream; }
    void MarkConnected(const char* logText);
    void ContinueConnecting();
    // One read; false when the connection failed and was closed.
    bool ReceiveOnce(uint32& totalBytes);

    SocketHandle mSocket = InvalidSocket;
    sockaddr_in mServerAddress{};
    PartialPacket mPartialPacket;
    // Complete packets from packet mode, waiting for DeliverQueue.
    PacketQueue mQueuedPackets;
    Network::ConnectionType mType;
    bool mConnected = false;
    // Bytes the socket refused; flushed at the start of each Poll.
    UnsentBytes mUnsent;
};

class SocketConnectionServerTCP : public SocketConnectionImplementation {
public:
    explicit SocketConnectionServerTCP(Network::ConnectionType type);
    ~SocketConnectionServerTCP() override;

    bool Connect(const std::string& address, uint16 port, Network::PacketHandlerInterface* handler) override;
    void Disconnect() override;
    void DisconnectClient(uint8 clientIndex) override;
    bool IsConnected() const override { return mListenSocket != InvalidSocket; }
    bool IsClientConnected(uint8 clientIndex) const override;
    uint32 Poll() override;
    bool SendPacket(const uint8* data, size_t size, uint8 clientIndex) override;
    uint16 GetClientPort(uint8 clientIndex) const override;
    std::string GetClientAddress(uint8 clientIndex) const override;

private:
    struct ClientSlot {
        SocketHandle socket = InvalidSocket;  // InvalidSocket marks a free slot
        sockaddr_in address{};
        PartialPacket partialPacket;
        UnsentBytes unsent;
        bool disconnecting = false;  // set while OnClientDisconnect runs
    };

    // Slots grow only up to this count, so client indices fit in uint8.
    static constexpr size_t MaximumClients = 255;

    bool IsStreamMode() const { return mType == Network::ConnectionType::TcpServerStream; }
    bool FailConnect();
    void AcceptOneClient();
    // The lowest free slot, or the slot count when every slot is open.
    size_t FindFreeSlot() const;
    // One read from a ready client; the bytes read.
    uint32 ReceiveFromClient(uint8 clientIndex);
    void DropClient(uint8 clientIndex);
    void FlushUnsent();
    bool SendToClient(uint8 clientIndex, const uint8* data, size_t size);

    SocketHandle mListenSocket = InvalidSocket;
    sockaddr_in mBoundAddress{};
    // Grows by appending and reuses freed slots lowest first; only Disconnect clears it.
    std::vector<ClientSlot> mClientSlots;
    PacketQueue mQueuedPackets;
    Network::ConnectionType mType;
    // Set for the whole of Disconnect so a nested call from a handler event does nothing but clear
    // the handler.
    bool mShuttingDown = false;
};

} // namespace Grellwick::gwImplementation
