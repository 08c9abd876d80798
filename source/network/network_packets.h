#pragma once
// The game protocol between the dedicated server and a player's game. Every
// player holds two connections: the safe channel (TCP frames whose first byte
// is the frame's length, at most 255) and the fast channel (UDP, one packet a
// datagram). A packet's byte 0 is its total size and byte 1 its kind or type;
// the generic kinds (tiny, small, large-payload chunk) carry a further type in
// byte 2. Multi-byte values are little-endian, floats IEEE single precision,
// texts zero-terminated in fixed fields whose last byte is always 0.
//
// Builders write the packets the server sends; the Parse functions read the
// packets the server receives. A Parse function reads no field of a packet
// shorter than its layout: it reports the size and gives nothing.

#include "grellwick/core/gw_defines.h"
#include "grellwick/math/gw_matrix.h"

#include <array>
#include <optional>
#include <string>

namespace Vellmara::Network {

enum class PacketType : uint8 {
    TinyPacket = 0,
    SmallPacket = 1,
    LargePayload = 2,
    JoinRequest = 3,
    JoinResponse = 4,
    NetworkSettings = 5,
    Disconnect = 6,
    AuthenticateRequest = 7,
    AuthenticateResponse = 8,
    RegistrationStartRequest = 9,
    RegistrationStartResponse = 10,
    RegistrationRequest = 11,
    RegistrationResponse = 12,
    PhaseChanged = 13,
    RaceSessionTimer = 14,
    StartGrid = 15,
    RacetrackRequest = 16,
    RacetrackResponse = 17,
    RacetrackLoaded = 18,
    DriverJoined = 19,
    DriverLeft = 20,
    DriverEntersRacecar = 21,
    DriverLeavesRacecar = 22,
    RacecarReset = 23,
    RacecarRequest = 24,
    RacecarUpdate = 25,
    MultiRacecarUpdate = 26, // reserved: never sent or read
    TimingReset = 27,
    TimingResult = 28,
    GameUpdate = 29, // reserved: never sent or read
    PingRequest = 30,
    PingResponse = 31,
    PingSyncReady = 32,
};
inline constexpr uint8 kNumberOfPacketTypes = 33;

enum class DisconnectReason : uint8 {
    Graceful = 0,
    VersionMismatch = 1,
    ConnectionMismatch = 2, // a packet came on the wrong channel
    ServerFull = 3,
    Timeout = 4,
    PingTimeout = 5,
    UnregisteredTimeout = 6,
    Kicked = 7,
    Banned = 8,
    ServerShutdown = 9,
    UnknownPacket = 10,
    InvalidInformation = 11,
};

enum class ServiceType : uint8 { Unknown = 0, Twitch = 1, Patreon = 2, YouTube = 3, Developer = 4 };

// The byte a handler is told for the channel a call came from.
enum class Channel : uint8 { Fast = 0, Safe = 1 };

// The network's "no connection" id; as the destination of a send it stands
// for every connection.
inline constexpr uint8 InvalidConnectionId = Grellwick::InvalidByteValue;

// Sizes of the fixed layouts, in bytes.
inline constexpr size_t kTinyPacketSize = 4;
inline constexpr size_t kSmallPacketSize = 8;
inline constexpr size_t kJoinRequestSize = 8;
inline constexpr size_t kAuthenticateRequestSize = 4100;
inline constexpr size_t kStartGridSize = 3;
inline constexpr size_t kRacetrackResponseSize = 40;
inline constexpr size_t kDriverJoinedSize = 156;
inline constexpr size_t kDriverEntersRacecarSize = 33;
inline constexpr size_t kRacecarRequestSize = 4;
inline constexpr size_t kRacecarUpdateSize = 67;
inline constexpr size_t kTimingResultSize = 63;
inline constexpr size_t kPingPacketSize = 8;
// The largest frame of the safe channel; longer packets go as chunks.
inline constexpr size_t kLargestFramedPacket = 255;
// A large-payload chunk: 4 header bytes and 1 to 248 data bytes.
inline constexpr size_t kChunkHeaderSize = 4;
inline constexpr size_t kChunkDataSize = 248;

// The four version bytes a joining game must present.
inline constexpr std::array<uint8, 4> kProtocolVersion = {0, 1, 0, 1};

// Bit 5 of a ping packet's byte 2: the ping measures the fast channel.
inline constexpr uint8 kPingFastChannelBit = 0x20;
inline constexpr uint8 kPingIdMask = 0x1F;

template <size_t Size>
using Packet = std::array<uint8, Size>;

// 255 for fewer than 2 bytes; byte 2 for the generic kinds when present,
// else byte 1.
uint8 GetPacketType(const uint8* data, size_t size);
// "Unknown PacketType", "Unknown" and "ERROR: Unknown" outside the tables.
std::string GetPacketTypeName(uint8 type);
std::string GetDisconnectReasonName(uint8 reason);
std::string GetServiceName(uint8 service);
// The byte sent in NetworkSettings.
uint8 GetNetworkSettingsValue();

// The trace hook every sent and received packet passes: checks that a tiny
// packet is 4 and a small one 8 bytes long (racecar updates and pings are not
// checked) and reports a wrong size. Writes no log line.
void LogPacket(const std::string& direction, const uint8* data, size_t size, const std::string& suffix);

// True when a packet of this size holds the layout; a shorter one is
// reported (when asked) with its type's name. A longer one is read from its
// first bytes.
bool HasLayoutSize(const uint8* data, size_t size, size_t layoutSize, bool report = true);
// "Packet size(N) is too small to cast into Type: name".
void ReportPacketSize(const uint8* data, size_t size);

// A vehicle-to-world matrix as packets carry it: converted to single
// precision, its rotation as a quaternion (x, y, z, w) and its translation.
struct PacketPose {
    std::array<float, 4> orientation{};
    std::array<float, 3> position{};
};
PacketPose ToPacketPose(const Grellwick::Math::TypedMatrix4<double>& vehicleToWorld);

// Builders --------------------------------------------------------------------

Packet<kTinyPacketSize> CreateTinyPacket(PacketType type, uint8 value);
Packet<kSmallPacketSize> CreateSmallPacket(PacketType type, uint32 value, uint8 byteValue);
// An id of 32 or more is reported and its low five bits are used.
Packet<kPingPacketSize> CreatePingRequestPacket(uint32 clock, uint8 pingId, Channel channel);
Packet<kStartGridSize> CreateStartGridPacket(uint8 gridIndex);
// Texts longer than their fields are reported and cut to the field size - 1.
Packet<kDriverJoinedSize> CreateDriverJoinedPacket(uint8 driverIndex, const std::string& driverLicense,
                                                    const std::string& driverName, bool privileged);
// From the driver's entry of the driver table.
Packet<kDriverJoinedSize> CreateDriverJoinedPacket(uint8 driverIndex);
Packet<kDriverEntersRacecarSize> CreateDriverEntersRacecarPacket(uint8 driverIndex, uint8 racecarIndex,
                                                                  const Grellwick::Math::TypedMatrix4<double>& vehicleToWorld,
                                                                  uint8 physicsModelVariant);
Packet<kRacetrackResponseSize> CreateRacetrackResponsePacket(uint8 phase, uint8 value, const std::string& racetrackPath,
                                                              int32 phaseTimerMilliseconds);
Packet<kTimingResultSize> CreateTimingResultPacket(const std::string& driverLicense, const std::string& driverName,
                                                    int32 lapTimeMilliseconds, uint8 byteValue);

// The racetrack's name as players see it: the file path after its last "/"
// and before the first "." of what remains.
std::string GetRacetrackName(const std::string& racetrackPath);

// Received packets ------------------------------------------------------------

struct TinyPacket {
    uint8 carriedType = 0;
    uint8 value = 0;
};
struct SmallPacket {
    uint8 carriedType = 0;
    uint8 byteValue = 0;
    uint32 value = 0;
};
struct JoinRequest {
    std::array<uint8, 4> version{};
};
struct AuthenticateRequest {
    uint8 service = 0;
    std::string accessKey; // at most 4095 characters
};
struct RacecarRequest {
    uint8 driverIndex = 0;
    uint8 physicsModelVariant = 0;
};
struct PingPacket {
    uint8 pingId = 0; // 0 to 31
    Channel channel = Channel::Safe;
    uint32 clock = 0;
};
// Bytes 58-65 of a racecar update, as the racecar's controller keeps them.
struct ReceivedControls {
    uint16 steering = 0;
    uint16 throttle = 0;
    uint16 brake = 0;
    uint16 spare = 0;
};
struct RacecarUpdate {
    uint32 timeStamp = 0;            // race timer in ms when the update was made
    std::array<float, 4> orientation{}; // quaternion x, y, z, w
    std::array<float, 3> position{};
    std::array<float, 3> linearVelocity{};
    std::array<float, 3> angularVelocity{};
    ReceivedControls controls;
    uint8 racecarIndex = 0;
};

std::optional<TinyPacket> ParseTinyPacket(const uint8* data, size_t size, bool reportShort = true);
std::optional<SmallPacket> ParseSmallPacket(const uint8* data, size_t size, bool reportShort = true);
std::optional<JoinRequest> ParseJoinRequest(const uint8* data, size_t size, bool reportShort = true);
std::optional<AuthenticateRequest> ParseAuthenticateRequest(const uint8* data, size_t size, bool reportShort = true);
std::optional<RacecarRequest> ParseRacecarRequest(const uint8* data, size_t size, bool reportShort = true);
std::optional<PingPacket> ParsePingPacket(const uint8* data, size_t size, bool reportShort = true);
// Also refuses (silently) an update whose numbers are not all finite.
std::optional<RacecarUpdate> ParseRacecarUpdate(const uint8* data, size_t size, bool reportShort = true);

Packet<kAuthenticateRequestSize> WriteAuthenticateRequest(const AuthenticateRequest& request);
Packet<kRacecarUpdateSize> WriteRacecarUpdate(const RacecarUpdate& update);
Packet<kJoinRequestSize> WriteJoinRequest(const JoinRequest& request);
Packet<kRacecarRequestSize> WriteRacecarRequest(const RacecarRequest& request);

} // namespace Vellmara::Network
