// The game protocol's packets: classification and names, exact bytes of the
// builders, a round trip of every packet type, text fields cut to size, and
// packets of the wrong size or with numbers that are not finite.
#include "source/network/network_packets.h"

#include "support/test_support.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <vector>

using namespace Vellmara::Network;
using Bytes = std::vector<uint8>;

namespace {

template <size_t Size>
Bytes ToBytes(const Packet<Size>& packet)
{
    return Bytes(packet.begin(), packet.end());
}

std::string TextAt(const Bytes& packet, size_t offset, size_t field)
{
    const char* start = reinterpret_cast<const char*>(packet.data() + offset);
    return std::string(start, strnlen(start, field));
}

// A unit quaternion (0.36 + 0.64 = 1), finite numbers throughout, a time stamp with four distinct
// bytes and steering with two distinct bytes, so a byte-order or offset mistake shows up in the
// checks.
RacecarUpdate SampleUpdate()
{
    RacecarUpdate update;
    update.timeStamp = 0x01020304;
    update.orientation = {0.0f, 0.6f, 0.0f, 0.8f};
    update.position = {1.5f, -2.0f, 300.25f};
    update.linearVelocity = {10.0f, 0.0f, -3.5f};
    update.angularVelocity = {0.0f, 0.25f, 0.0f};
    update.controls = ReceivedControls{0x1234, 0xFFFF, 7, 0};
    update.racecarIndex = 0;
    return update;
}

} // namespace

TEST(NetworkPacketsTest, PacketTypeOfABufferAndTheNames)
{
    struct Case {
        Bytes bytes;
        uint8 type;
    };
    // Each case pairs a raw buffer with the type GetPacketType must report; the empty and one-byte
    // buffers must give 255.
    const Case cases[] = {
        {{}, 255},           {{4}, 255},           {{2, 0}, 0},         {{3, 0, 9}, 9},
        {{4, 1, 11, 0}, 11}, {{5, 2, 7, 0, 1}, 7}, {{8, 30, 0, 0}, 30}, {{3, 200, 5}, 200},
    };
    for (const Case& test : cases) {
        // Streaming the size names the failing case in the output.
        EXPECT_EQ(GetPacketType(test.bytes.data(), test.bytes.size()), test.type) << test.bytes.size();
    }

    // The name lookups are checked on either side of each table's last known value: 32 and 33 for
    // packet types, 11 and 12 for disconnect reasons, 4 and 5 for services.
    EXPECT_EQ(GetPacketTypeName(0), "TinyPacket");
    EXPECT_EQ(GetPacketTypeName(26), "MultiRacecarUpdate");
    EXPECT_EQ(GetPacketTypeName(32), "PingSyncReady");
    EXPECT_EQ(GetPacketTypeName(33), "Unknown PacketType");
    EXPECT_EQ(GetPacketTypeName(255), "Unknown PacketType");
    EXPECT_EQ(GetDisconnectReasonName(11), "InvalidInformation");
    EXPECT_EQ(GetDisconnectReasonName(12), "Unknown");
    EXPECT_EQ(GetServiceName(4), "Developer");
    EXPECT_EQ(GetServiceName(5), "ERROR: Unknown");
    EXPECT_EQ(GetNetworkSettingsValue(), 5);
}

TEST(NetworkPacketsTest, BuildersWriteTheExactBytes)
{
    VellmaraTest::ErrorRecorder errors;
    // Whole byte vectors are compared, so any change to a field's offset, width or byte order
    // fails here.
    EXPECT_EQ(ToBytes(CreateTinyPacket(PacketType::Disconnect, 11)), (Bytes{0x04, 0x00, 0x06, 0x0B}));
    EXPECT_EQ(ToBytes(CreateSmallPacket(PacketType::RegistrationStartResponse, 258, 0)),
              (Bytes{0x08, 0x01, 0x0A, 0x00, 0x02, 0x01, 0x00, 0x00}));
    EXPECT_EQ(ToBytes(CreatePingRequestPacket(1000, 31, Channel::Fast)),
              (Bytes{0x08, 0x1E, 0x3F, 0x00, 0xE8, 0x03, 0x00, 0x00}));
    EXPECT_EQ(ToBytes(CreateStartGridPacket(2)), (Bytes{3, 15, 2}));
    // Valid arguments must not raise any error.
    EXPECT_TRUE(errors.Empty());

    // A ping id of 32 still yields a packet but raises the error checked below.
    EXPECT_EQ(ToBytes(CreatePingRequestPacket(1000, 32, Channel::Safe)),
              (Bytes{0x08, 0x1E, 0x00, 0x00, 0xE8, 0x03, 0x00, 0x00}));
    EXPECT_TRUE(errors.Contains("Invalid pingid specified for PingPacket."));
}

TEST(NetworkPacketsTest, EveryPacketTypeKeepsItsSizeTypeAndFields)
{
    VellmaraTest::ErrorRecorder errors;
    // Only the entries set below are given; the quaternion and position checked later are derived
    // from them.
    Grellwick::Math::TypedMatrix4<double> turnedAndMoved;
    turnedAndMoved[0] = 0.0;  // a quarter turn about y
    turnedAndMoved[2] = -1.0;
    turnedAndMoved[8] = 1.0;
    turnedAndMoved[10] = 0.0;
    turnedAndMoved[12] = 4.0;
    turnedAndMoved[13] = 5.0;
    turnedAndMoved[14] = 6.0;

    struct Case {
        PacketType type;
        Bytes packet;
        size_t size;
    };
    // Helpers that build a tiny or small packet and copy it into a byte vector.
    const auto tiny = [](PacketType type, uint8 value) { return ToBytes(CreateTinyPacket(type, value)); };
    const auto small = [](PacketType type, uint32 value, uint8 byte) { return ToBytes(CreateSmallPacket(type, value, byte)); };
    const std::vector<Case> cases = {
        {PacketType::JoinRequest, ToBytes(WriteJoinRequest(JoinRequest{kProtocolVersion})), 8},
        {PacketType::JoinResponse, tiny(PacketType::JoinResponse, 0), 4},
        {PacketType::NetworkSettings, tiny(PacketType::NetworkSettings, 5), 4},
        {PacketType::Disconnect, tiny(PacketType::Disconnect, 3), 4},
        {PacketType::AuthenticateRequest, ToBytes(WriteAuthenticateRequest({2, "key"})), 4100},
        {PacketType::AuthenticateResponse, tiny(PacketType::AuthenticateResponse, 0), 4},
        {PacketType::RegistrationStartRequest, tiny(PacketType::RegistrationStartRequest, 0), 4},
        {PacketType::RegistrationStartResponse, small(PacketType::RegistrationStartResponse, 99, 0), 8},
        {PacketType::RegistrationRequest, small(PacketType::RegistrationRequest, 99, 0), 8},
        {PacketType::RegistrationResponse, tiny(PacketType::RegistrationResponse, 0), 4},
        {PacketType::PhaseChanged, small(PacketType::PhaseChanged, 3000, 2), 8},
        {PacketType::RaceSessionTimer, small(PacketType::RaceSessionTimer, 1, 0), 8},
        {PacketType::StartGrid, ToBytes(CreateStartGridPacket(0)), 3},
        {PacketType::RacetrackRequest, tiny(PacketType::RacetrackRequest, 0), 4},
        {PacketType::RacetrackResponse, ToBytes(CreateRacetrackResponsePacket(2, 0, "data/racetracks/speed.bowl.trk", -5)), 40},
        {PacketType::RacetrackLoaded, tiny(PacketType::RacetrackLoaded, 0), 4},
        {PacketType::DriverJoined, ToBytes(CreateDriverJoinedPacket(0, "42@Patreon", "alice", true)), 156},
        {PacketType::DriverLeft, tiny(PacketType::DriverLeft, 0), 4},
        {PacketType::DriverEntersRacecar, ToBytes(CreateDriverEntersRacecarPacket(0, 0, turnedAndMoved, 3)), 33},
        {PacketType::DriverLeavesRacecar, tiny(PacketType::DriverLeavesRacecar, 0), 4},
        {PacketType::RacecarReset, tiny(PacketType::RacecarReset, 0), 4},
        {PacketType::RacecarRequest, ToBytes(WriteRacecarRequest({0, 2})), 4},
        {PacketType::RacecarUpdate, ToBytes(WriteRacecarUpdate(SampleUpdate())), 67},
        {PacketType::TimingReset, tiny(PacketType::TimingReset, 0), 4},
        {PacketType::TimingResult, ToBytes(CreateTimingResultPacket("42@Patreon", "alice", 61234, 1)), 63},
        {PacketType::PingRequest, ToBytes(CreatePingRequestPacket(77, 5, Channel::Safe)), 8},
        {PacketType::PingSyncReady, tiny(PacketType::PingSyncReady, 0), 4},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(GetPacketTypeName(static_cast<uint8>(test.type)));
        // ASSERT stops this case on a size mismatch, so the indexing below stays within the
        // packet.
        ASSERT_EQ(test.packet.size(), test.size);
        EXPECT_EQ(GetPacketType(test.packet.data(), test.packet.size()), static_cast<uint8>(test.type));
        // The first byte holds the length only for packets below 256 bytes; 4100 would not fit in
        // one byte.
        if (test.size < 256) {
            EXPECT_EQ(test.packet[0], test.size);
        }
        // The trace hook sees every well-formed packet; the empty check after the loop proves it
        // reported none of them.
        LogPacket("Sending", test.packet.data(), test.packet.size(), "");
    }
    EXPECT_TRUE(errors.Empty());

    // Packets the server reads come back field by field.
    const Bytes join = ToBytes(WriteJoinRequest(JoinRequest{kProtocolVersion}));
    EXPECT_EQ(ParseJoinRequest(join.data(), join.size())->version, kProtocolVersion);
    // 0xA1B2C3D4 has four distinct bytes, so a swapped byte order in the parsed value would fail.
    const Bytes small8 = small(PacketType::RegistrationRequest, 0xA1B2C3D4, 7);
    const SmallPacket parsedSmall = *ParseSmallPacket(small8.data(), small8.size());
    EXPECT_EQ(parsedSmall.carriedType, 11);
    EXPECT_EQ(parsedSmall.byteValue, 7);
    EXPECT_EQ(parsedSmall.value, 0xA1B2C3D4u);
    const Bytes request = ToBytes(WriteRacecarRequest({0, 2}));
    EXPECT_EQ(ParseRacecarRequest(request.data(), request.size())->physicsModelVariant, 2);
    const Bytes ping = ToBytes(CreatePingRequestPacket(77, 5, Channel::Fast));
    const PingPacket parsedPing = *ParsePingPacket(ping.data(), ping.size());
    EXPECT_EQ(parsedPing.pingId, 5);
    EXPECT_EQ(parsedPing.channel, Channel::Fast);
    EXPECT_EQ(parsedPing.clock, 77u);

    const Bytes update = ToBytes(WriteRacecarUpdate(SampleUpdate()));
    const RacecarUpdate parsedUpdate = *ParseRacecarUpdate(update.data(), update.size());
    EXPECT_EQ(parsedUpdate.timeStamp, 0x01020304u);
    EXPECT_EQ(parsedUpdate.orientation, SampleUpdate().orientation);
    EXPECT_EQ(parsedUpdate.position, SampleUpdate().position);
    EXPECT_EQ(parsedUpdate.linearVelocity, SampleUpdate().linearVelocity);
    EXPECT_EQ(parsedUpdate.angularVelocity, SampleUpdate().angularVelocity);
    EXPECT_EQ(parsedUpdate.controls.steering, 0x1234);
    EXPECT_EQ(parsedUpdate.controls.throttle, 0xFFFF);
    EXPECT_EQ(parsedUpdate.controls.brake, 7);
    // Steering 0x1234 sits little-endian at bytes 58 and 59, after the thirteen floats that start
    // at byte 6.
    EXPECT_EQ(update[58], 0x34);
    EXPECT_EQ(update[59], 0x12);

    // A 5000-character key is cut to 4095 characters, leaving room for the terminator in the
    // packet's last byte.
    std::string longKey(5000, 'k');
    const Bytes authenticate = ToBytes(WriteAuthenticateRequest({4, longKey}));
    const AuthenticateRequest parsedKey = *ParseAuthenticateRequest(authenticate.data(), authenticate.size());
    EXPECT_EQ(parsedKey.service, 4);
    EXPECT_EQ(parsedKey.accessKey, std::string(4095, 'k'));
    Bytes unterminated = authenticate;
    // With the last byte overwritten, the parser still stops at 4095 characters and does not read
    // past the packet.
    unterminated[4099] = 'k';
    EXPECT_EQ(ParseAuthenticateRequest(unterminated.data(), unterminated.size())->accessKey.size(), 4095u);

    // Packets the server sends, read at their offsets.
    const Bytes enters = ToBytes(CreateDriverEntersRacecarPacket(0, 0, turnedAndMoved, 3));
    // A quarter turn has a half angle of 45 degrees, so the y and w parts are sin 45° = cos 45° =
    // √0.5 ≈ 0.7071, and x and z are 0.
    const float expectedOrientation[4] = {0.0f, std::sqrt(0.5f), 0.0f, std::sqrt(0.5f)};
    for (int component = 0; component < 4; ++component) {
        float value = 0.0f;
        std::memcpy(&value, &enters[4 + 4 * component], 4);
        // The absolute value is compared because q and -q stand for the same rotation, so either
        // sign may be written.
        EXPECT_NEAR(std::fabs(value), expectedOrientation[component], 1e-6f) << component;
    }
    float x = 0.0f;
    std::memcpy(&x, &enters[20], 4);
    // x comes from matrix entry 12, set to 4.0 above, and is written at byte 20, after the four
    // quaternion floats at 4 through 19.
    EXPECT_EQ(x, 4.0f);
    // The last argument lands in the final byte of the 33-byte packet.
    EXPECT_EQ(enters[32], 3);

    const Bytes joined = ToBytes(CreateDriverJoinedPacket(0, "42@Patreon", "alice", true));
    // Text fields of 128 bytes at offset 4 and 20 bytes at offset 132, then the flag at byte 152.
    EXPECT_EQ(TextAt(joined, 4, 128), "42@Patreon");
    EXPECT_EQ(TextAt(joined, 132, 20), "alice");
    EXPECT_EQ(joined[152], 1);

    const Bytes track = ToBytes(CreateRacetrackResponsePacket(2, 0, "data/racetracks/speed.bowl.trk", -5));
    EXPECT_EQ(track[2], 2);
    // The name field holds only the track name cut from the path, not the path itself.
    EXPECT_EQ(TextAt(track, 4, 32), "speed");
    // -5 as a little-endian 32-bit two's complement value: 0xFB is 256 - 5, and the other bytes
    // are all 0xFF.
    EXPECT_EQ((Bytes{track[36], track[37], track[38], track[39]}), (Bytes{0xFB, 0xFF, 0xFF, 0xFF}));

    const Bytes result = ToBytes(CreateTimingResultPacket("42@Patreon", "alice", 61234, 1));
    EXPECT_EQ(TextAt(result, 2, 36), "42@Patreon");
    EXPECT_EQ(TextAt(result, 38, 20), "alice");
    // 61234 = 0xEF32, written little-endian as 0x32, 0xEF, 0, 0, followed by the last argument 1.
    EXPECT_EQ((Bytes{result[58], result[59], result[60], result[61], result[62]}), (Bytes{0x32, 0xEF, 0x00, 0x00, 1}));
}

TEST(NetworkPacketsTest, TextsAreCutToTheirFields)
{
    VellmaraTest::ErrorRecorder errors;
    // 127 and 19 characters exactly fill the 128- and 20-byte fields with their terminators, so
    // nothing is cut and no error is raised.
    const Bytes fits = ToBytes(CreateDriverJoinedPacket(0, std::string(127, 'L'), std::string(19, 'n'), false));
    EXPECT_EQ(TextAt(fits, 132, 20), std::string(19, 'n'));
    EXPECT_EQ(TextAt(fits, 4, 128), std::string(127, 'L'));
    EXPECT_TRUE(errors.Empty());

    // One character more in each: the texts are cut to 127 and 19, with the terminator in the last
    // byte of each field (4 + 128 - 1 = 131 and 132 + 20 - 1 = 151).
    const Bytes cut = ToBytes(CreateDriverJoinedPacket(0, std::string(128, 'L'), std::string(20, 'n'), false));
    EXPECT_EQ(TextAt(cut, 132, 20), std::string(19, 'n'));
    EXPECT_EQ(cut[151], 0);
    EXPECT_EQ(cut[131], 0);
    EXPECT_TRUE(errors.Contains("The driverName is too large for the join packet."));
    EXPECT_TRUE(errors.Contains("The driverLicense is too large for the join packet."));

    struct Case {
        const char* path;
        std::string name;
    };
    // The name is the text after the last slash, up to its first dot: "speed.bowl.trk" gives
    // "speed", and a trailing slash or a leading dot gives an empty name.
    for (const Case& test : {Case{"data/racetracks/speed.bowl.trk", "speed"}, Case{"plain", "plain"},
                             Case{"a/b/", ""}, Case{".hidden", ""}}) {
        EXPECT_EQ(GetRacetrackName(test.path), test.name) << test.path;
    }
    // 40 characters are cut to 31 in the 32-byte field, leaving room for the terminator.
    const Bytes longName = ToBytes(CreateRacetrackResponsePacket(0, 0, std::string(40, 'r'), 0));
    EXPECT_EQ(TextAt(longName, 4, 32), std::string(31, 'r'));
}

TEST(NetworkPacketsTest, ShortPacketsAreRefusedBeforeAnyFieldAndLongOnesReadFromTheStart)
{
    using Parser = std::function<bool(const uint8*, size_t, bool)>;
    struct Case {
        const char* name;
        Bytes whole;
        Parser parse;
    };
    const std::vector<Case> cases = {
        {"tiny", ToBytes(CreateTinyPacket(PacketType::RacetrackRequest, 0)),
         [](const uint8* data, size_t size, bool report) { return ParseTinyPacket(data, size, report).has_value(); }},
        {"small", ToBytes(CreateSmallPacket(PacketType::RegistrationRequest, 1, 0)),
         [](const uint8* data, size_t size, bool report) { return ParseSmallPacket(data, size, report).has_value(); }},
        {"join", ToBytes(WriteJoinRequest(JoinRequest{kProtocolVersion})),
         [](const uint8* data, size_t size, bool report) { return ParseJoinRequest(data, size, report).has_value(); }},
        {"authenticate", ToBytes(WriteAuthenticateRequest({1, "key"})),
         [](const uint8* data, size_t size, bool report) { return ParseAuthenticateRequest(data, size, report).has_value(); }},
        {"racecar request", ToBytes(WriteRacecarRequest({0, 1})),
         [](const uint8* data, size_t size, bool report) { return ParseRacecarRequest(data, size, report).has_value(); }},
        {"ping", ToBytes(CreatePingRequestPacket(5, 1, Channel::Safe)),
         [](const uint8* data, size_t size, bool report) { return ParsePingPacket(data, size, report).has_value(); }},
        {"racecar update", ToBytes(WriteRacecarUpdate(SampleUpdate())),
         [](const uint8* data, size_t size, bool report) { return ParseRacecarUpdate(data, size, report).has_value(); }},
    };
    // Each parser gets a buffer one byte short, once reporting and once silent, and then one three
    // bytes too long.
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        VellmaraTest::ErrorRecorder errors;
        // The shorter copy lives in its own buffer, so reading a byte past
        // it is caught by the address sanitizer.
        const std::vector<uint8> shorter(test.whole.begin(), test.whole.end() - 1);
        // With reporting on, a short buffer is refused with an error naming its size.
        EXPECT_FALSE(test.parse(shorter.data(), shorter.size(), true));
        EXPECT_TRUE(errors.Contains("Packet size(" + std::to_string(shorter.size()) + ") is too small to cast into Type: "));
        errors.Clear();
        // With reporting off, the same refusal raises no error at all.
        EXPECT_FALSE(test.parse(shorter.data(), shorter.size(), false));
        EXPECT_TRUE(errors.Empty());

        Bytes longer = test.whole;
        longer.insert(longer.end(), 3, 0xEE);
        // Trailing bytes are ignored; a longer buffer parses from its start without any error.
        EXPECT_TRUE(test.parse(longer.data(), longer.size(), true));
        EXPECT_TRUE(errors.Empty());
    }

    // A tiny or small packet of the wrong size is reported by the trace hook.
    VellmaraTest::ErrorRecorder errors;
    // Five bytes carrying the Disconnect type, one more than a tiny packet's four.
    const Bytes longTiny = {5, 0, 6, 0, 0};
    LogPacket("Receiving", longTiny.data(), longTiny.size(), "from 0");
    EXPECT_TRUE(errors.Contains("Packet size(5) is too small to cast into Type: Disconnect"));
}

TEST(NetworkPacketsTest, UpdatesWithNumbersThatAreNotFiniteAreRefused)
{
    const float notFinite[] = {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                               -std::numeric_limits<float>::infinity()};
    // The thirteen floats (four for orientation and three each for position and both velocities)
    // fill bytes 6 through 57; 6 + 13 × 4 = 58, where the controls begin.
    for (size_t offset = 6; offset < 58; offset += 4) {
        for (const float value : notFinite) {
            // A fresh packet for each case, so exactly one float is not finite and the refusal can
            // only be due to it.
            Bytes update = ToBytes(WriteRacecarUpdate(SampleUpdate()));
            std::memcpy(&update[offset], &value, 4);
            EXPECT_FALSE(ParseRacecarUpdate(update.data(), update.size()).has_value()) << offset;
        }
    }
}
