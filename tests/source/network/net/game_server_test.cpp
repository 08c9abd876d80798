// The dedicated server end to end over loopback: scripted players join,
// authenticate with each connector service (against a stand-in for the
// makers' web service) and with a developer key, take a seat, register their
// fast channel, drive and leave; and the server refuses what it must refuse
// and survives malformed packets while it keeps serving its players.
#include "source/core/services/service_helpers.h"
#include "source/core/services/service_settings.h"
#include "source/network/network_manager.h"
#include "source/network/networked_racecar_controller.h"
#include "source/network/server_packet_handler.h"

#include "scripted_player.h"
#include "source/game_state/race_fixture.h"
#include "source/game_state/test_racetrack.h"
#include "support/log_capture.h"

#include <gtest/gtest.h>

#include <sys/socket.h>

#include <cmath>
#include <limits>
#include <mutex>
#include <thread>

using namespace Vellmara::Network;
using namespace Vellmara::GameState;
using namespace NetTest;
using Corvanix::Core::Services::GetServiceSettings;
using Corvanix::Core::Services::ServiceSettings;

namespace {

// SetUp writes this key to the developer_key file. Developer authentications send it followed
// directly by the driver's name.
constexpr const char* kDeveloperKey = "test-developer-key-7f3a";
constexpr const char* kTrack = "data/racetracks/empty.trk";
// Set as privilegedAccount; the Twitch case with this id gets 1 in DriverJoined byte 152.
constexpr const char* kPrivilegedTwitchId = "12345678";

class GameServerTest : public RaceTest::RaceStateTest {
protected:
    void SetUp() override
    {
        RaceStateTest::SetUp();
        TestRacetrack::SaveLegacyTrack(kTrack, {});
        RaceSessionState::Create(true, kTrack);
        // The key file and default settings are in place before the server starts, and the web
        // service address points at the loopback server below.
        VellmaraTest::WriteWholeFile("developer_key", std::string(kDeveloperKey) + "\n");
        GetServiceSettings() = ServiceSettings();
        GetServiceSettings().webServiceAddress = mWebService.Url("/");
        GetServiceSettings().privilegedAccount = kPrivilegedTwitchId;
        // A short verification limit, so cases where the web service never answers end quickly.
        GetServiceSettings().verifyTotalTimeout = std::chrono::milliseconds(400);
        mPort = FreePort(SOCK_STREAM);
        ASSERT_TRUE(CreateServer(mPort));
        // Tests read client records through this handler, so the server's handler must be a
        // ServerPacketHandler.
        mHandler = dynamic_cast<ServerPacketHandler*>(GetPacketHandler());
        ASSERT_NE(mHandler, nullptr);
    }
    void TearDown() override
    {
        // Closes the server and restores default settings so each test starts from the same state.
        CloseConnection(DisconnectReason::ServerShutdown);
        GetServiceSettings() = ServiceSettings();
        RaceStateTest::TearDown();
    }

    void WebServiceAnswers(HttpAnswer answer)
    {
        // The loopback web server's callback reads mWebAnswer under the same lock.
        std::lock_guard lock(mWebMutex);
        mWebAnswer = std::move(answer);
    }

    // The server's loop: sockets, then one network step, until the player
    // sees what the test waits for.
    bool Serve(ScriptedPlayer& player, const std::function<bool()>& condition)
    {
        // Each round runs the server's Update, lets the player read what arrived, then tests the
        // condition. The result is whatever PumpUntil returns.
        return PumpUntil([&] {
            Update();
            player.Receive();
            return condition();
        });
    }
    // Runs a fixed number of steps with no condition, for checking that something does not happen.
    // Each step advances the network by 0.01 s, updates the server, lets the player read and
    // sleeps 1 ms.
    void ServeSteps(ScriptedPlayer& player, int steps)
    {
        for (int step = 0; step < steps; ++step) {
            Grellwick::Network::UpdateNetwork(0.01f);
            Update();
            player.Receive();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }

    // Joins and authenticates; true when the player received its own DriverJoined.
    bool JoinAndAuthenticate(ScriptedPlayer& player, ServiceType service, const std::string& key)
    {
        // The join must be answered before authenticating. Waiting also on SafeClosed stops early
        // when the server refuses, and the final check turns that into false.
        player.SendSafe(WriteJoinRequest(JoinRequest{kProtocolVersion}));
        if (!Serve(player, [&] { return player.FindSafe(PacketType::JoinResponse) != nullptr; })) {
            return false;
        }
        player.SendSafe(Authenticate(service, key));
        return Serve(player, [&] { return player.FindSafe(PacketType::DriverJoined) != nullptr || player.SafeClosed(); }) &&
               !player.SafeClosed();
    }

    // Registers the fast channel with the token the server hands out.
    bool RegisterFastChannel(ScriptedPlayer& player)
    {
        // Counts the packets already received so the searches below see only responses after this
        // point.
        const size_t from = player.SafePackets().size();
        player.SendSafe(CreateTinyPacket(PacketType::RegistrationStartRequest, 0));
        if (!Serve(player, [&] { return player.FindSafe(PacketType::RegistrationStartResponse, from) != nullptr; })) {
            return false;
        }
        const Bytes start = *player.FindSafe(PacketType::RegistrationStartResponse, from);
        // The token is read as 32 bits at offset 4, and byte 3 of the start response is sent back
        // with it on the fast channel.
        player.SendFast(CreateSmallPacket(PacketType::RegistrationRequest, Uint32At(start, 4), start[3]));
        return Serve(player, [&] { return player.FindSafe(PacketType::RegistrationResponse, from) != nullptr; });
    }

    bool WaitUntilClosed(ScriptedPlayer& player)
    {
        return Serve(player, [&] { return player.SafeClosed(); });
    }

    std::mutex mWebMutex;
    HttpAnswer mWebAnswer;
    // Answers every request with whatever mWebAnswer holds at that moment, whatever was asked.
    LoopbackHttpServer mWebService{[this](const std::string&) {
        std::lock_guard lock(mWebMutex);
        return mWebAnswer;
    }};
    uint16 mPort = 0;
    ServerPacketHandler* mHandler = nullptr;
};

} // namespace

TEST_F(GameServerTest, APlayerJoinsRegistersDrivesAndLeaves)
{
    ScriptedPlayer player(mPort);
    // The developer key followed directly by the name "Rocket"; the DriverJoined checks show how
    // the server splits the two.
    ASSERT_TRUE(JoinAndAuthenticate(player, ServiceType::Developer, std::string(kDeveloperKey) + "Rocket"));
    EXPECT_EQ(RaceSessionState::GetPhase(), RaceSessionPhase::Practice);

    // The join sequence, in order.
    const std::vector<Bytes>& received = player.SafePackets();
    // The first five safe packets must arrive with these types in this order. The checks below
    // read their byte 3.
    const std::vector<uint8> expectedTypes = {4, 8, 5, 13, 19};
    ASSERT_GE(received.size(), expectedTypes.size());
    for (size_t index = 0; index < expectedTypes.size(); ++index) {
        EXPECT_EQ(GetPacketType(received[index].data(), received[index].size()), expectedTypes[index]) << index;
    }
    EXPECT_EQ(received[1][3], 0);   // the driver index
    EXPECT_EQ(received[2][3], 5);   // network settings
    EXPECT_EQ(received[3][3], static_cast<uint8>(RaceSessionPhase::Practice));
    const Bytes& joined = received[4];
    // The license field (offset 4, 128 bytes) shows DEVKEY in place of the key. The name field
    // (offset 132, 20 bytes) holds what followed the key, and byte 152 is 1.
    EXPECT_EQ(TextAt(joined, 4, 128), "DEVKEYRocket");
    EXPECT_EQ(TextAt(joined, 132, 20), "Rocket");
    EXPECT_EQ(joined[152], 1);

    ASSERT_TRUE(RegisterFastChannel(player));
    // After registration the server's record for driver 0 holds a fast connection.
    EXPECT_EQ(mHandler->GetClientRecord(0).fastConnectionId != InvalidConnectionId, true);

    player.SendSafe(CreateTinyPacket(PacketType::RacetrackRequest, 0));
    ASSERT_TRUE(Serve(player, [&] { return player.FindSafe(PacketType::RacetrackResponse) != nullptr; }));
    EXPECT_EQ(TextAt(*player.FindSafe(PacketType::RacetrackResponse), 4, 32), "empty");

    // The 2 in the request comes back at byte 32 of DriverEntersRacecar, and the seated racecar is
    // driven by a NetworkedRacecarController.
    player.SendSafe(WriteRacecarRequest({0, 2}));
    ASSERT_TRUE(Serve(player, [&] { return player.FindSafe(PacketType::DriverEntersRacecar) != nullptr; }));
    EXPECT_EQ((*player.FindSafe(PacketType::DriverEntersRacecar))[32], 2);
    const RacecarIndex racecarIndex = GetDriver(0).GetRacecarIndex();
    ASSERT_TRUE(IsValidRacecarIndex(racecarIndex));
    ASSERT_NE(dynamic_cast<NetworkedRacecarController*>(&GetRacecar(racecarIndex).GetController()), nullptr);

    // The player's update puts the racecar where it says, with its controls.
    RacecarUpdate update;
    update.timeStamp = 10;
    update.orientation = {0.0f, 0.0f, 0.0f, 1.0f};
    update.position = {5.0f, 40.0f, 3.0f};
    update.linearVelocity = {0.0f, 0.0f, -8.0f};
    update.controls = ReceivedControls{32767, 65535, 0, 0};
    update.racecarIndex = racecarIndex.GetValue();
    player.SendFast(WriteRacecarUpdate(update));
    // Elements 12 and 13 of the vehicle-to-world matrix hold x and y. The pose is applied on
    // receipt, while the throttle shows only after the controller's update.
    ASSERT_TRUE(Serve(player, [&] { return GetRacecar(racecarIndex).GetVehicleToWorld()[12] == 5.0; }));
    EXPECT_EQ(GetRacecar(racecarIndex).GetVehicleToWorld()[13], 40.0);
    EXPECT_EQ(GetRacecar(racecarIndex).GetLinearVelocity().z, -8.0);
    GetRacecar(racecarIndex).GetController().CallUpdateControls();
    EXPECT_EQ(GetRacecar(racecarIndex).GetController().mThrottle, 65535);

    // An older update changes nothing.
    update.timeStamp = 9;
    update.position = {-50.0f, 40.0f, 0.0f};
    player.SendFast(WriteRacecarUpdate(update));
    ServeSteps(player, 20);
    EXPECT_EQ(GetRacecar(racecarIndex).GetVehicleToWorld()[12], 5.0);

    // Leaving frees the slot and returns the session to waiting.
    player.SendSafe(CreateTinyPacket(PacketType::Disconnect, 0));
    // Waits for the server to close the connection, then checks that the driver, the racecar, the
    // phase and the safe connection id are all released.
    ASSERT_TRUE(WaitUntilClosed(player));
    EXPECT_FALSE(GetDriver(0).IsEntered());
    EXPECT_FALSE(GetRacecar(racecarIndex).HasDriver());
    EXPECT_EQ(RaceSessionState::GetPhase(), RaceSessionPhase::Waiting);
    EXPECT_EQ(mHandler->GetClientRecord(0).safeConnectionId, InvalidConnectionId);
}

TEST_F(GameServerTest, EachServiceVerifiesItsAccounts)
{
    struct Case {
        ServiceType service;
        const char* reply;
        const char* license;
        const char* name;
        uint8 privileged;
    };
    // Each reply is what the web service returns. The license is the id, given as a number or a
    // string, then @ and the service. The YouTube case shows the control character dropped and the
    // name cut to 19 characters. It also shows the privileged id only counts for Twitch.
    const Case cases[] = {
        {ServiceType::Patreon, R"({"user_info": {"display_name": "alice", "id": 42}})", "42@Patreon", "alice", 0},
        {ServiceType::Twitch, R"({"user_info": {"display_name": "streamer", "id": "12345678"}})", "12345678@Twitch", "streamer", 1},
        {ServiceType::YouTube, R"({"user_info": {"display_name": "tube\u0007r with a very long name", "id": "12345678"}})",
         "12345678@YouTube", "tuber with a very l", 0},
    };
    // Captures Auth logging so the test can check that no access key is written.
    VellmaraTest::LogCapture log("server_log.txt", "Auth", 5);
    for (const Case& test : cases) {
        SCOPED_TRACE(test.license);
        WebServiceAnswers({200, test.reply});
        ScriptedPlayer player(mPort);
        const std::string key = std::string("access-key-") + test.license;
        ASSERT_TRUE(JoinAndAuthenticate(player, test.service, key));
        const Bytes& joined = *player.FindSafe(PacketType::DriverJoined);
        EXPECT_EQ(TextAt(joined, 4, 128), test.license);
        EXPECT_EQ(TextAt(joined, 132, 20), test.name);
        EXPECT_EQ(joined[152], test.privileged);
        EXPECT_FALSE(log.Contains(key));
        player.SendSafe(CreateTinyPacket(PacketType::Disconnect, 0));
        ASSERT_TRUE(WaitUntilClosed(player));
        // Waits until driver slot 0 is free, so each case's player takes slot 0 again.
        ASSERT_TRUE(Serve(player, [] { return !GetDriver(0).IsEntered(); }));
    }
    EXPECT_FALSE(log.Contains(kDeveloperKey));
}

TEST_F(GameServerTest, RefusedAuthenticationsDisconnectWithTheReason)
{
    struct Case {
        const char* name;
        ServiceType service;
        std::string key;
        HttpAnswer answer;
        int reason;
    };
    // Every refusal ends with reason 11. The developer key must open the text and may not appear
    // again after it.
    const std::vector<Case> cases = {
        {"wrong developer key", ServiceType::Developer, "not-the-key-Rocket", {}, 11},
        {"developer key later in the text", ServiceType::Developer, std::string("x") + kDeveloperKey, {}, 11},
        {"developer key repeated in the name", ServiceType::Developer, std::string(kDeveloperKey) + kDeveloperKey, {}, 11},
        {"unknown service", static_cast<ServiceType>(9), "key", {}, 11},
        {"service answers 500", ServiceType::Patreon, "key", {500, "{}"}, 11},
        {"service does not answer", ServiceType::Twitch, "key", {0, "", true}, 11},
        {"service reports an error", ServiceType::YouTube, "key", {200, R"({"error": {"error": "Expired"}})"}, 11},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        WebServiceAnswers(test.answer);
        ScriptedPlayer player(mPort);
        // The refusal closes the safe connection with no DriverJoined and leaves driver 0
        // unentered.
        player.SendSafe(Authenticate(test.service, test.key));
        ASSERT_TRUE(WaitUntilClosed(player));
        EXPECT_EQ(player.SafeDisconnectReason(), test.reason);
        EXPECT_EQ(player.FindSafe(PacketType::DriverJoined), nullptr);
        EXPECT_FALSE(GetDriver(0).IsEntered());
    }

    // A second authentication while one is pending is refused; the first
    // one's failure still ends the connection.
    VellmaraTest::LogCapture log("auth_log.txt", "Auth", 2);
    // The web service never answers, so the Twitch check is still pending when the developer
    // request arrives. That second request is refused and logged, and the connection still ends
    // with 11 once the first check fails.
    WebServiceAnswers({0, "", true});
    ScriptedPlayer player(mPort);
    player.SendSafe(Authenticate(ServiceType::Twitch, "first"));
    player.SendSafe(Authenticate(ServiceType::Developer, std::string(kDeveloperKey) + "Sneaky"));
    ASSERT_TRUE(WaitUntilClosed(player));
    EXPECT_EQ(player.SafeDisconnectReason(), 11);
    EXPECT_EQ(player.FindSafe(PacketType::DriverJoined), nullptr);
    EXPECT_TRUE(log.Contains("Refused another authentication"));

    // No developer key file: every developer request is refused.
    std::remove("developer_key");
    ScriptedPlayer keyless(mPort);
    keyless.SendSafe(Authenticate(ServiceType::Developer, "Rocket"));
    ASSERT_TRUE(WaitUntilClosed(keyless));
    EXPECT_EQ(keyless.SafeDisconnectReason(), 11);
}

TEST_F(GameServerTest, AnAnswerForAPlayerWhoLeftBindsNothing)
{
    // The answer is held back 300 ms, so it arrives after the player below has gone.
    WebServiceAnswers({200, R"({"user_info": {"display_name": "late", "id": 5}})", false, std::chrono::milliseconds(300)});
    {
        ScriptedPlayer player(mPort);
        player.SendSafe(Authenticate(ServiceType::Patreon, "key"));
        // Leaving the block destroys the player, closing its sockets while its verification is
        // pending.
        ServeSteps(player, 3);
    }
    // A new player may well get the same connection id meanwhile.
    ScriptedPlayer next(mPort);
    // The late answer must seat no one: driver 0 stays free, and the new player gets no
    // DriverJoined and stays connected.
    ServeSteps(next, 100);
    EXPECT_FALSE(GetDriver(0).IsEntered());
    EXPECT_EQ(next.FindSafe(PacketType::DriverJoined), nullptr);
    EXPECT_FALSE(next.SafeClosed());
}

TEST_F(GameServerTest, FastChannelTokensRegisterOnlyTheirOwner)
{
    ScriptedPlayer owner(mPort);
    ASSERT_TRUE(JoinAndAuthenticate(owner, ServiceType::Developer, std::string(kDeveloperKey) + "Owner"));
    owner.SendSafe(CreateTinyPacket(PacketType::RegistrationStartRequest, 0));
    ASSERT_TRUE(Serve(owner, [&] { return owner.FindSafe(PacketType::RegistrationStartResponse) != nullptr; }));
    const Bytes start = *owner.FindSafe(PacketType::RegistrationStartResponse);
    const uint32 token = Uint32At(start, 4);
    EXPECT_NE(token, 0u);

    // A wrong token, then the registration on the safe channel, are refused.
    ScriptedPlayer thief(mPort);
    // Flipping the lowest bit gives a different token, which is refused on the fast channel with
    // 11.
    thief.SendFast(CreateSmallPacket(PacketType::RegistrationRequest, token ^ 1, 0));
    ASSERT_TRUE(Serve(thief, [&] { return thief.FastDisconnectReason() >= 0; }));
    EXPECT_EQ(thief.FastDisconnectReason(), 11);
    ScriptedPlayer wrongChannel(mPort);
    // The right token sent on the safe channel closes that connection with reason 2 instead.
    wrongChannel.SendSafe(CreateSmallPacket(PacketType::RegistrationRequest, token, 0));
    ASSERT_TRUE(WaitUntilClosed(wrongChannel));
    EXPECT_EQ(wrongChannel.SafeDisconnectReason(), 2);

    // The right token from another machine's socket is refused, and the
    // token stays its owner's.
    RawSocket stranger(SOCK_DGRAM);
    ASSERT_TRUE(stranger.BindLoopback(0, "127.0.0.2"));
    const Packet<kSmallPacketSize> stolen = CreateSmallPacket(PacketType::RegistrationRequest, token, 0);
    stranger.SendTo(Bytes(stolen.begin(), stolen.end()), mPort);
    Bytes strangerReceived;
    // The server is stepped through the owner's loop while the raw socket is polled until any
    // bytes arrive.
    ASSERT_TRUE(Serve(owner, [&] {
        const Bytes bytes = stranger.ReadAvailable();
        strangerReceived.insert(strangerReceived.end(), bytes.begin(), bytes.end());
        return !strangerReceived.empty();
    }));
    const Packet<kTinyPacketSize> refused = CreateTinyPacket(PacketType::Disconnect, 11);
    // The stranger gets exactly a tiny Disconnect with 11, and the owner still has no fast
    // connection.
    EXPECT_EQ(strangerReceived, Bytes(refused.begin(), refused.end()));
    EXPECT_EQ(mHandler->GetClientRecord(0).fastConnectionId, InvalidConnectionId);

    // The owner registers; sending again is ignored; the token is spent.
    owner.SendFast(CreateSmallPacket(PacketType::RegistrationRequest, token, 0));
    ASSERT_TRUE(Serve(owner, [&] { return owner.FindSafe(PacketType::RegistrationResponse) != nullptr; }));
    // Repeating the registration with the spent token must not produce a second
    // RegistrationResponse over 20 steps.
    owner.SendFast(CreateSmallPacket(PacketType::RegistrationRequest, token, 0));
    ServeSteps(owner, 20);
    size_t responses = 0;
    for (const Bytes& packet : owner.SafePackets()) {
        responses += GetPacketType(packet.data(), packet.size()) == static_cast<uint8>(PacketType::RegistrationResponse) ? 1 : 0;
    }
    EXPECT_EQ(responses, 1u);

    ScriptedPlayer late(mPort);
    // A new connection using the spent token is refused with 11, while the owner's fast channel
    // stays open (-1) and its safe one stays open too.
    late.SendFast(CreateSmallPacket(PacketType::RegistrationRequest, token, 0));
    ASSERT_TRUE(Serve(late, [&] { return late.FastDisconnectReason() >= 0; }));
    EXPECT_EQ(late.FastDisconnectReason(), 11);
    EXPECT_EQ(owner.FastDisconnectReason(), -1);
    EXPECT_FALSE(owner.SafeClosed());
}

TEST_F(GameServerTest, MalformedPacketsLeaveTheServerServingItsPlayer)
{
    VellmaraTest::ErrorRecorder errors; // short packets are reported; the server goes on
    ScriptedPlayer player(mPort);
    ASSERT_TRUE(JoinAndAuthenticate(player, ServiceType::Developer, std::string(kDeveloperKey) + "Steady"));
    ASSERT_TRUE(RegisterFastChannel(player));
    player.SendSafe(WriteRacecarRequest({0, 1}));
    ASSERT_TRUE(Serve(player, [&] { return GetDriver(0).IsInRacecar(); }));
    const RacecarIndex racecarIndex = GetDriver(0).GetRacecarIndex();
    const Matrix4d poseBefore = GetRacecar(racecarIndex).GetVehicleToWorld();

    // Every packet type cut short and made longer, from a stranger.
    std::vector<Bytes> malformed;
    // Types run past kNumberOfPacketTypes to include unknown ones. Byte 0 holds the length and
    // byte 1 the type, and a 1-byte packet has no type byte.
    for (uint8 type = 0; type <= kNumberOfPacketTypes + 2; ++type) {
        for (const size_t size : {size_t{1}, size_t{2}, size_t{3}, size_t{7}, size_t{66}, size_t{200}}) {
            Bytes packet(size, 0);
            packet[0] = static_cast<uint8>(size);
            if (size > 1) {
                packet[1] = type;
            }
            malformed.push_back(packet);
        }
    }
    malformed.push_back({12, 2, 7, 1, 1, 2});                    // a chunk claiming more than it carries
    malformed.push_back({4, 2, 7, 1});                           // an empty last chunk
    malformed.push_back({8, 0, 16, 0, 0, 0, 0, 0});              // a racetrack request for driver 0 from a stranger
    malformed.push_back({4, 0, 22, 0});                          // leaving driver 0's racecar from a stranger
    malformed.push_back({4, 0, 23, 0});                          // resetting racecar 0 from a stranger
    malformed.push_back({4, 24, 0, 1});                          // a racecar request for driver 0
    for (const Bytes& packet : malformed) {
        // Each malformed packet comes from a fresh connection over both channels, with three steps
        // to handle it.
        ScriptedPlayer stranger(mPort);
        stranger.SendSafe(packet);
        stranger.SendFast(packet);
        ServeSteps(stranger, 3);
        player.Receive(); // the player keeps answering its pings
    }

    // From the player itself: updates with numbers that are not finite, for
    // another racecar, a foreign driver index, and a flood of joins.
    RacecarUpdate update;
    update.timeStamp = 50;
    update.orientation = {0.0f, 0.0f, 0.0f, 1.0f};
    update.racecarIndex = racecarIndex.GetValue();
    // Positions of NaN and infinity must leave the pose unchanged; this is checked at the end.
    for (const float bad : {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity()}) {
        update.position = {bad, 1.0f, 1.0f};
        player.SendFast(WriteRacecarUpdate(update));
    }
    update.position = {1.0f, 1.0f, 1.0f};
    // Racecar 7 is not the player's, and the racecar request names driver 5 rather than the
    // player's own driver 0.
    update.racecarIndex = 7;
    player.SendFast(WriteRacecarUpdate(update));
    player.SendSafe(WriteRacecarRequest({5, 1}));
    // Fifty extra joins must bring no JoinResponse beyond the one from joining.
    for (int join = 0; join < 50; ++join) {
        player.SendSafe(WriteJoinRequest(JoinRequest{kProtocolVersion}));
    }
    // Clearing here makes the count below cover only the twenty packets that follow.
    errors.Clear();
    for (int repeat = 0; repeat < 20; ++repeat) {
        // Three bytes, one shorter than the 4-byte packets such as {4, 0, 23, 0} above.
        player.SendSafe(Bytes{3, 0, 23});
    }
    ServeSteps(player, 30);

    // The player is still served, and nothing of the above took effect.
    player.SendSafe(CreateTinyPacket(PacketType::RacetrackRequest, 0));
    ASSERT_TRUE(Serve(player, [&] { return player.FindSafe(PacketType::RacetrackResponse) != nullptr; }));
    EXPECT_EQ(GetRacecar(racecarIndex).GetVehicleToWorld()[12], poseBefore[12]);
    EXPECT_FALSE(player.SafeClosed());
    size_t joinResponses = 0;
    for (const Bytes& packet : player.SafePackets()) {
        joinResponses += GetPacketType(packet.data(), packet.size()) == static_cast<uint8>(PacketType::JoinResponse) ? 1 : 0;
    }
    // Exactly one JoinResponse in all, the one from the original join.
    EXPECT_EQ(joinResponses, 1u);
    // Short packets from one player are reported once.
    size_t shortReports = 0;
    for (const std::string& message : errors.Messages()) {
        shortReports += message.find("is too small to cast") != std::string::npos ? 1 : 0;
    }
    EXPECT_EQ(shortReports, 1u);
    EXPECT_TRUE(GetDriver(0).IsEntered());
    EXPECT_EQ(player.FastDisconnectReason(), -1);
}

TEST_F(GameServerTest, SilentConnectionsTimeOut)
{
    ScriptedPlayer player(mPort);
    ASSERT_TRUE(JoinAndAuthenticate(player, ServiceType::Developer, std::string(kDeveloperKey) + "Quiet"));
    // With pings unanswered, the server closes the safe connection with PingTimeout.
    player.SetAnswerPings(false);
    ASSERT_TRUE(WaitUntilClosed(player));
    EXPECT_EQ(player.SafeDisconnectReason(), static_cast<int>(DisconnectReason::PingTimeout));

    ScriptedPlayer unregistered(mPort);
    // A fast packet from a connection that never registered ends with UnregisteredTimeout on the
    // fast channel.
    unregistered.SendFast(CreateTinyPacket(PacketType::RacecarReset, 0));
    ASSERT_TRUE(Serve(unregistered, [&] { return unregistered.FastDisconnectReason() >= 0; }));
    EXPECT_EQ(unregistered.FastDisconnectReason(), static_cast<int>(DisconnectReason::UnregisteredTimeout));
    ASSERT_TRUE(WaitUntilClosed(unregistered)); // and its safe connection never authenticated
}
