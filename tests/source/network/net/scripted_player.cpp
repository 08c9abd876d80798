/*
 * Drives a player's side of the protocol over two raw loopback sockets: SendSafe writes to the TCP
 * connection, splitting packets above kLargestFramedPacket with SplitLargePacket, and SendFast
 * sends datagrams to the server's port. Receive drains both sockets without blocking, cuts the TCP
 * byte stream into frames by their leading length byte, keeps each datagram as one packet and
 * answers new pings. WaitFor runs Receive inside PumpUntil, so each higher step sends a request
 * and then polls the stored packets for the reply. ClearReceived resets the packet lists together
 * with the ping counters that index into them.
 */
#include "scripted_player.h"

#include "source/network/large_payload_handler.h"

#include <sys/socket.h>

#include <cstring>
#include <stdexcept>

namespace NetTest {

using namespace Vellmara::Network;

namespace {

// Linear scan from index from, matching on the type as GetPacketType reads it; the pointer stays
// valid only until the vector grows.
const Bytes* FindPacket(const std::vector<Bytes>& packets, PacketType type, size_t from)
{
    for (size_t index = from; index < packets.size(); ++index) {
        if (GetPacketType(packets[index].data(), packets[index].size()) == static_cast<uint8>(type)) {
            return &packets[index];
        }
    }
    return nullptr;
}

// Only the first Disconnect on the channel is consulted; a missing one or one that is not
// tiny-sized gives -1, and otherwise byte 3, where the tiny packet's value sits, is the reason.
int DisconnectReasonIn(const std::vector<Bytes>& packets)
{
    const Bytes* disconnect = FindPacket(packets, PacketType::Disconnect, 0);
    return disconnect != nullptr && disconnect->size() == kTinyPacketSize ? (*disconnect)[3] : -1;
}

} // namespace

// strnlen stops at the field's end, so an unterminated field yields exactly field characters;
// offset plus field must lie within the packet.
std::string TextAt(const Bytes& packet, size_t offset, size_t field)
{
    const char* start = reinterpret_cast<const char*>(packet.data() + offset);
    return std::string(start, strnlen(start, field));
}

// memcpy reads the four bytes without needing alignment, in host byte order; offset plus four must
// lie within the packet.
uint32 Uint32At(const Bytes& packet, size_t offset)
{
    uint32 value = 0;
    std::memcpy(&value, &packet[offset], sizeof(value));
    return value;
}

// Copies the fixed-size packet written by WriteAuthenticateRequest into a byte vector, with the
// service narrowed to one byte.
Bytes Authenticate(ServiceType service, const std::string& key)
{
    const Packet<kAuthenticateRequestSize> packet = WriteAuthenticateRequest({static_cast<uint8>(service), key});
    return Bytes(packet.begin(), packet.end());
}

// Both sockets bind to port 0 for an ephemeral port; the short-circuit skips later steps once one
// fails, and the fast socket stays unconnected, so each datagram names the server port.
ScriptedPlayer::ScriptedPlayer(uint16 serverPort, const char* localAddress)
    : mServerPort(serverPort), mSafe(SOCK_STREAM), mFast(SOCK_DGRAM)
{
    if (!mSafe.BindLoopback(0, localAddress) || !mSafe.ConnectTo(serverPort) || !mFast.BindLoopback(0, localAddress)) {
        throw std::runtime_error("scripted player cannot reach the server");
    }
}

void ScriptedPlayer::SendSafe(const Bytes& packet)
{
    // A frame's length is held in its first byte, which Receive reads as a single uint8, so bigger
    // packets go through SplitLargePacket and each chunk is written separately.
    if (packet.size() <= kLargestFramedPacket) {
        mSafe.SendAll(packet);
        return;
    }
    SplitLargePacket(packet.data(), packet.size(), [this](const uint8* chunk, size_t size) { mSafe.SendAll(Bytes(chunk, chunk + size)); });
}

void ScriptedPlayer::SendFast(const Bytes& packet) { mFast.SendTo(packet, mServerPort); }

void ScriptedPlayer::Receive()
{
    uint8 buffer[4096];
    // Drains the TCP socket without blocking: 0 means the server closed the connection, and a
    // negative count means nothing more is waiting for now; once closed, the socket is not read
    // again.
    while (!mSafeClosed) {
        const long count = ::recv(mSafe.Handle(), buffer, sizeof(buffer), MSG_DONTWAIT);
        if (count == 0) {
            mSafeClosed = true;
        }
        if (count <= 0) {
            break;
        }
        mSafeStream.insert(mSafeStream.end(), buffer, buffer + count);
    }
    // Every frame begins with its own length.
    while (!mSafeStream.empty() && mSafeStream[0] > 0 && mSafeStream.size() >= mSafeStream[0]) {
        mSafePackets.emplace_back(mSafeStream.begin(), mSafeStream.begin() + mSafeStream[0]);
        mSafeStream.erase(mSafeStream.begin(), mSafeStream.begin() + mSafeStream[0]);
    }
    // Each datagram is stored as one packet; a datagram longer than the 4096-byte buffer would be
    // cut by recv.
    for (;;) {
        const long count = ::recv(mFast.Handle(), buffer, sizeof(buffer), MSG_DONTWAIT);
        if (count <= 0) {
            break;
        }
        mFastPackets.emplace_back(buffer, buffer + count);
    }
    // Pings are answered on the channel they came from.
    AnswerPings(mSafePackets, mAnsweredSafePings, [this](const Bytes& answer) { SendSafe(answer); });
    AnswerPings(mFastPackets, mAnsweredFastPings, [this](const Bytes& answer) { SendFast(answer); });
}

// answered is the index of the next packet not yet examined, so each packet is looked at once
// across calls. With pings switched off, packets are still counted as examined and are never
// answered later.
void ScriptedPlayer::AnswerPings(const std::vector<Bytes>& packets, size_t& answered, const std::function<void(const Bytes&)>& send)
{
    for (; answered < packets.size(); ++answered) {
        const Bytes& packet = packets[answered];
        if (mAnswerPings && packet.size() == kPingPacketSize && packet[1] == static_cast<uint8>(PacketType::PingRequest)) {
            // The answer is the request with only the type byte changed, so every other byte of
            // the ping comes back as it was sent.
            Bytes answer = packet;
            answer[1] = static_cast<uint8>(PacketType::PingResponse);
            send(answer);
        }
    }
}

bool ScriptedPlayer::WaitFor(const std::function<bool()>& condition)
{
    // Receive runs before every check, so the condition sees whatever has just arrived; the result
    // is whatever PumpUntil returns.
    return PumpUntil([&] {
        Receive();
        return condition();
    });
}

int ScriptedPlayer::JoinAndAuthenticate(ServiceType service, const std::string& key)
{
    // Both requests go out back to back without waiting for a reply to the first.
    SendSafe(WriteJoinRequest(JoinRequest{kProtocolVersion}));
    SendSafe(Authenticate(service, key));
    // A closed connection gives -1 even when the condition held, so a refusal followed by a close
    // never counts as joined.
    if (!WaitFor([&] { return FindSafe(PacketType::DriverJoined) != nullptr || mSafeClosed; }) || mSafeClosed) {
        return -1;
    }
    const Bytes* response = FindSafe(PacketType::AuthenticateResponse);
    // Byte 3 of the AuthenticateResponse is returned, or -1 if none was received.
    return response != nullptr ? (*response)[3] : -1;
}

bool ScriptedPlayer::RegisterFastChannel(uint8 driverIndex)
{
    // Only packets stored after this point count as answers, so replies from an earlier
    // registration are ignored.
    const size_t from = mSafePackets.size();
    SendSafe(CreateTinyPacket(PacketType::RegistrationStartRequest, 0));
    if (!WaitFor([&] { return FindSafe(PacketType::RegistrationStartResponse, from) != nullptr; })) {
        return false;
    }
    // Echoes the 32-bit value at offset 4 of the start response over the fast socket, with the
    // driver index as the byte.
    SendFast(CreateSmallPacket(PacketType::RegistrationRequest, Uint32At(*FindSafe(PacketType::RegistrationStartResponse, from), 4),
                               driverIndex));
    return WaitFor([&] { return FindSafe(PacketType::RegistrationResponse, from) != nullptr; });
}

int ScriptedPlayer::TakeSeat(uint8 driverIndex)
{
    // Searches from the current count, so an earlier DriverEntersRacecar cannot satisfy the wait.
    const size_t from = mSafePackets.size();
    SendSafe(WriteRacecarRequest({driverIndex, 0}));
    if (!WaitFor([&] { return FindSafe(PacketType::DriverEntersRacecar, from) != nullptr; })) {
        return -1;
    }
    return (*FindSafe(PacketType::DriverEntersRacecar, from))[3];
}

bool ScriptedPlayer::Leave()
{
    // Succeeds only once the server has closed the TCP connection after the Disconnect.
    SendSafe(CreateTinyPacket(PacketType::Disconnect, 0));
    return WaitFor([&] { return mSafeClosed; });
}

const Bytes* ScriptedPlayer::FindSafe(PacketType type, size_t from) const { return FindPacket(mSafePackets, type, from); }
const Bytes* ScriptedPlayer::FindFast(PacketType type) const { return FindPacket(mFastPackets, type, 0); }
int ScriptedPlayer::SafeDisconnectReason() const { return DisconnectReasonIn(mSafePackets); }
int ScriptedPlayer::FastDisconnectReason() const { return DisconnectReasonIn(mFastPackets); }

// mSafeStream and mSafeClosed are kept, so a partly received frame still completes; the ping
// counters reset together with the lists they index.
void ScriptedPlayer::ClearReceived()
{
    mSafePackets.clear();
    mFastPackets.clear();
    mAnsweredSafePings = 0;
    mAnsweredFastPings = 0;
}

} // namespace NetTest
