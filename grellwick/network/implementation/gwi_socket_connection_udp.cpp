/*
 * Implements the UDP transports on three free helpers that open a non-blocking bound socket, sort
 * one received datagram into a verdict, and send one datagram. The client binds a system-chosen
 * port and talks only to the address given to Connect; the server binds the given port and learns
 * clients from the sender addresses of valid datagrams, giving each a record index. Poll on either
 * side reads at most MaximumDatagramsPerPoll datagrams into a stack buffer and hands each straight
 * to the handler, with no partial packets or send queue. Server records are cleared by
 * DisconnectClient, by a socket failure from that sender, or by Disconnect.
 */
#include "grellwick/network/implementation/gwi_socket_connection_udp.h"

#include "grellwick/core/gw_error.h"
#include "grellwick/core/gw_logger.h"

#include <sys/socket.h>

namespace Grellwick::gwImplementation {

namespace {

// Bounds the work of one Poll; the rest waits in the socket's queue.
constexpr int MaximumDatagramsPerPoll = 10;

} // namespace

// On a failure after the socket opens, it is closed before returning false.
bool OpenBoundUdpSocket(SocketHandle& socket, uint16 port, const char* bindFailureText)
{
    socket = OpenSocket(SOCK_DGRAM);
    if (socket == InvalidSocket) {
        Core::Error::TriggerError(__FILE__, __LINE__, "gwError: SocketConnectionServerUDP Failed to create a valid UDP socket.");
        return false;
    }
    if (!MakeNonBlocking(socket)) {
        Core::Error::TriggerError(__FILE__, __LINE__, "gwError: SocketConnectionServerUDP Failed to set socket as non-blocking.");
        CloseSocket(socket);
        return false;
    }
    if (!BindSocket(socket, AnyAddress(port))) {
        // The operator needs to know which port and why (often another
        // program holds it).
        const std::string reason = Core::ErrnoToString(LastSocketError());
        Core::LogInternal(1, "gwNetwork Error: UDP port %d cannot be opened: %s\n", port, reason.c_str());
        // Passed through "%s" so a percent sign in the caller's text is printed, not read as a
        // format.
        Core::Error::TriggerError(__FILE__, __LINE__, "%s", bindFailureText);
        CloseSocket(socket);
        return false;
    }
    return true;
}

DatagramVerdict ReceiveUdpPacket(SocketHandle socket, uint8* buffer, size_t& size, sockaddr_in& from)
{
    // Zeroed first, so callers see size 0 for every verdict but Data.
    size = 0;
    if (socket == InvalidSocket) {
        Core::Error::TriggerError(__FILE__, __LINE__, "gwError: Receive UDP Packet, the socket is not connected.");
        return DatagramVerdict::Failure;
    }
    const long result = ReceiveDatagram(socket, buffer, MaximumDatagramSize, from);
    // A result above the buffer limit is treated as malformed and size stays 0.
    if (result > static_cast<long>(MaximumDatagramSize)) {
        if (MayLogAboutPeer(&from, 1)) {
            Core::LogInternal(1, "gwNetwork Error Receiving UDP Packet: datagram of %ld bytes is over the %lu byte limit.\n", result,
                              static_cast<unsigned long>(MaximumDatagramSize));
        }
        return DatagramVerdict::Malformed;
    }
    // UDP has no close: an empty datagram is only bad input.
    if (result == 0) {
        Core::LogInternal(3, "gwNetwork Info: Receiving UDP Packet: an empty datagram.\n");
        return DatagramVerdict::Malformed;
    }
    // The socket error is read only when the receive failed; CheckReceiveResult maps the result to
    // data, nothing yet, or failure.
    switch (CheckReceiveResult("UDP", result, result < 0 ? LastSocketError() : 0, &from)) {
    case ReceiveVerdict::Data:
        size = static_cast<size_t>(result);
        return DatagramVerdict::Data;
    case ReceiveVerdict::NothingYet:
        return DatagramVerdict::NothingYet;
    case ReceiveVerdict::Failure:
        break;
    }
    return DatagramVerdict::Failure;
}

size_t SendUdpPacket(SocketHandle socket, const uint8* data, size_t size, const sockaddr_in& toAddress)
{
    if (socket == InvalidSocket) {
        Core::Error::TriggerError(__FILE__, __LINE__, "gwError: Send UDP Packet, the socket is not connected.");
        return 0;
    }
    const long result = SendBytesTo(socket, data, size, toAddress);
    // Returns 0 on error, else the bytes sent; callers compare with size to detect a short send.
    if (result < 0) {
        const int error = LastSocketError();
        if (MayLogAboutPeer(&toAddress, 2)) {
            Core::LogInternal(2, "gwNetwork Warning: UDP send error: %d\n", error);
        }
        return 0;
    }
    return static_cast<size_t>(result);
}

// ---------------------------------------------------------------- client

SocketConnectionClientUDP::~SocketConnectionClientUDP()
{
    // Closes without calling Disconnect, so destruction raises no OnDisconnect.
    CloseSocket(mSocket);
}

bool SocketConnectionClientUDP::Connect(const std::string& address, uint16 port, Network::PacketHandlerInterface* handler)
{
    SetPacketHandler(handler);
    if (IsConnected()) {
        Core::Error::TriggerError(__FILE__, __LINE__, "gwExternalError: SocketConnectionServerUDP already established.");
        return false;
    }
    // The address is checked before any socket exists, so a bad address leaves nothing to close.
    if (!MakeAddress(address, port, mServerAddress)) {
        Core::LogInternal(1, "Failed to connect to server with given data.\n");
        return false;
    }
    // Port 0: the system picks the local port.
    if (!OpenBoundUdpSocket(mSocket, 0, "gwError: SocketConnectionClientUDP: Failed to bind socket.")) {
        return false;
    }
    Core::LogInternal(3, "gwNetwork Info: UDP Client connection ready.\n");
    // UDP has no handshake: OnConnect fires once the socket is bound, before the server has sent
    // anything.
    if (mPacketHandler != nullptr) {
        mPacketHandler->OnConnect();
    }
    return true;
}

void SocketConnectionClientUDP::Disconnect()
{
    if (mSocket != InvalidSocket) {
        // Raised whenever a socket was open, as there is no handshake to wait for.
        if (mPacketHandler != nullptr) {
            mPacketHandler->OnDisconnect();
        }
        CloseSocket(mSocket);
    }
    ClearPacketHandler();
}

void SocketConnectionClientUDP::DisconnectClient(uint8 clientIndex)
{
    Core::Error::TriggerError(__FILE__, __LINE__, "gwError: Invalid Call: UDP Client connections do not contain clients to disconnect.");
}

uint32 SocketConnectionClientUDP::Poll()
{
    uint32 totalBytes = 0;
    uint8 buffer[MaximumDatagramSize];
    // With 25 datagrams waiting, this Poll reads 10 and the next two Polls read 10 and 5.
    for (int datagram = 0; datagram < MaximumDatagramsPerPoll && IsConnected(); ++datagram) {
        size_t size = 0;
        sockaddr_in from{};
        const DatagramVerdict verdict = ReceiveUdpPacket(mSocket, buffer, size, from);
        if (verdict == DatagramVerdict::NothingYet) {
            break;
        }
        // Only the server may speak to this client: anyone else's datagram,
        // good or bad, is dropped without effect.
        if (!SameEndpoint(from, mServerAddress)) {
            Core::LogInternal(4, "gwNetwork Info: UDP Client dropped a datagram that did not come from its server.\n");
            continue;
        }
        // Only a failure or malformed datagram from the server's own endpoint ends the client; one
        // whose from address does not match was already skipped above.
        if (verdict == DatagramVerdict::Failure || verdict == DatagramVerdict::Malformed) {
            Disconnect();
            break;
        }
        totalBytes += static_cast<uint32>(size);
        if (mPacketHandler != nullptr) {
            mPacketHandler->OnHandlePacket(buffer, size, InvalidByteValue);
        }
    }
    return totalBytes;
}

bool SocketConnectionClientUDP::SendPacket(const uint8* data, size_t size, uint8 clientIndex)
{
    // A send counts only when every byte went out; clientIndex only reaches the trace.
    if (!IsConnected() || SendUdpPacket(mSocket, data, size, mServerAddress) != size) {
        return false;
    }
    TraceSentPacket(data, size, clientIndex);
    return true;
}

// ---------------------------------------------------------------- server

SocketConnectionServerUDP::~SocketConnectionServerUDP()
{
    // As on the client, no OnDisconnect is raised here.
    CloseSocket(mSocket);
}

bool SocketConnectionServerUDP::Connect(const std::string& address, uint16 port, Network::PacketHandlerInterface* handler)
{
    SetPacketHandler(handler);
    if (IsConnected()) {
        Core::Error::TriggerError(__FILE__, __LINE__, "gwExternalError: SocketConnectionServerUDP already established.");
        return false;
    }
    if (!OpenBoundUdpSocket(mSocket, port, "gwError: SocketConnectionServerUDP: Failed to bind socket.")) {
        return false;
    }
    // Recorded only after the bind succeeded.
    mBoundAddress = AnyAddress(port);
    Core::LogInternal(3, "gwNetwork Info: UDP Server connection ready for incoming clients on port %d.\n", port);
    if (mPacketHandler != nullptr) {
        mPacketHandler->OnConnect();
    }
    return true;
}

void SocketConnectionServerUDP::Disconnect()
{
    if (mSocket != InvalidSocket) {
        if (mPacketHandler != nullptr) {
            mPacketHandler->OnDisconnect();
        }
        CloseSocket(mSocket);
        // Records are cleared without an OnClientDisconnect for each, unlike the TCP server's
        // Disconnect.
        mClientRecords.clear();
    }
    ClearPacketHandler();
}

bool SocketConnectionServerUDP::IsClientConnected(uint8 clientIndex) const
{
    return clientIndex < mClientRecords.size() && mClientRecords[clientIndex].inUse == 1;
}

void SocketConnectionServerUDP::DisconnectClient(uint8 clientIndex)
{
    if (!IsClientConnected(clientIndex)) {
        Core::Error::TriggerError(__FILE__, __LINE__,
                                  "gwExternalError: SocketConnectionServerUDP expected a valid clientid(%d), use IsClientConnected()",
                                  clientIndex);
        return;
    }
    // The record is reset before OnClientDisconnect, so during the event the index no longer reads
    // as connected and GetClientAddress returns an empty string.
    mClientRecords[clientIndex] = UdpClientRecord{};
    if (mPacketHandler != nullptr) {
        mPacketHandler->OnClientDisconnect(clientIndex);
    }
}

size_t SocketConnectionServerUDP::FindClient(const sockaddr_in& address) const
{
    for (size_t index = 0; index < mClientRecords.size(); ++index) {
        if (mClientRecords[index].inUse == 1 && SameEndpoint(mClientRecords[index].address, address)) {
            return index;
        }
    }
    // MaximumClients doubles as the not-found result, since no record index reaches it.
    return MaximumClients;
}

size_t SocketConnectionServerUDP::AddClient(const sockaddr_in& address)
{
    size_t index = 0;
    // Takes the lowest free record, appending one when all are in use.
    while (index < mClientRecords.size() && mClientRecords[index].inUse == 1) {
        ++index;
    }
    // With 255 records all in use, index reaches 255 and the sender is refused; the error is
    // raised only when MayLogAboutPeer allows it for that address.
    if (index >= MaximumClients) {
        if (MayLogAboutPeer(&address, 1)) {
            Core::Error::TriggerError(__FILE__, __LINE__, "gwError: UDP Server too many clients added to server!");
        }
        return MaximumClients;
    }
    if (index == mClientRecords.size()) {
        mClientRecords.emplace_back();
    }
    mClientRecords[index] = UdpClientRecord{address, 1};
    if (mPacketHandler != nullptr) {
        // OnClientConnect runs before Poll hands over the datagram that created the client.
        mPacketHandler->OnClientConnect(static_cast<uint8>(index));
    }
    return index;
}

uint32 SocketConnectionServerUDP::Poll()
{
    uint32 totalBytes = 0;
    uint8 buffer[MaximumDatagramSize];
    for (int datagram = 0; datagram < MaximumDatagramsPerPoll && IsConnected(); ++datagram) {
        size_t size = 0;
        sockaddr_in from{};
        const DatagramVerdict verdict = ReceiveUdpPacket(mSocket, buffer, size, from);
        if (verdict == DatagramVerdict::NothingYet) {
            break;
        }
        // Anyone can send a datagram with a client's address and port, so a
        // malformed one says nothing about that client: it is dropped and
        // the client kept.
        if (verdict == DatagramVerdict::Malformed) {
            continue;
        }
        if (verdict == DatagramVerdict::Failure) {
            // A socket error drops its sender only; the datagrams after it
            // are still served, so one bad sender cannot stall the others.
            const size_t sender = FindClient(from);
            if (sender != MaximumClients) {
                Core::LogInternal(3, "gwNetwork Info: Disconnecting client %d from UDP server, due to fatal socket error on recvfrom.\n",
                                  static_cast<int>(sender));
                DisconnectClient(static_cast<uint8>(sender));
            }
            continue;
        }
        // An unknown sender of a valid datagram becomes a client; when no record is free the
        // datagram is dropped.
        size_t sender = FindClient(from);
        if (sender == MaximumClients) {
            sender = AddClient(from);
            if (sender == MaximumClients) {
                continue;
            }
        }
        // Counted even when the handler dropped the new client and the datagram is not delivered.
        totalBytes += static_cast<uint32>(size);
        // The handler may have dropped the new client in OnClientConnect.
        if (mPacketHandler != nullptr && IsClientConnected(static_cast<uint8>(sender))) {
            mPacketHandler->OnHandlePacket(buffer, size, static_cast<uint8>(sender));
        }
    }
    return totalBytes;
}

bool SocketConnectionServerUDP::SendPacket(const uint8* data, size_t size, uint8 clientIndex)
{
    if (!IsConnected()) {
        return false;
    }
    if (clientIndex == InvalidByteValue) {
        // A broadcast tries every client even after a short send and reports false if any send
        // fell short, unlike the TCP server, which returns true.
        bool allSent = true;
        for (const UdpClientRecord& record : mClientRecords) {
            if (record.inUse == 0) {
                continue;
            }
            if (SendUdpPacket(mSocket, data, size, record.address) == size) {
                // Traced with InvalidByteValue as the index, not the receiving client's.
                TraceSentPacket(data, size, clientIndex);
            }
            else {
                allSent = false;
            }
        }
        return allSent;
    }
    if (!IsClientConnected(clientIndex) || SendUdpPacket(mSocket, data, size, mClientRecords[clientIndex].address) != size) {
        return false;
    }
    TraceSentPacket(data, size, clientIndex);
    return true;
}

uint16 SocketConnectionServerUDP::GetClientPort(uint8 clientIndex) const
{
    // Checked against the record count only, so a disconnected record yields the port of its reset
    // address.
    if (clientIndex >= mClientRecords.size()) {
        Core::Error::TriggerError(__FILE__, __LINE__, "Cannot access client port for %d.", clientIndex);
        return 0;
    }
    return ntohs(mClientRecords[clientIndex].address.sin_port);
}

std::string SocketConnectionServerUDP::GetClientAddress(uint8 clientIndex) const
{
    return IsClientConnected(clientIndex) ? AddressText(mClientRecords[clientIndex].address) : std::string();
}

} // namespace Grellwick::gwImplementation
