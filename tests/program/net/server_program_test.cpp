// The real dedicated server, started as an operator starts it:
// "--server --headless" on a free port from the environment, with a stand-in
// for the makers' web service on loopback (status file and key verification,
// both named in "settings.cfg" of a user data folder of its own) and a
// developer key in its working folder. Scripted players join, authenticate,
// take a seat, race and leave; SIGTERM ends the server cleanly, with a log
// that holds no key.
#include "program/program_process.h"
#include "source/game_state/test_racetrack.h"
#include "source/network/large_payload_handler.h"
#include "source/network/net/scripted_player.h"
#include "source/network/networked_racecar_controller.h"
#include "source/network/server_packet_handler.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <sys/socket.h>

#include <algorithm>
#include <cmath>
#include <csignal>
#include <cstring>
#include <mutex>
#include <thread>

using namespace Vellmara::Network;
using namespace NetTest;
using ProgramTest::ProgramProcess;
using ProgramTest::WaitFor;
using VellmaraTest::ReadWholeFile;
using VellmaraTest::WriteWholeFile;

namespace {

constexpr const char* kDeveloperKey = "program-test-developer-key-51c2";
constexpr const char* kPatreonKey = "program-test-patreon-key-9e0d";
constexpr std::chrono::seconds kStartBound{120};
constexpr std::chrono::seconds kStepBound{30};
// Free ports tried for one server start.
constexpr int kPortAttempts = 5;

class ServerProgramTest : public testing::Test {
protected:
    void SetUp() override
    {
        mRoot = std::filesystem::current_path() / testing::UnitTest::GetInstance()->current_test_info()->name();
        std::filesystem::create_directories(mRoot / "work");
        std::filesystem::create_directories(UserFolder());
        WriteRacetrack();
        WriteWholeFile((mRoot / "work" / "developer_key").string(), std::string(kDeveloperKey) + "\n");
        WriteWholeFile(UserFile("settings.cfg"), "{ \"status_file_address\": \"" + mWebService.Url("/t/vellmara_status.json") +
                                                     "\", \"web_service_address\": \"" + mWebService.Url("/") + "\" }");
        mPort = FreePort(SOCK_STREAM);
    }
    void TearDown() override
    {
        mServer.reset();
        std::filesystem::remove_all(mRoot);
    }

    std::filesystem::path UserFolder() const { return mRoot / "xdg" / "Corvanix" / "Vellmara"; }
    std::string UserFile(const std::string& name) const { return (UserFolder() / name).string(); }
    std::string Log() const { return ReadWholeFile(UserFile("client_log.txt")); }

    // Starts the server on the chosen port.
    void StartServer(const std::vector<std::string>& options)
    {
        std::vector<std::string> arguments = {VELLMARA_PROGRAM, "--server", "--headless"};
        arguments.insert(arguments.end(), options.begin(), options.end());
        mServer = std::make_unique<ProgramProcess>(
            arguments, mRoot / "work",
            std::map<std::string, std::string>{{"XDG_DATA_HOME", (mRoot / "xdg").string()},
                                               {"HOME", mRoot.string()},
                                               {"GAME_PORT", std::to_string(mPort)}});
    }
    // Starts the server on a free port and waits until its race session
    // exists. Tests run side by side and open thousands of sockets, so one of
    // them may take the port between its choice and the server's bind: the
    // server then ends with 1 and is started again on another port.
    void StartHosting(const std::vector<std::string>& options)
    {
        for (int attempt = 1; attempt <= kPortAttempts; ++attempt) {
            mServer.reset();
            std::filesystem::remove(UserFile("client_log.txt")); // a last start's log
            StartServer(options);
            if (!WaitForLog("Loading racetrack") || !PortWasTaken() || attempt == kPortAttempts) {
                return; // the caller's own wait tells what went wrong
            }
            mServer->WaitForExit(kStepBound);
            mPort = FreePort(SOCK_STREAM);
        }
    }
    bool PortWasTaken() const
    {
        const std::string log = Log();
        return log.find("Failed to bind socket on port") != std::string::npos ||
               log.find("cannot be opened: Address already in use") != std::string::npos;
    }
    bool WaitForLog(const std::string& text, std::chrono::seconds bound = kStartBound) const
    {
        return WaitFor([&] { return Log().find(text) != std::string::npos; }, bound);
    }
    // The exit code after SIGTERM, or -1.
    int Terminate(int signal = SIGTERM)
    {
        mServer->Signal(signal);
        return mServer->WaitForExit(kStepBound);
    }
    std::string Diagnosis() const { return Log() + "\n--- output ---\n" + mServer->Output(); }

    std::vector<std::string> WebRequests()
    {
        std::lock_guard lock(mWebMutex);
        return mWebRequests;
    }

    // Key verifications are then answered (refused) only after the delay;
    // the most that were under way at once is counted.
    void SlowVerifications(std::chrono::milliseconds delay)
    {
        std::lock_guard lock(mWebMutex);
        mVerifyDelay = delay;
    }
    size_t MostVerificationsAtOnce()
    {
        std::lock_guard lock(mWebMutex);
        return mMostVerificationsAtOnce;
    }

    uint16 mPort = 0;
    std::unique_ptr<ProgramProcess> mServer;

private:
    // An empty racetrack of its own under "data/racetracks/", with the
    // catalogues a racetrack load reads.
    void WriteRacetrack()
    {
        const std::filesystem::path previous = std::filesystem::current_path();
        std::filesystem::current_path(mRoot / "work");
        TestRacetrack::WriteCatalogues();
        TestRacetrack::SaveLegacyTrack("data/racetracks/e2e.trk", {});
        std::filesystem::current_path(previous);
    }

    // The status file says no server runs, so the port comes from the
    // environment; Patreon knows one account.
    HttpAnswer Answer(const std::string& target)
    {
        std::lock_guard lock(mWebMutex);
        mWebRequests.push_back(target);
        if (mVerifyDelay.count() > 0 && target.starts_with("/api/1/")) {
            // Each is answered a delay after it came: those that came within
            // the last delay are all still waiting.
            const auto now = std::chrono::steady_clock::now();
            mVerificationArrivals.push_back(now);
            const size_t waiting = static_cast<size_t>(std::count_if(mVerificationArrivals.begin(), mVerificationArrivals.end(),
                                                                     [&](auto arrival) { return now - arrival < mVerifyDelay; }));
            mMostVerificationsAtOnce = std::max(mMostVerificationsAtOnce, waiting);
            return {404, "{}", false, mVerifyDelay};
        }
        if (target.starts_with("/t/vellmara_status.json")) {
            return {200, R"({ "server_running": false, "server_ip": "10.9.9.9", "server_port": 9 })"};
        }
        if (target.starts_with("/api/1/patreon/verify.php?access_key=" + std::string(kPatreonKey))) {
            return {200, R"({ "user_info": { "display_name": "alice", "id": 42 } })"};
        }
        return {404, "{}"};
    }

    std::filesystem::path mRoot;
    std::mutex mWebMutex;
    std::vector<std::string> mWebRequests;
    std::chrono::milliseconds mVerifyDelay{0};
    std::vector<std::chrono::steady_clock::time_point> mVerificationArrivals;
    size_t mMostVerificationsAtOnce = 0;
    LoopbackHttpServer mWebService{[this](const std::string& target) { return Answer(target); }};
};

// The racecar's position in each racecar update the server sent.
std::vector<std::array<float, 3>> BroadcastPositions(const ScriptedPlayer& player)
{
    std::vector<std::array<float, 3>> positions;
    for (const Bytes& packet : player.FastPackets()) {
        if (const std::optional<RacecarUpdate> update = ParseRacecarUpdate(packet.data(), packet.size(), false)) {
            positions.push_back(update->position);
        }
    }
    return positions;
}

// Drives along -z for the given time, sending an update every 20 ms with
// the throttle open, while the server's updates come in.
void Drive(ScriptedPlayer& player, uint8 racecarIndex, std::chrono::milliseconds duration)
{
    RacecarUpdate update;
    update.orientation = {0.0f, 0.0f, 0.0f, 1.0f};
    update.linearVelocity = {0.0f, 0.0f, -20.0f};
    update.controls = ReceivedControls{32767, 65535, 0, 0};
    update.racecarIndex = racecarIndex;
    const auto start = std::chrono::steady_clock::now();
    for (auto now = start; now - start < duration; now = std::chrono::steady_clock::now()) {
        const auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(now - start).count();
        update.timeStamp = static_cast<uint32>(elapsed + 1);
        update.position = {0.0f, 2.0f, -0.02f * static_cast<float>(elapsed)};
        player.SendFast(WriteRacecarUpdate(update));
        player.Receive();
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

} // namespace

TEST_F(ServerProgramTest, PlayersJoinAndRaceUntilSigtermStopsTheServerCleanly)
{
    StartHosting({"--racetrack", "e2e"});
    ASSERT_TRUE(WaitForLog("Loading racetrack \"data/racetracks/e2e.trk\"")) << Diagnosis();
    EXPECT_NE(Log().find("Hosting the server on port " + std::to_string(mPort) + "."), std::string::npos);

    // An account verified by the web service joins and leaves.
    {
        ScriptedPlayer patron(mPort);
        ASSERT_GE(patron.JoinAndAuthenticate(ServiceType::Patreon, kPatreonKey), 0) << Diagnosis();
        const Bytes& joined = *patron.FindSafe(PacketType::DriverJoined);
        EXPECT_EQ(TextAt(joined, 4, 128), "42@Patreon");
        EXPECT_EQ(TextAt(joined, 132, 20), "alice");
        EXPECT_TRUE(patron.Leave());
    }

    // A developer joins, registers the fast channel, takes a seat and races.
    ScriptedPlayer racer(mPort);
    const int driverIndex = racer.JoinAndAuthenticate(ServiceType::Developer, std::string(kDeveloperKey) + "Racer");
    ASSERT_GE(driverIndex, 0) << Diagnosis();
    EXPECT_EQ(TextAt(*racer.FindSafe(PacketType::DriverJoined), 132, 20), "Racer");
    ASSERT_TRUE(racer.RegisterFastChannel(static_cast<uint8>(driverIndex)));
    racer.SendSafe(CreateTinyPacket(PacketType::RacetrackRequest, 0));
    ASSERT_TRUE(racer.WaitFor([&] { return racer.FindSafe(PacketType::RacetrackResponse) != nullptr; }));
    EXPECT_EQ(TextAt(*racer.FindSafe(PacketType::RacetrackResponse), 4, 32), "e2e");
    const int racecarIndex = racer.TakeSeat(static_cast<uint8>(driverIndex));
    ASSERT_GE(racecarIndex, 0);

    // Seated, the grid counts down and the race starts (the race timer comes);
    // the server's updates follow the racecar as it moves.
    ASSERT_TRUE(WaitFor(
        [&] {
            racer.Receive();
            return racer.FindSafe(PacketType::RaceSessionTimer) != nullptr;
        },
        kStepBound))
        << Diagnosis();
    racer.ClearReceived();
    Drive(racer, static_cast<uint8>(racecarIndex), std::chrono::seconds(3));
    const std::vector<std::array<float, 3>> positions = BroadcastPositions(racer);
    ASSERT_GE(positions.size(), 2u) << Diagnosis();
    EXPECT_LT(positions.back()[2], positions.front()[2] - 10.0f) << positions.front()[2] << " to " << positions.back()[2];
    EXPECT_TRUE(racer.Leave());

    // SIGTERM: a clean stop, and neither key in the log.
    ASSERT_EQ(Terminate(), 0) << Diagnosis();
    const std::string log = Log();
    EXPECT_NE(log.find("Clean shutdown."), std::string::npos) << log;
    EXPECT_EQ(log.find(kDeveloperKey), std::string::npos);
    EXPECT_EQ(log.find(kPatreonKey), std::string::npos);
    const std::vector<std::string> requests = WebRequests();
    ASSERT_GE(requests.size(), 2u);
    EXPECT_TRUE(requests[0].starts_with("/t/vellmara_status.json"));
}

// SIGINT stops the server as SIGTERM does; a port that cannot be opened ends
// the run with 1 once the connection attempt has timed out.
TEST_F(ServerProgramTest, SigintStopsCleanlyAndATakenPortEndsWithOne)
{
    StartHosting({});
    ASSERT_TRUE(WaitForLog("Hosting the server on port")) << Diagnosis();
    EXPECT_EQ(Terminate(SIGINT), 0) << Diagnosis();
    EXPECT_NE(Log().find("Clean shutdown."), std::string::npos);

    RawSocket taken(SOCK_STREAM);
    ASSERT_TRUE(taken.BindLoopback(mPort));
    ASSERT_EQ(listen(taken.Handle(), 1), 0);
    StartServer({});
    ASSERT_EQ(mServer->WaitForExit(kStartBound), 1) << Diagnosis();
    const std::string log = Log();
    EXPECT_NE(log.find("Failed to create the server connection, timed-out"), std::string::npos) << log;
    EXPECT_NE(log.find("Clean shutdown."), std::string::npos);
}

// Hostile peers -------------------------------------------------------------

namespace {

size_t LineCount(const std::string& text) { return static_cast<size_t>(std::count(text.begin(), text.end(), '\n')); }

size_t Occurrences(const std::string& text, const std::string& part)
{
    size_t count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) {
        ++count;
    }
    return count;
}

// A developer who joined, registered its fast channel, took a seat and saw
// the race start (from then on its updates count).
struct SeatedRacer {
    explicit SeatedRacer(uint16 port) : player(port)
    {
        driverIndex = player.JoinAndAuthenticate(ServiceType::Developer, std::string(kDeveloperKey) + "Racer");
        if (driverIndex < 0 || !player.RegisterFastChannel(static_cast<uint8>(driverIndex))) {
            return;
        }
        const int seat = player.TakeSeat(static_cast<uint8>(driverIndex));
        const bool racing = WaitFor(
            [&] {
                player.Receive();
                return player.FindSafe(PacketType::RaceSessionTimer) != nullptr;
            },
            kStepBound);
        racecarIndex = racing ? seat : -1;
    }
    // An update at the position with a unit orientation, stamped after the last.
    RacecarUpdate Update(std::array<float, 3> position)
    {
        RacecarUpdate update;
        update.timeStamp = ++timeStamp;
        update.orientation = {0.0f, 0.0f, 0.0f, 1.0f};
        update.position = position;
        update.racecarIndex = static_cast<uint8>(racecarIndex);
        return update;
    }

    // Sends the update with a ping behind it on the same channel and waits
    // for a racecar update (the only racecar's) that comes after the ping's
    // answer: the server made that one after it had handled the update, so
    // it shows whatever the update did to the racecar.
    bool SendAndAwaitBroadcast(const RacecarUpdate& update)
    {
        const uint32 clock = ++pingClock;
        player.SendFast(WriteRacecarUpdate(update));
        player.SendFast(CreatePingRequestPacket(clock, 0, Channel::Fast));
        return WaitFor(
            [&] {
                player.Receive();
                const std::vector<Bytes>& packets = player.FastPackets();
                const auto answer = std::find_if(packets.begin(), packets.end(), [&](const Bytes& packet) {
                    return packet.size() == kPingPacketSize && packet[1] == static_cast<uint8>(PacketType::PingResponse) &&
                           Uint32At(packet, 4) == clock;
                });
                return std::any_of(answer, packets.end(), [](const Bytes& packet) {
                    return GetPacketType(packet.data(), packet.size()) == static_cast<uint8>(PacketType::RacecarUpdate);
                });
            },
            kStepBound);
    }

    ScriptedPlayer player;
    int driverIndex = -1;
    int racecarIndex = -1;
    uint32 timeStamp = 0;
    uint32 pingClock = 0;
};

} // namespace

// Faulty LargePayload chunks are reported a few times, then counted, and
// their sender is dropped; a well-formed AuthenticateRequest still joins.
TEST_F(ServerProgramTest, AThousandFaultyChunksAddOnlyAFewLogLines)
{
    StartHosting({"--racetrack", "e2e"});
    ASSERT_TRUE(WaitForLog("Loading racetrack \"data/racetracks/e2e.trk\"")) << Diagnosis();
    const size_t linesBefore = LineCount(Log());

    // Five-byte chunks whose carried type changes every time; the server
    // may close the connection before they are all sent.
    ScriptedPlayer liar(mPort);
    try {
        for (int chunk = 0; chunk < 1000; ++chunk) {
            liar.SendSafe(Bytes{5, 2, static_cast<uint8>(chunk % 2 == 0 ? 7 : 9), 0, 0xAA});
        }
    }
    catch (const std::runtime_error&) {
    }
    EXPECT_TRUE(WaitFor(
        [&] {
            liar.Receive();
            return liar.SafeClosed();
        },
        kStepBound));
    EXPECT_EQ(liar.SafeDisconnectReason(), 11);
    const std::string log = Log();
    EXPECT_LE(LineCount(log) - linesBefore, 36u) << log;

    ScriptedPlayer player(mPort);
    EXPECT_GE(player.JoinAndAuthenticate(ServiceType::Developer, std::string(kDeveloperKey) + "Player"), 0) << Diagnosis();
}

// Updates beyond what a racecar can do are refused, a near-unit orientation
// is normalised, and the pose the server sends stays finite and plausible.
TEST_F(ServerProgramTest, WildRacecarUpdatesLeaveTheBroadcastPoseFiniteAndPlausible)
{
    StartHosting({"--racetrack", "e2e"});
    ASSERT_TRUE(WaitForLog("Loading racetrack \"data/racetracks/e2e.trk\"")) << Diagnosis();
    SeatedRacer racer(mPort);
    ASSERT_GE(racer.racecarIndex, 0) << Diagnosis();

    std::vector<RacecarUpdate> wild;
    wild.push_back(racer.Update({0.0f, 2.0f, 0.0f}));
    wild.back().linearVelocity = {0.0f, 0.0f, 1e20f};
    wild.push_back(racer.Update({0.0f, 2.0f, 0.0f}));
    wild.back().linearVelocity = {3e38f, 3e38f, 3e38f};
    wild.push_back(racer.Update({0.0f, 2.0f, 0.0f}));
    wild.back().angularVelocity = {0.0f, 3e38f, 0.0f};
    wild.push_back(racer.Update({1e30f, 2.0f, 0.0f}));
    wild.push_back(racer.Update({0.0f, 2.0f, 0.0f}));
    wild.back().orientation = {0.0f, 0.0f, 0.0f, 10.0f};
    racer.player.ClearReceived();
    // Each is followed by what the server sent after it: a wild pose that
    // took hold would be broadcast.
    for (const RacecarUpdate& update : wild) {
        ASSERT_TRUE(racer.SendAndAwaitBroadcast(update)) << Diagnosis();
    }
    RacecarUpdate nearUnit = racer.Update({0.0f, 2.0f, -50.0f});
    nearUnit.orientation = {0.0f, 0.0f, 0.0f, 1.02f};
    ASSERT_TRUE(racer.SendAndAwaitBroadcast(nearUnit)) << Diagnosis();

    bool sawNearUnit = false;
    for (const Bytes& packet : racer.player.FastPackets()) {
        const std::optional<RacecarUpdate> update = ParseRacecarUpdate(packet.data(), packet.size(), false);
        if (!update || update->racecarIndex != racer.racecarIndex) {
            continue; // pings, or a packet with numbers that are not finite
        }
        const auto& q = update->orientation;
        EXPECT_NEAR(std::sqrt(q[0] * q[0] + q[1] * q[1] + q[2] * q[2] + q[3] * q[3]), 1.0f, 1e-3f);
        for (const float coordinate : update->position) {
            EXPECT_LT(std::fabs(coordinate), 1000.0f);
        }
        const auto& v = update->linearVelocity;
        EXPECT_LE(std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]), kFastestPlausibleSpeed);
        sawNearUnit = sawNearUnit || std::fabs(update->position[2] + 50.0f) < 1.0f;
    }
    size_t updates = 0;
    for (const Bytes& packet : racer.player.FastPackets()) {
        updates += GetPacketType(packet.data(), packet.size()) == static_cast<uint8>(PacketType::RacecarUpdate) ? 1 : 0;
        EXPECT_TRUE(GetPacketType(packet.data(), packet.size()) != static_cast<uint8>(PacketType::RacecarUpdate) ||
                    ParseRacecarUpdate(packet.data(), packet.size(), false).has_value())
            << "a broadcast pose that is not finite: " << testing::PrintToString(packet);
    }
    EXPECT_GE(updates, 5u);
    EXPECT_TRUE(sawNearUnit);
}

// Wrong developer keys are checked at most the bounded number of times a
// minute, refused alike and logged once; the seated racer races on.
TEST_F(ServerProgramTest, AHundredWrongDeveloperKeysAreAnsweredAtTheBoundedRate)
{
    StartHosting({"--racetrack", "e2e"});
    ASSERT_TRUE(WaitForLog("Loading racetrack \"data/racetracks/e2e.trk\"")) << Diagnosis();
    SeatedRacer racer(mPort);
    ASSERT_GE(racer.racecarIndex, 0) << Diagnosis();
    racer.player.ClearReceived();

    for (int guess = 0; guess < 100; ++guess) {
        ScriptedPlayer guesser(mPort);
        guesser.SendSafe(Authenticate(ServiceType::Developer, "wrong-key-" + std::to_string(guess)));
        ASSERT_TRUE(guesser.WaitFor([&] { return guesser.SafeClosed(); })) << guess;
        EXPECT_EQ(guesser.SafeDisconnectReason(), 11) << guess;
        racer.player.SendFast(WriteRacecarUpdate(racer.Update({0.0f, 2.0f, -0.5f * static_cast<float>(guess)})));
        racer.player.Receive();
    }

    // The racer's last updates reach what the server broadcasts.
    std::vector<std::array<float, 3>> positions;
    WaitFor(
        [&] {
            racer.player.Receive();
            positions = BroadcastPositions(racer.player);
            return !positions.empty() && positions.back()[2] < -40.0f;
        },
        kStepBound);
    EXPECT_FALSE(racer.player.SafeClosed());
    ASSERT_FALSE(positions.empty());
    EXPECT_LT(positions.back()[2], -40.0f);
    const std::string log = Log();
    EXPECT_EQ(Occurrences(log, "Failed to authenticate connection id"), kMostFailedAuthenticationsPerMinute) << log;
    EXPECT_EQ(Occurrences(log, "Refusing authentications from 127.0.0.1"), 1u) << log;
}

// Players who all present a key at once while the web service is slow:
// never more verifications at once than the bound, the rest refused. They
// come from three machines, as one alone has fewer places than the server.
TEST_F(ServerProgramTest, ASlowWebServiceNeverSeesMoreVerificationsAtOnceThanTheBound)
{
    SlowVerifications(std::chrono::milliseconds(1500));
    StartHosting({"--racetrack", "e2e"});
    ASSERT_TRUE(WaitForLog("Loading racetrack \"data/racetracks/e2e.trk\"")) << Diagnosis();
    std::vector<std::unique_ptr<ScriptedPlayer>> players;
    for (int player = 0; player < 12; ++player) {
        const std::string address = "127.0.0." + std::to_string(1 + player % 3);
        players.push_back(std::make_unique<ScriptedPlayer>(mPort, address.c_str()));
        players.back()->SendSafe(Authenticate(ServiceType::Patreon, "slow-key-" + std::to_string(player)));
    }
    for (auto& player : players) {
        EXPECT_TRUE(WaitFor(
            [&] {
                player->Receive();
                return player->SafeClosed();
            },
            kStepBound));
        EXPECT_EQ(player->SafeDisconnectReason(), 11);
    }
    EXPECT_GE(MostVerificationsAtOnce(), 1u);
    EXPECT_LE(MostVerificationsAtOnce(), kMostVerificationsInFlight) << Diagnosis();
}

// Hostile peers at the transport: pings, silent connections, floods of UDP
// senders, forged datagrams and a fast channel that cannot be opened.

namespace {

constexpr uint32 kProbeClock = 0x5EC0DE42;

bool IsProbeAnswer(const Bytes& packet)
{
    return packet.size() == kPingPacketSize && packet[1] == static_cast<uint8>(PacketType::PingResponse) &&
           Uint32At(packet, 4) == kProbeClock;
}

const Bytes* FindProbeAnswer(const std::vector<Bytes>& packets)
{
    const auto found = std::find_if(packets.begin(), packets.end(), IsProbeAnswer);
    return found != packets.end() ? &*found : nullptr;
}

// Whether the probe's clock appears anywhere in the bytes.
bool HoldsProbe(const Bytes& bytes)
{
    uint8 clock[4];
    std::memcpy(clock, &kProbeClock, sizeof(clock));
    return std::search(bytes.begin(), bytes.end(), std::begin(clock), std::end(clock)) != bytes.end();
}

// A ping request whose channel bit names the given channel, whichever it is
// sent on, and whose byte 0 is the given one.
Bytes ProbePing(Channel named, uint8 lengthByte)
{
    const Packet<kPingPacketSize> ping = CreatePingRequestPacket(kProbeClock, 7, named);
    Bytes packet(ping.begin(), ping.end());
    packet[0] = lengthByte;
    return packet;
}

template <size_t Size>
Bytes AsBytes(const Packet<Size>& packet)
{
    return Bytes(packet.begin(), packet.end());
}

// The loopback address that stands for host n (1 to 254).
std::string LoopbackHost(int host) { return "127.0.0." + std::to_string(host); }

// TCP connections from one host that never send a byte.
class SilentConnections {
public:
    SilentConnections(uint16 port, int count, const std::string& host)
    {
        for (int connection = 0; connection < count; ++connection) {
            mSockets.push_back(std::make_unique<RawSocket>(SOCK_STREAM));
            mOpened = mOpened && mSockets.back()->BindLoopback(0, host.c_str()) && mSockets.back()->ConnectTo(port);
        }
        mClosed.assign(mSockets.size(), false);
    }
    bool Opened() const { return mOpened; }
    // Whether the server has closed every one of them.
    bool AllClosed()
    {
        for (size_t index = 0; index < mSockets.size(); ++index) {
            uint8 buffer[64];
            const long result = ::recv(mSockets[index]->Handle(), buffer, sizeof(buffer), MSG_DONTWAIT);
            mClosed[index] = mClosed[index] || result == 0 || (result < 0 && errno != EAGAIN && errno != EWOULDBLOCK);
        }
        return std::all_of(mClosed.begin(), mClosed.end(), [](bool closed) { return closed; });
    }

private:
    std::vector<std::unique_ptr<RawSocket>> mSockets;
    std::vector<bool> mClosed;
    bool mOpened = true;
};

// A joined and registered driver; its driver index.
int JoinAndRegister(ScriptedPlayer& player, const std::string& name)
{
    const int driverIndex = player.JoinAndAuthenticate(ServiceType::Developer, std::string(kDeveloperKey) + name);
    if (driverIndex < 0 || !player.RegisterFastChannel(static_cast<uint8>(driverIndex))) {
        return -1;
    }
    return driverIndex;
}

} // namespace

// A ping is answered to the connection it came from, with the length byte
// the channel needs: the other channel's connection with the same number is
// left alone, and a forged byte 0 never becomes a frame length.
TEST_F(ServerProgramTest, PingsAreAnsweredOnlyToTheirOwnConnection)
{
    StartHosting({"--racetrack", "e2e"});
    ASSERT_TRUE(WaitForLog("Loading racetrack")) << Diagnosis();
    // The bystanders take safe id 0 and, after the racer, fast id 1.
    ScriptedPlayer bystander(mPort);
    bystander.SendSafe(WriteJoinRequest(JoinRequest{kProtocolVersion}));
    ASSERT_TRUE(bystander.WaitFor([&] { return bystander.FindSafe(PacketType::JoinResponse) != nullptr; })) << Diagnosis();
    ScriptedPlayer racer(mPort);
    ASSERT_GE(JoinAndRegister(racer, "Racer"), 0) << Diagnosis();
    RawSocket fastBystander(SOCK_DGRAM);
    fastBystander.SendTo(AsBytes(CreateTinyPacket(PacketType::RacecarReset, 0)), mPort);

    // Over UDP, the bit clear (safe) and byte 0 claiming 200 bytes.
    const Bytes fastPing = ProbePing(Channel::Safe, 0xC8);
    racer.SendFast(fastPing);
    ASSERT_TRUE(racer.WaitFor([&] { return FindProbeAnswer(racer.FastPackets()) != nullptr; })) << Diagnosis();
    const Bytes& fastAnswer = *FindProbeAnswer(racer.FastPackets());
    EXPECT_EQ(fastAnswer[0], kPingPacketSize);
    EXPECT_EQ(Bytes(fastAnswer.begin() + 2, fastAnswer.end()), Bytes(fastPing.begin() + 2, fastPing.end()));

    // Over TCP, the bit set (fast).
    racer.SendSafe(ProbePing(Channel::Fast, kPingPacketSize));
    ASSERT_TRUE(racer.WaitFor([&] { return FindProbeAnswer(racer.SafePackets()) != nullptr; })) << Diagnosis();

    // The bystanders heard none of it: the safe one's stream still frames
    // the server's refusal of its request.
    EXPECT_FALSE(HoldsProbe(fastBystander.ReadAvailable()));
    bystander.SendSafe(CreateTinyPacket(PacketType::RacetrackRequest, 0));
    ASSERT_TRUE(bystander.WaitFor([&] { return bystander.SafeClosed(); })) << Diagnosis();
    EXPECT_GE(bystander.SafeDisconnectReason(), 0);
    EXPECT_EQ(FindProbeAnswer(bystander.SafePackets()), nullptr);
}

// Connections that never send a byte are dropped even when no player has
// ever sent anything. They come from four hosts, each within the
// connections one host may open before it authenticates.
TEST_F(ServerProgramTest, SilentConnectionsOnAFreshServerAreClosed)
{
    StartHosting({"--racetrack", "e2e"});
    ASSERT_TRUE(WaitForLog("Loading racetrack")) << Diagnosis();
    std::vector<std::unique_ptr<SilentConnections>> hosts;
    for (int host = 1; host <= 4; ++host) {
        hosts.push_back(std::make_unique<SilentConnections>(mPort, 5, LoopbackHost(host)));
        ASSERT_TRUE(hosts.back()->Opened());
    }
    const auto allClosed = [&] {
        return std::all_of(hosts.begin(), hosts.end(), [](auto& host) { return host->AllClosed(); });
    };
    // A generous wait beyond the server's time-out for connections that do
    // not authenticate.
    EXPECT_TRUE(WaitFor(allClosed, std::chrono::milliseconds(kUnauthenticatedTimeout) + kStepBound)) << Diagnosis();
}

// Senders that never register cannot fill the fast channel's table: a
// driver's registration after 300 of them is still answered.
TEST_F(ServerProgramTest, AFloodOfUdpSendersLeavesRoomForARegistration)
{
    StartHosting({"--racetrack", "e2e"});
    ASSERT_TRUE(WaitForLog("Loading racetrack")) << Diagnosis();
    ScriptedPlayer racer(mPort);
    const int driverIndex = racer.JoinAndAuthenticate(ServiceType::Developer, std::string(kDeveloperKey) + "Racer");
    ASSERT_GE(driverIndex, 0) << Diagnosis();

    // Paced so that the server's socket queue drops none of them.
    const Bytes datagram = AsBytes(CreateTinyPacket(PacketType::RacecarReset, 0));
    std::vector<std::unique_ptr<RawSocket>> senders;
    for (int sender = 0; sender < 300; ++sender) {
        senders.push_back(std::make_unique<RawSocket>(SOCK_DGRAM));
        senders.back()->SendTo(datagram, mPort);
        if (sender % 5 == 4) {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    }
    EXPECT_TRUE(racer.RegisterFastChannel(static_cast<uint8>(driverIndex))) << Diagnosis();
    EXPECT_EQ(Log().find("too many clients"), std::string::npos);
}

// Anyone can send from a player's address and port: an empty or oversized
// datagram from there is dropped and the fast channel stays bound.
TEST_F(ServerProgramTest, ForgedDatagramsLeaveAFastChannelBound)
{
    StartHosting({"--racetrack", "e2e"});
    ASSERT_TRUE(WaitForLog("Loading racetrack")) << Diagnosis();
    ScriptedPlayer racer(mPort);
    ASSERT_GE(JoinAndRegister(racer, "Racer"), 0) << Diagnosis();

    // Sent from the player's own socket, as a forger's second socket on the
    // player's port would send them: the server cannot tell the two apart.
    racer.SendFast(Bytes{});
    racer.SendFast(Bytes(600, 0x5A));
    racer.SendFast(ProbePing(Channel::Fast, kPingPacketSize));
    EXPECT_TRUE(racer.WaitFor([&] { return FindProbeAnswer(racer.FastPackets()) != nullptr; })) << Diagnosis();
    EXPECT_EQ(racer.FastDisconnectReason(), -1);
}

// Without its fast channel there is no server: the run ends as it does for a
// taken TCP port, and the log says which port and why.
TEST_F(ServerProgramTest, ATakenUdpPortEndsWithOne)
{
    RawSocket taken(SOCK_DGRAM);
    ASSERT_TRUE(taken.BindLoopback(mPort));
    StartServer({});
    ASSERT_EQ(mServer->WaitForExit(kStartBound), 1) << Diagnosis();
    const std::string log = Log();
    EXPECT_NE(log.find("Failed to create the server connection, timed-out"), std::string::npos) << log;
    EXPECT_NE(log.find("UDP port " + std::to_string(mPort) + " cannot be opened: Address already in use"), std::string::npos) << log;
}

// Players who leave right after presenting a key get only their machine's
// share of the verifications, and hold none a player on another machine
// needs: its key goes to the web service at once. Two machines of quitters
// take as many verifications as the server runs for connected players.
TEST_F(ServerProgramTest, PlayersWhoLeftHoldNoVerificationAnotherMachineNeeds)
{
    static_assert(2 * kMostVerificationsPerAddress >= kMostVerificationsInFlight);
    // Slower than the whole test: no verification is answered meanwhile.
    SlowVerifications(std::chrono::minutes(2));
    StartHosting({"--racetrack", "e2e"});
    ASSERT_TRUE(WaitForLog("Loading racetrack \"data/racetracks/e2e.trk\"")) << Diagnosis();
    for (const char* address : {"127.0.0.1", "127.0.0.3"}) {
        for (int round = 0; round < 50; ++round) {
            ScriptedPlayer quitter(mPort, address);
            quitter.SendSafe(Authenticate(ServiceType::Twitch, "quitter-key-" + std::to_string(round)));
            quitter.StopSending();
            ASSERT_TRUE(quitter.WaitFor([&] { return quitter.SafeClosed(); })) << address << " " << round << Diagnosis();
            const bool admitted = static_cast<size_t>(round) < kMostVerificationsPerAddress;
            EXPECT_EQ(quitter.SafeDisconnectReason(), admitted ? -1 : 11) << address << " " << round;
        }
    }

    ScriptedPlayer player(mPort, "127.0.0.2");
    player.SendSafe(Authenticate(ServiceType::Twitch, "live-key"));
    const auto requestsFor = [this](const std::string& key) {
        const std::vector<std::string> requests = WebRequests();
        return static_cast<size_t>(std::count_if(requests.begin(), requests.end(), [&](const std::string& target) {
            return target.find("access_key=" + key) != std::string::npos;
        }));
    };
    EXPECT_TRUE(WaitFor([&] { return requestsFor("live-key") == 1; }, std::chrono::seconds(1))) << Diagnosis();
    player.Receive();
    EXPECT_FALSE(player.SafeClosed());
    const size_t quitterShare = 2 * kMostVerificationsPerAddress;
    EXPECT_TRUE(WaitFor([&] { return requestsFor("quitter-key-") >= quitterShare; }, kStepBound));
    EXPECT_EQ(requestsFor("quitter-key-"), quitterShare);
    EXPECT_LE(MostVerificationsAtOnce(), kMostWebServiceRequests);
    const std::string log = Log();
    EXPECT_EQ(Occurrences(log, "Refusing authentications from 127.0.0.1"), 1u) << log;
    EXPECT_EQ(Occurrences(log, "Refusing authentications from 127.0.0.3"), 1u) << log;
}

// Floods of what outside hosts may send: each adds only a bounded number of
// log lines, however many packets, ports or addresses it uses, and the
// seated player is still served.

namespace {

// Within a minute lines on peers' account are at most eight reports of at
// most six lines each (an error report is a block of six).
constexpr size_t kMostFloodLines = 50;

// Called between packets: the seated player answers its pings meanwhile.
using KeepAlive = std::function<void()>;

// Paced to what the server reads (ten datagrams a step), so that its socket
// queue drops none of them and the probe behind them.
void Pace(int sent, const KeepAlive& keepAlive)
{
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
    if (sent % 50 == 0) {
        keepAlive();
    }
}

void ShortDatagramsFromFreshPorts(uint16 port, const KeepAlive& keepAlive)
{
    for (int datagram = 0; datagram < 3000; ++datagram) {
        RawSocket sender(SOCK_DGRAM);
        sender.SendTo(Bytes{3, 0, static_cast<uint8>(PacketType::RacecarReset)}, port);
        Pace(datagram, keepAlive);
    }
}

void OversizedDatagramsFromOnePort(uint16 port, const KeepAlive& keepAlive)
{
    RawSocket sender(SOCK_DGRAM);
    for (int datagram = 0; datagram < 3000; ++datagram) {
        sender.SendTo(Bytes(600, 0x5A), port);
        Pace(datagram, keepAlive);
    }
}

// Each chunk claims 200 bytes and carries 8: the sender is dropped after a
// few and comes back as a new sender with the next one.
void LyingChunksFromOnePort(uint16 port, const KeepAlive& keepAlive)
{
    RawSocket sender(SOCK_DGRAM);
    for (int chunk = 0; chunk < 1000; ++chunk) {
        sender.SendTo(Bytes{200, static_cast<uint8>(PacketType::LargePayload), 7, 0, 1, 2, 3, 4}, port);
        Pace(chunk, keepAlive);
    }
}

// Connection after connection from one host, each sending chunks whose
// carried type changes until the server drops it.
void FaultyChunksOverFreshConnections(uint16 port, const KeepAlive& keepAlive)
{
    for (int connection = 0; connection < 50; ++connection) {
        ScriptedPlayer liar(port, "127.0.0.3");
        try {
            for (uint32 chunk = 0; chunk < 2 * LargePayloadHandler::kMostFaults; ++chunk) {
                liar.SendSafe(Bytes{5, 2, static_cast<uint8>(chunk % 2 == 0 ? 7 : 9), 0, 0xAA});
            }
        }
        catch (const std::runtime_error&) {
        }
        WaitFor(
            [&] {
                keepAlive();
                liar.Receive();
                return liar.SafeClosed();
            },
            kStepBound);
    }
}

void ShortDatagramsFromManyHosts(uint16 port, const KeepAlive& keepAlive)
{
    int sent = 0;
    for (int host = 2; host < 202; ++host) {
        RawSocket sender(SOCK_DGRAM);
        sender.BindLoopback(0, LoopbackHost(host).c_str());
        for (int datagram = 0; datagram < 3; ++datagram) {
            sender.SendTo(Bytes{3, 0, static_cast<uint8>(PacketType::RacecarReset)}, port);
            Pace(++sent, keepAlive);
        }
    }
}

} // namespace

TEST_F(ServerProgramTest, FloodsFromOutsideHostsAddOnlyAFewDozenLogLines)
{
    struct Flood {
        const char* name;
        std::function<void(uint16, const KeepAlive&)> send;
    };
    const Flood floods[] = {
        {"3000 three-byte datagrams from fresh ports", ShortDatagramsFromFreshPorts},
        {"3000 datagrams of 600 bytes from one port", OversizedDatagramsFromOnePort},
        {"1000 LargePayload chunks that lie about their size from one port", LyingChunksFromOnePort},
        {"faulty LargePayload chunks over 50 connections from one host", FaultyChunksOverFreshConnections},
        {"short datagrams from 200 hosts", ShortDatagramsFromManyHosts},
    };
    for (const Flood& flood : floods) {
        SCOPED_TRACE(flood.name);
        StartHosting({"--racetrack", "e2e"});
        ASSERT_TRUE(WaitForLog("Loading racetrack \"data/racetracks/e2e.trk\"")) << Diagnosis();
        // Racing, so that no phase changes during the flood.
        SeatedRacer racer(mPort);
        ASSERT_GE(racer.racecarIndex, 0) << Diagnosis();
        const size_t linesBefore = LineCount(Log());

        flood.send(mPort, [&] { racer.player.Receive(); });

        // The probe queues behind the flood's datagrams: its answer means the
        // server has read them all.
        racer.player.SendFast(ProbePing(Channel::Fast, kPingPacketSize));
        EXPECT_TRUE(racer.player.WaitFor([&] { return FindProbeAnswer(racer.player.FastPackets()) != nullptr; }))
            << Diagnosis();
        EXPECT_FALSE(racer.player.SafeClosed());
        const std::string log = Log();
        EXPECT_LE(LineCount(log) - linesBefore, kMostFloodLines) << log.substr(log.size() > 4000 ? log.size() - 4000 : 0);
    }
}

// One host that opens every place of the safe channel and sends nothing
// keeps no player of another host out, and writes little.
TEST_F(ServerProgramTest, ThreeHundredSilentConnectionsFromOneHostLeaveRoomForAnother)
{
    StartHosting({"--racetrack", "e2e"});
    ASSERT_TRUE(WaitForLog("Loading racetrack")) << Diagnosis();
    const size_t linesBefore = LineCount(Log());
    SilentConnections silent(mPort, 300, "127.0.0.1");
    ASSERT_TRUE(silent.Opened());

    ScriptedPlayer player(mPort, "127.0.0.2");
    const auto asked = std::chrono::steady_clock::now();
    player.SendSafe(WriteJoinRequest(JoinRequest{kProtocolVersion}));
    ASSERT_TRUE(player.WaitFor([&] { return player.FindSafe(PacketType::JoinResponse) != nullptr; })) << Diagnosis();
    EXPECT_LE(std::chrono::steady_clock::now() - asked, std::chrono::seconds(2));

    // Those the server held time out.
    EXPECT_TRUE(WaitFor([&] { return silent.AllClosed(); }, std::chrono::milliseconds(kUnauthenticatedTimeout) + kStepBound))
        << Diagnosis();
    const std::string log = Log();
    EXPECT_LE(LineCount(log) - linesBefore, 36u) << log;
}
