/*
 * Encodes and decodes the game protocol's fixed byte layouts. Each builder starts from a zeroed
 * array whose header StartPacket fills, then places fields at fixed offsets with the little-endian
 * writers. Each parser first checks the length through HasLayoutSize and then reads the same
 * offsets back. Texts go through PutText, which relies on the zeroed array for its terminator.
 * Name lookups turn type, reason and service bytes into text through bounds-checked tables, and
 * GetPacketType looks past the generic kinds to the type they carry.
 */
#include "source/network/network_packets.h"

#include "grellwick/core/gw_error.h"
#include "grellwick/math/gw_quaternion.h"
#include "source/game_state/driver_state.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace Vellmara::Network {

using Grellwick::Core::Error::TriggerError;

namespace {

// Entry N names PacketType value N, so the order must match the enum: 33 names for values 0 to 32.
constexpr const char* kPacketTypeNames[kNumberOfPacketTypes] = {
    "TinyPacket", "SmallPacket", "LargePayload", "JoinRequest", "JoinResponse", "NetworkSettings", "Disconnect",
    "AuthenticateRequest", "AuthenticateResponse", "RegistrationStartRequest", "RegistrationStartResponse",
    "RegistrationRequest", "RegistrationResponse", "PhaseChanged", "RaceSessionTimer", "StartGrid", "RacetrackRequest",
    "RacetrackResponse", "RacetrackLoaded", "DriverJoined", "DriverLeft", "DriverEntersRacecar", "DriverLeavesRacecar",
    "RacecarReset", "RacecarRequest", "RacecarUpdate", "MultiRacecarUpdate", "TimingReset", "TimingResult", "GameUpdate",
    "PingRequest", "PingResponse", "PingSyncReady"};

// Indexed by the DisconnectReason value: 12 names for values 0 to 11.
constexpr const char* kDisconnectReasonNames[] = {
    "Graceful", "VersionMismatch", "ConnectionMismatch", "ServerFull", "Timeout", "PingTimeout",
    "UnregisteredTimeout", "Kicked", "Banned", "ServerShutdown", "UnknownPacket", "InvalidInformation"};

// Indexed by the ServiceType value, 0 to 4.
constexpr const char* kServiceNames[] = {"Unknown", "Twitch", "Patreon", "YouTube", "Developer"};

constexpr uint8 kNetworkSettingsValue = 5;

// Field widths in bytes, each counting the terminating 0 that PutText leaves, so a license of at
// most 127 characters fits.
constexpr size_t kDriverLicenseField = 128;
constexpr size_t kDriverNameField = 20;
constexpr size_t kRacetrackNameField = 32;
constexpr size_t kTimingLicenseField = 36;
// The access key starts at byte 4 of an authenticate request, after the header bytes.
constexpr size_t kAccessKeyOffset = 4;

template <size_t Count>
const char* NameOr(const char* const (&names)[Count], uint8 value, const char* unknown)
{
    // An out-of-range byte gives the caller's fallback instead of reading past the table: with 12
    // reasons, value 12 gives "Unknown".
    return value < Count ? names[value] : unknown;
}

// Little-endian field writers and readers over a packet's bytes.
void PutUint16(uint8* at, uint16 value)
{
    // Low byte first, so 0x1234 is written as 0x34, 0x12.
    at[0] = static_cast<uint8>(value);
    at[1] = static_cast<uint8>(value >> 8);
}
void PutUint32(uint8* at, uint32 value)
{
    // Byte n gets bits 8n to 8n+7, so 0x12345678 becomes 78 56 34 12.
    for (int byte = 0; byte < 4; ++byte) {
        at[byte] = static_cast<uint8>(value >> (8 * byte));
    }
}
void PutFloat(uint8* at, float value)
{
    uint32 bits = 0;
    // The float's IEEE bit pattern is copied through memcpy rather than by reading a float through
    // an integer pointer.
    std::memcpy(&bits, &value, sizeof(bits));
    PutUint32(at, bits);
}
template <size_t Count>
void PutFloats(uint8* at, const std::array<float, Count>& values)
{
    for (size_t index = 0; index < Count; ++index) {
        // Floats take consecutive 4-byte slots, so a 4-float orientation takes 16 bytes and a
        // 3-float vector 12.
        PutFloat(at + 4 * index, values[index]);
    }
}
// Reads the value back as at[0] + 256 * at[1].
uint16 GetUint16(const uint8* at) { return static_cast<uint16>(at[0] | (at[1] << 8)); }
uint32 GetUint32(const uint8* at)
{
    return static_cast<uint32>(at[0]) | (static_cast<uint32>(at[1]) << 8) | (static_cast<uint32>(at[2]) << 16) |
           (static_cast<uint32>(at[3]) << 24);
}
float GetFloat(const uint8* at)
{
    const uint32 bits = GetUint32(at);
    float value = 0.0f;
    std::memcpy(&value, &bits, sizeof(value));
    return value;
}
template <size_t Count>
std::array<float, Count> GetFloats(const uint8* at)
{
    std::array<float, Count> values{};
    for (size_t index = 0; index < Count; ++index) {
        values[index] = GetFloat(at + 4 * index);
    }
    return values;
}
template <size_t Count>
bool AllFinite(const std::array<float, Count>& values)
{
    // True only when no value is NaN or infinite.
    return std::all_of(values.begin(), values.end(), [](float value) { return std::isfinite(value); });
}

// Copies at most fieldSize - 1 characters and leaves the rest of the field 0.
void PutText(uint8* field, size_t fieldSize, const std::string& text)
{
    // Nothing is written after the copied characters, so the terminator and padding are the 0
    // bytes already in StartPacket's zeroed array. fieldSize must be at least 1.
    std::memcpy(field, text.data(), std::min(text.size(), fieldSize - 1));
}

template <size_t Size>
Packet<Size> StartPacket(PacketType type)
{
    // Value-initialized, so every byte not written later stays 0.
    Packet<Size> packet{};
    // Byte 0 holds the total size only when it fits in a byte; a 4100-byte authenticate request
    // gets 0 here.
    packet[0] = static_cast<uint8>(Size < 256 ? Size : 0);
    packet[1] = static_cast<uint8>(type);
    return packet;
}

} // namespace

void ReportPacketSize(const uint8* data, size_t size)
{
    // The type named is the one GetPacketType finds, so a short generic packet is reported under
    // its carried type when byte 2 exists.
    TriggerError(__FILE__, __LINE__, "Packet size(%d) is too small to cast into Type: %s", static_cast<int>(size),
                 GetPacketTypeName(GetPacketType(data, size)).c_str());
}

uint8 GetPacketType(const uint8* data, size_t size)
{
    // Fewer than 2 bytes hold no kind byte. The 255 returned lies outside every name table, so it
    // reads "Unknown PacketType".
    if (size < 2) {
        return Grellwick::InvalidByteValue;
    }
    // Kinds 0 to 2 are the generic ones. Bytes 4, 0, 13, 0 give 13 (PhaseChanged), while a 2-byte
    // packet of kind 1 gives 1 because byte 2 is missing.
    const bool generic = data[1] <= static_cast<uint8>(PacketType::LargePayload);
    return generic && size >= 3 ? data[2] : data[1];
}

std::string GetPacketTypeName(uint8 type) { return NameOr(kPacketTypeNames, type, "Unknown PacketType"); }
std::string GetDisconnectReasonName(uint8 reason) { return NameOr(kDisconnectReasonNames, reason, "Unknown"); }
std::string GetServiceName(uint8 service) { return NameOr(kServiceNames, service, "ERROR: Unknown"); }
uint8 GetNetworkSettingsValue() { return kNetworkSettingsValue; }

bool HasLayoutSize(const uint8* data, size_t size, size_t layoutSize, bool report)
{
    if (size >= layoutSize) {
        return true;
    }
    if (report) {
        ReportPacketSize(data, size);
    }
    return false;
}

void LogPacket(const std::string& direction, const uint8* data, size_t size, const std::string& suffix)
{
    (void)direction;
    (void)suffix;
    const uint8 type = GetPacketType(data, size);
    // Racecar updates and pings are skipped before any size check. A packet under 2 bytes also
    // returns here, before byte 1 is read.
    if (type == static_cast<uint8>(PacketType::RacecarUpdate) || type == static_cast<uint8>(PacketType::PingRequest) ||
        type == static_cast<uint8>(PacketType::PingResponse) || size < 2) {
        return;
    }
    // The test uses byte 1, the kind, not the carried type: a 5-byte tiny packet is reported, an
    // 8-byte small one is not.
    const bool wrongTiny = data[1] == static_cast<uint8>(PacketType::TinyPacket) && size != kTinyPacketSize;
    const bool wrongSmall = data[1] == static_cast<uint8>(PacketType::SmallPacket) && size != kSmallPacketSize;
    if (wrongTiny || wrongSmall) {
        ReportPacketSize(data, size);
    }
}

Packet<kTinyPacketSize> CreateTinyPacket(PacketType type, uint8 value)
{
    // A tiny packet holds size 4, kind 0, the carried type and the value.
    Packet<kTinyPacketSize> packet = StartPacket<kTinyPacketSize>(PacketType::TinyPacket);
    packet[2] = static_cast<uint8>(type);
    packet[3] = value;
    return packet;
}

Packet<kSmallPacketSize> CreateSmallPacket(PacketType type, uint32 value, uint8 byteValue)
{
    Packet<kSmallPacketSize> packet = StartPacket<kSmallPacketSize>(PacketType::SmallPacket);
    packet[2] = static_cast<uint8>(type);
    packet[3] = byteValue;
    // Bytes 4 to 7 hold the 32-bit value and byte 3 the extra byte.
    PutUint32(&packet[4], value);
    return packet;
}

Packet<kPingPacketSize> CreatePingRequestPacket(uint32 clock, uint8 pingId, Channel channel)
{
    // Ids have only 5 bits because bit 5 of the same byte marks the channel.
    if (pingId > kPingIdMask) {
        TriggerError(__FILE__, __LINE__, "Invalid pingid specified for PingPacket.");
    }
    Packet<kPingPacketSize> packet = StartPacket<kPingPacketSize>(PacketType::PingRequest);
    // Id 7 on the fast channel gives 0x27, and id 40 is reported and sent as 8. Byte 3 stays 0 and
    // bytes 4 to 7 carry the clock.
    packet[2] = static_cast<uint8>((pingId & kPingIdMask) | (channel == Channel::Fast ? kPingFastChannelBit : 0));
    PutUint32(&packet[4], clock);
    return packet;
}

Packet<kStartGridSize> CreateStartGridPacket(uint8 gridIndex)
{
    Packet<kStartGridSize> packet = StartPacket<kStartGridSize>(PacketType::StartGrid);
    packet[2] = gridIndex;
    return packet;
}

Packet<kDriverJoinedSize> CreateDriverJoinedPacket(uint8 driverIndex, const std::string& driverLicense,
                                                    const std::string& driverName, bool privileged)
{
    // The test uses >= because each field keeps its last byte for the terminating 0: a
    // 128-character license is reported, 127 fits.
    if (driverLicense.size() >= kDriverLicenseField) {
        TriggerError(__FILE__, __LINE__, "The driverLicense is too large for the join packet.");
    }
    if (driverName.size() >= kDriverNameField) {
        TriggerError(__FILE__, __LINE__, "The driverName is too large for the join packet.");
    }
    Packet<kDriverJoinedSize> packet = StartPacket<kDriverJoinedSize>(PacketType::DriverJoined);
    packet[2] = driverIndex;
    // The license takes bytes 4 to 131, the name 132 to 151 and the privileged flag 152. Byte 3
    // and bytes 153 to 155 stay 0.
    PutText(&packet[4], kDriverLicenseField, driverLicense);
    PutText(&packet[132], kDriverNameField, driverName);
    packet[152] = privileged ? 1 : 0;
    return packet;
}

PacketPose ToPacketPose(const Grellwick::Math::TypedMatrix4<double>& vehicleToWorld)
{
    Grellwick::Math::Matrix4 singlePrecision;
    // All 16 elements are narrowed to float first, so the quaternion comes from the
    // single-precision matrix.
    for (int element = 0; element < 16; ++element) {
        singlePrecision[element] = static_cast<float>(vehicleToWorld[element]);
    }
    const Grellwick::Math::Quaternion rotation = Grellwick::Math::QuaternionFromMatrix(singlePrecision);
    // The translation is read from elements 12, 13 and 14.
    return PacketPose{{rotation.x, rotation.y, rotation.z, rotation.w},
                      {singlePrecision[12], singlePrecision[13], singlePrecision[14]}};
}

Packet<kDriverJoinedSize> CreateDriverJoinedPacket(uint8 driverIndex)
{
    // The driver's table entry supplies the license, name and privilege, which then pass through
    // the length checks of the overload above.
    const GameState::DriverState& driver = GameState::GetDriver(driverIndex);
    return CreateDriverJoinedPacket(driverIndex, driver.GetDriverLicense(), driver.GetDriverName(), driver.IsPrivileged());
}

Packet<kDriverEntersRacecarSize> CreateDriverEntersRacecarPacket(uint8 driverIndex, uint8 racecarIndex,
                                                                  const Grellwick::Math::TypedMatrix4<double>& vehicleToWorld,
                                                                  uint8 physicsModelVariant)
{
    const PacketPose pose = ToPacketPose(vehicleToWorld);
    Packet<kDriverEntersRacecarSize> packet = StartPacket<kDriverEntersRacecarSize>(PacketType::DriverEntersRacecar);
    packet[2] = driverIndex;
    packet[3] = racecarIndex;
    // Orientation fills bytes 4 to 19 and position 20 to 31, so the variant lands in the last
    // byte, 32.
    PutFloats(&packet[4], pose.orientation);
    PutFloats(&packet[20], pose.position);
    packet[32] = physicsModelVariant;
    return packet;
}

std::string GetRacetrackName(const std::string& racetrackPath)
{
    const size_t slash = racetrackPath.rfind('/');
    const std::string fileName = slash == std::string::npos ? racetrackPath : racetrackPath.substr(slash + 1);
    // "tracks/alpine.v2.trk" gives "alpine". Without a slash the whole path is used, and without a
    // dot find gives npos, so substr keeps everything.
    return fileName.substr(0, fileName.find('.'));
}

Packet<kRacetrackResponseSize> CreateRacetrackResponsePacket(uint8 phase, uint8 value, const std::string& racetrackPath,
                                                              int32 phaseTimerMilliseconds)
{
    Packet<kRacetrackResponseSize> packet = StartPacket<kRacetrackResponseSize>(PacketType::RacetrackResponse);
    packet[2] = phase;
    packet[3] = value;
    // The name takes bytes 4 to 35, so at most 31 characters reach the player. The timer's bits
    // follow at 36 to 39, so -1 is sent as 0xFFFFFFFF.
    PutText(&packet[4], kRacetrackNameField, GetRacetrackName(racetrackPath));
    PutUint32(&packet[36], static_cast<uint32>(phaseTimerMilliseconds));
    return packet;
}

Packet<kTimingResultSize> CreateTimingResultPacket(const std::string& driverLicense, const std::string& driverName,
                                                    int32 lapTimeMilliseconds, uint8 byteValue)
{
    Packet<kTimingResultSize> packet = StartPacket<kTimingResultSize>(PacketType::TimingResult);
    // This packet has no carried-type byte, so the license starts at byte 2 (36 bytes), the name
    // at 38 (20), the lap time at 58 and the byte value at 62. Unlike in DriverJoined, a longer
    // text is cut without a report.
    PutText(&packet[2], kTimingLicenseField, driverLicense);
    PutText(&packet[38], kDriverNameField, driverName);
    PutUint32(&packet[58], static_cast<uint32>(lapTimeMilliseconds));
    packet[62] = byteValue;
    return packet;
}

std::optional<TinyPacket> ParseTinyPacket(const uint8* data, size_t size, bool reportShort)
{
    if (!HasLayoutSize(data, size, kTinyPacketSize, reportShort)) {
        return std::nullopt;
    }
    // Byte 2 is the carried type and byte 3 the value; bytes past 3 are ignored.
    return TinyPacket{data[2], data[3]};
}

std::optional<SmallPacket> ParseSmallPacket(const uint8* data, size_t size, bool reportShort)
{
    if (!HasLayoutSize(data, size, kSmallPacketSize, reportShort)) {
        return std::nullopt;
    }
    return SmallPacket{data[2], data[3], GetUint32(&data[4])};
}

std::optional<JoinRequest> ParseJoinRequest(const uint8* data, size_t size, bool reportShort)
{
    if (!HasLayoutSize(data, size, kJoinRequestSize, reportShort)) {
        return std::nullopt;
    }
    // Only bytes 2 to 5 are taken as the version; bytes 6 and 7 are not read.
    return JoinRequest{{data[2], data[3], data[4], data[5]}};
}

std::optional<AuthenticateRequest> ParseAuthenticateRequest(const uint8* data, size_t size, bool reportShort)
{
    if (!HasLayoutSize(data, size, kAuthenticateRequestSize, reportShort)) {
        return std::nullopt;
    }
    // The last byte of the key field counts as 0 whatever was sent.
    const uint8* key = data + kAccessKeyOffset;
    // 4100 - 4 - 1 = 4095 bytes are searched, which matches the 4095-character limit of accessKey.
    const size_t keyField = kAuthenticateRequestSize - kAccessKeyOffset - 1;
    // The length runs to the first 0 byte, or the full 4095 when there is none.
    const size_t length = static_cast<size_t>(std::find(key, key + keyField, 0) - key);
    // The service is read from byte 0, where other packets hold their size;
    // WriteAuthenticateRequest puts it there.
    return AuthenticateRequest{data[0], std::string(reinterpret_cast<const char*>(key), length)};
}

std::optional<RacecarRequest> ParseRacecarRequest(const uint8* data, size_t size, bool reportShort)
{
    if (!HasLayoutSize(data, size, kRacecarRequestSize, reportShort)) {
        return std::nullopt;
    }
    return RacecarRequest{data[2], data[3]};
}

std::optional<PingPacket> ParsePingPacket(const uint8* data, size_t size, bool reportShort)
{
    if (!HasLayoutSize(data, size, kPingPacketSize, reportShort)) {
        return std::nullopt;
    }
    // Reverses CreatePingRequestPacket: 0x27 splits into channel Fast and id 7.
    const Channel channel = (data[2] & kPingFastChannelBit) != 0 ? Channel::Fast : Channel::Safe;
    return PingPacket{static_cast<uint8>(data[2] & kPingIdMask), channel, GetUint32(&data[4])};
}

std::optional<RacecarUpdate> ParseRacecarUpdate(const uint8* data, size_t size, bool reportShort)
{
    if (!HasLayoutSize(data, size, kRacecarUpdateSize, reportShort)) {
        return std::nullopt;
    }
    RacecarUpdate update;
    // The offsets mirror WriteRacecarUpdate: timestamp 2, orientation 6, position 22, linear
    // velocity 34, angular velocity 46, controls 58 to 65, racecar index 66.
    update.timeStamp = GetUint32(&data[2]);
    update.orientation = GetFloats<4>(&data[6]);
    update.position = GetFloats<3>(&data[22]);
    update.linearVelocity = GetFloats<3>(&data[34]);
    update.angularVelocity = GetFloats<3>(&data[46]);
    update.controls = ReceivedControls{GetUint16(&data[58]), GetUint16(&data[60]), GetUint16(&data[62]), GetUint16(&data[64])};
    update.racecarIndex = data[66];
    // Checked after every field is read. A NaN or infinity anywhere gives no value and, unlike a
    // short packet, no report.
    if (!AllFinite(update.orientation) || !AllFinite(update.position) || !AllFinite(update.linearVelocity) ||
        !AllFinite(update.angularVelocity)) {
        return std::nullopt;
    }
    return update;
}

Packet<kAuthenticateRequestSize> WriteAuthenticateRequest(const AuthenticateRequest& request)
{
    Packet<kAuthenticateRequestSize> packet = StartPacket<kAuthenticateRequestSize>(PacketType::AuthenticateRequest);
    // Byte 0 carries the service instead of a size; StartPacket left it 0 because the packet is
    // longer than 255 bytes.
    packet[0] = request.service;
    // The key field spans bytes 4 to 4099. PutText copies at most 4095 characters and leaves byte
    // 4099 as 0, so a longer key is cut without a report.
    PutText(&packet[kAccessKeyOffset], kAuthenticateRequestSize - kAccessKeyOffset, request.accessKey);
    return packet;
}

Packet<kRacecarUpdateSize> WriteRacecarUpdate(const RacecarUpdate& update)
{
    Packet<kRacecarUpdateSize> packet = StartPacket<kRacecarUpdateSize>(PacketType::RacecarUpdate);
    PutUint32(&packet[2], update.timeStamp);
    PutFloats(&packet[6], update.orientation);
    PutFloats(&packet[22], update.position);
    PutFloats(&packet[34], update.linearVelocity);
    PutFloats(&packet[46], update.angularVelocity);
    // The three control values go to bytes 58 to 63, and bytes 64 and 65 stay 0.
    PutUint16(&packet[58], update.controls.steering);
    PutUint16(&packet[60], update.controls.throttle);
    PutUint16(&packet[62], update.controls.brake);
    packet[66] = update.racecarIndex;
    return packet;
}

Packet<kJoinRequestSize> WriteJoinRequest(const JoinRequest& request)
{
    Packet<kJoinRequestSize> packet = StartPacket<kJoinRequestSize>(PacketType::JoinRequest);
    // The four version bytes go to bytes 2 to 5, and bytes 6 and 7 stay 0.
    std::copy(request.version.begin(), request.version.end(), &packet[2]);
    return packet;
}

Packet<kRacecarRequestSize> WriteRacecarRequest(const RacecarRequest& request)
{
    Packet<kRacecarRequestSize> packet = StartPacket<kRacecarRequestSize>(PacketType::RacecarRequest);
    // driverIndex goes in byte 2 and the variant in byte 3, the offsets ParseRacecarRequest reads.
    packet[2] = request.driverIndex;
    packet[3] = request.physicsModelVariant;
    return packet;
}

} // namespace Vellmara::Network
