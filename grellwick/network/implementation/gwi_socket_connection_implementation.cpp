/*
 * Builds the connection class for each connection type and keeps a count of open connections. It
 * also gives every connection its base behaviour: a poll on each network update, byte totals, and
 * ordered delivery of queued packets to the handler. The shared helpers read TCP streams and
 * length-framed packets, judge each receive result and limit peer log lines. They send TCP data so
 * that a packet the socket cannot take at once waits whole behind earlier unsent bytes.
 */
#include "grellwick/network/implementation/gwi_socket_connection_implementation.h"

#include "grellwick/core/gw_error.h"
#include "grellwick/core/gw_logger.h"
#include "grellwick/network/gw_peer_log_limiter.h"
#include "grellwick/network/implementation/gwi_socket_connection_tcp.h"
#include "grellwick/network/implementation/gwi_socket_connection_udp.h"

#include <algorithm>
#include <new>

namespace Grellwick::gwImplementation {

namespace {

// Connections made by CreateConnection and not yet destroyed.
uint8 sOpenConnectionCount = 0;

SocketConnectionImplementation* MakeConnection(Network::ConnectionType type)
{
    using Network::ConnectionType;
    switch (type) {
    case ConnectionType::TcpServerStream:
    case ConnectionType::TcpServerPackets:
        return new (std::nothrow) SocketConnectionServerTCP(type);
    case ConnectionType::TcpClientStream:
    case ConnectionType::TcpClientPackets:
        return new (std::nothrow) SocketConnectionClientTCP(type);
    case ConnectionType::UdpServer:
        return new (std::nothrow) SocketConnectionServerUDP();
    case ConnectionType::UdpClient:
        return new (std::nothrow) SocketConnectionClientUDP();
    }
    // Reached only for a value outside the enumeration, such as static_cast<ConnectionType>(9).
    Core::Error::TriggerError(__FILE__, __LINE__, "gwInternalError: Unhandled case for connectionType %d.", static_cast<int>(type));
    return nullptr;
}

} // namespace

void PartialPacket::Clear()
{
    // A zero length byte marks no packet under way, so the next read starts with a new length
    // byte; stale payload bytes are left in place and later overwritten.
    bytes[0] = 0;
    remaining = 0;
    received = 0;
}

void SocketConnectionImplementation::OnNetworkUpdate(float deltaTime)
{
    mBytesReceivedThisUpdate = 0;
    // A connection that is not connected counts 0 bytes for this update.
    if (IsConnected()) {
        mBytesReceivedThisUpdate = Poll();
    }
    mTotalBytesReceived += mBytesReceivedThisUpdate;
}

void SocketConnectionImplementation::SetPacketHandler(Network::PacketHandlerInterface* handler)
{
    mPacketHandler = handler;
    mTotalBytesSent = 0;
    mTotalBytesReceived = 0;
    mBytesReceivedThisUpdate = 0;
}

void SocketConnectionImplementation::ClearPacketHandler()
{
    mPacketHandler = nullptr;
    mTotalBytesSent = 0;
    mTotalBytesReceived = 0;
    mBytesReceivedThisUpdate = 0;
}

void SocketConnectionImplementation::TraceSentPacket(const uint8* data, size_t size, uint8 clientIndex)
{
    mTotalBytesSent += size;
}

void SocketConnectionImplementation::DeliverQueue(PacketQueue& queue)
{
    // The handler is checked before each packet, so once it has been cleared the remaining packets
    // stay queued.
    while (!queue.empty() && mPacketHandler != nullptr) {
        // The packet is moved out and popped before the call, so a handler that disconnects a
        // client and forgets its packets cannot remove the one being handled.
        const QueuedPacket packet = std::move(queue.front());
        queue.pop_front();
        mPacketHandler->OnHandlePacket(packet.data.data(), packet.data.size(), packet.clientIndex);
    }
}

SocketConnectionImplementation* CreateConnection(Network::ConnectionType type)
{
    // The count is a uint8, so 255 is its ceiling; refusing here keeps it from wrapping to 0.
    if (sOpenConnectionCount == 255) {
        Core::Error::TriggerError(__FILE__, __LINE__, "gwExternalError: Already created maximum number of connections!");
        return nullptr;
    }
    SocketConnectionImplementation* connection = MakeConnection(type);
    if (connection == nullptr) {
        Core::Error::TriggerError(__FILE__, __LINE__, "gwError: Was unable to create a newConnection.");
        return nullptr;
    }
    ++sOpenConnectionCount;
    return connection;
}

void DestroyConnection(SocketConnectionImplementation* connection)
{
    if (connection == nullptr) {
        Core::Error::TriggerError(__FILE__, __LINE__, "gwExternalError: Expected a valid connection to be used in DestroyConnection().");
        return;
    }
    if (sOpenConnectionCount == 0) {
        Core::Error::TriggerError(__FILE__, __LINE__, "gwError: Somehow more connections were destroyed than created!");
        return;
    }
    // The virtual destructor runs the derived class's cleanup, and the NetworkUpdatable base takes
    // the connection off the update list.
    delete connection;
    --sOpenConnectionCount;
}

// Example: 10 bytes wait and the socket takes 6 before reporting would-block; sent is 6, those 6
// are erased, 4 keep waiting and the answer is true.
bool UnsentBytes::Flush(SocketHandle socket)
{
    size_t sent = 0;
    while (sent < mBytes.size()) {
        const long result = SendBytes(socket, mBytes.data() + sent, mBytes.size() - sent);
        if (result < 0) {
            const int error = LastSocketError();
            if (IsWouldBlock(error) || IsInterrupted(error)) {
                break;
            }
            Core::LogInternal(1, "gwNetwork Error: Sending TCP Packet: %d sent: %lu\n", error, static_cast<unsigned long>(sent));
            mBytes.clear();
            return false;
        }
        sent += static_cast<size_t>(result);
    }
    // Reached after would-block or an interrupt as well as after a full send; only the sent prefix
    // is erased, so the rest stays in order.
    mBytes.erase(mBytes.begin(), mBytes.begin() + static_cast<long>(sent));
    return true;
}

bool MayLogAboutPeer(const sockaddr_in* peer, int level)
{
    // The budget is asked with the peer's dotted address text.
    return peer == nullptr || Network::AdmitPeerLine(AddressText(*peer), "gwInternal", level);
}

ReceiveVerdict CheckReceiveResult(const char* kindText, long result, int error, const sockaddr_in* peer)
{
    if (result > 0) {
        return ReceiveVerdict::Data;
    }
    // error is consulted only for a negative result; a would-block or interrupted read just means
    // no bytes yet.
    if (result < 0 && (IsWouldBlock(error) || IsInterrupted(error))) {
        return ReceiveVerdict::NothingYet;
    }
    // A silenced line changes nothing but the log: the result is still Failure.
    if (!MayLogAboutPeer(peer, 1)) {
        return ReceiveVerdict::Failure;
    }
    // recv answers 0 when the peer has closed its end in an orderly way.
    if (result == 0) {
        Core::LogInternal(1, "gwNetwork Error Receiving %s Packet: 0 bytes of data to indicate close.\n", kindText);
    }
    else if (IsConnectionReset(error)) {
        Core::LogInternal(1, "gwNetwork Error Receiving %s Packet: CONNRESET\n", kindText);
    }
    else {
        Core::LogInternal(1, "gwNetwork Error Receiving %s Packet: %d\n", kindText, error);
    }
    return ReceiveVerdict::Failure;
}

size_t ReceiveTcpStream(SocketHandle socket, uint8* buffer, bool& failed, const sockaddr_in* peer)
{
    // buffer must hold StreamReadSize bytes; LastSocketError is read only when the receive failed.
    const long result = ReceiveBytes(socket, buffer, StreamReadSize);
    const ReceiveVerdict verdict = CheckReceiveResult("TCP-Stream", result, result < 0 ? LastSocketError() : 0, peer);
    failed = verdict == ReceiveVerdict::Failure;
    return verdict == ReceiveVerdict::Data ? static_cast<size_t>(result) : 0;
}

size_t ReceiveTcpPacket(SocketHandle socket, PartialPacket& packet, bool& failed, const sockaddr_in* peer)
{
    // Bounds the payload reads of one call so that a peer trickling bytes cannot hold up the poll;
    // an unfinished packet continues on the next call.
    constexpr int MaximumPayloadReads = 25;
    failed = false;
    // Callers must queue a complete packet through QueueIfComplete before reading again.
    if (packet.IsComplete()) {
        Core::Error::TriggerError(__FILE__, __LINE__, "gwInternalError: Receiving TCP partial packet, already complete packet.");
        return 0;
    }
    size_t bytesRead = 0;
    if (packet.bytes[0] == 0) {
        const long result = ReceiveBytes(socket, packet.bytes, 1);
        const ReceiveVerdict verdict = CheckReceiveResult("TCP", result, result < 0 ? LastSocketError() : 0, peer);
        if (verdict != ReceiveVerdict::Data) {
            failed = verdict == ReceiveVerdict::Failure;
            return 0;
        }
        if (packet.bytes[0] == 0) {
            // Nothing can follow a packet that claims no length: the stream
            // has lost its framing.
            if (MayLogAboutPeer(peer, 1)) {
                Core::LogInternal(1, "gwNetwork Error Receiving TCP Packet: length byte of 0, the stream is not framed packets.\n");
            }
            failed = true;
            // 1 is returned because the length byte was taken off the socket.
            return 1;
        }
        // Example: a length byte of 5 gives remaining 4 and received 1; a read of 3 leaves
        // remaining 1 and received 4, and the last byte may come on a later poll. A length of 1 is
        // complete at once, with no payload.
        packet.remaining = static_cast<uint8>(packet.bytes[0] - 1);
        packet.received = 1;
        bytesRead = 1;
    }
    for (int read = 0; read < MaximumPayloadReads && packet.remaining > 0; ++read) {
        // Asking for exactly the remaining bytes never reads into the next packet, and result
        // never exceeds remaining, so the uint8 arithmetic cannot wrap; 255 bytes fit the 256-byte
        // array.
        const long result = ReceiveBytes(socket, packet.bytes + packet.received, packet.remaining);
        const ReceiveVerdict verdict = CheckReceiveResult("TCP", result, result < 0 ? LastSocketError() : 0, peer);
        if (verdict != ReceiveVerdict::Data) {
            failed = verdict == ReceiveVerdict::Failure;
            break;
        }
        packet.remaining = static_cast<uint8>(packet.remaining - result);
        packet.received = static_cast<uint8>(packet.received + result);
        bytesRead += static_cast<size_t>(result);
    }
    return bytesRead;
}

bool QueueIfComplete(PartialPacket& packet, PacketQueue& queue, uint8 clientIndex)
{
    if (!packet.IsComplete()) {
        return false;
    }
    // bytes[0] counts the whole packet, so the copy carries the length byte too.
    queue.push_back(QueuedPacket{clientIndex, std::vector<uint8>(packet.bytes, packet.bytes + packet.bytes[0])});
    packet.Clear();
    return true;
}

void ForgetQueuedPackets(PacketQueue& queue, uint8 clientIndex)
{
    std::erase_if(queue, [clientIndex](const QueuedPacket& packet) { return packet.clientIndex == clientIndex; });
}

bool SendTcpPacket(SocketHandle socket, UnsentBytes& unsent, const uint8* data, size_t size)
{
    if (socket == InvalidSocket) {
        Core::Error::TriggerError(__FILE__, __LINE__, "gwError: Send TCP Packet, the socket is not connected.");
        return false;
    }
    // A flush error fails this packet too, and the backlog has already been dropped.
    if (!unsent.Flush(socket)) {
        return false;
    }
    if (!unsent.IsEmpty()) {
        // Earlier bytes still wait, so this packet must queue behind them.
        if (unsent.Size() + size > UnsentBytes::sMaximumWaiting) {
            Core::LogInternal(1, "gwNetwork Error: Sending TCP Packet: peer is not reading, %lu bytes already waiting.\n",
                              static_cast<unsigned long>(unsent.Size()));
            return false;
        }
        unsent.Append(data, size);
        return true;
    }
    size_t sent = 0;
    while (sent < size) {
        const long result = SendBytes(socket, data + sent, size - sent);
        if (result < 0) {
            const int error = LastSocketError();
            if (IsWouldBlock(error) || IsInterrupted(error)) {
                // Only the unsent tail is kept; the call answers true, and later packets queue
                // behind it.
                unsent.Append(data + sent, size - sent);
                return true;
            }
            Core::LogInternal(1, "gwNetwork Error: Sending TCP Packet: %d sent: %lu\n", error, static_cast<unsigned long>(sent));
            return false;
        }
        sent += static_cast<size_t>(result);
    }
    return true;
}

} // namespace Grellwick::gwImplementation

namespace Grellwick::Network {

// A pure virtual destructor still needs a body, because every derived destructor calls it.
PacketHandlerInterface::~PacketHandlerInterface() = default;

SocketConnection::SocketConnection(ConnectionType type) : mImplementation(gwImplementation::CreateConnection(type))
{
    // With no implementation, every method below answers false, 0 or an empty string and does
    // nothing else.
    if (mImplementation == nullptr) {
        Core::Error::TriggerError(__FILE__, __LINE__, "gwInternalError: Expected SocketConnection implementation to be valid.");
    }
}

SocketConnection::~SocketConnection()
{
    if (mImplementation != nullptr) {
        gwImplementation::DestroyConnection(mImplementation);
        mImplementation = nullptr;
    }
}

bool SocketConnection::Connect(const std::string& address, uint16 port, PacketHandlerInterface* handler)
{
    return mImplementation != nullptr && mImplementation->Connect(address, port, handler);
}

void SocketConnection::ListenOnLoopbackOnly()
{
    if (mImplementation != nullptr) {
        mImplementation->ListenOnLoopbackOnly();
    }
}

void SocketConnection::Disconnect()
{
    if (mImplementation != nullptr) {
        mImplementation->Disconnect();
    }
}

void SocketConnection::DisconnectClient(uint8 clientIndex)
{
    if (mImplementation != nullptr) {
        mImplementation->DisconnectClient(clientIndex);
    }
}

bool SocketConnection::IsConnected() const
{
    return mImplementation != nullptr && mImplementation->IsConnected();
}

bool SocketConnection::IsClientConnected(uint8 clientIndex) const
{
    return mImplementation != nullptr && mImplementation->IsClientConnected(clientIndex);
}

bool SocketConnection::SendPacket(const uint8* data, size_t size)
{
    return SendPacketTo(data, size, InvalidByteValue);
}

bool SocketConnection::SendPacketTo(const uint8* data, size_t size, uint8 clientIndex)
{
    return mImplementation != nullptr && mImplementation->SendPacket(data, size, clientIndex);
}

uint16 SocketConnection::GetClientPort(uint8 clientIndex) const
{
    return mImplementation != nullptr ? mImplementation->GetClientPort(clientIndex) : 0;
}

std::string SocketConnection::GetClientAddress(uint8 clientIndex) const
{
    return mImplementation != nullptr ? mImplementation->GetClientAddress(clientIndex) : std::string();
}

uint64 SocketConnection::GetTotalBytesReceived() const
{
    return mImplementation != nullptr ? mImplementation->GetTotalBytesReceived() : 0;
}

uint64 SocketConnection::GetTotalBytesSent() const
{
    return mImplementation != nullptr ? mImplementation->GetTotalBytesSent() : 0;
}

} // namespace Grellwick::Network
