// The network manager hosting on loopback: which channel a call came from,
// sending to one player or all (large packets in chunks), disconnecting with
// a reason, and the connecting and time-out clock of the network step.
#include "source/network/network_manager.h"

#include "scripted_player.h"
#include "support/log_capture.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <sys/socket.h>

using namespace Vellmara::Network;
using namespace NetTest;

namespace {

// Records every callback as a Call tagged with mCurrentChannel as it stands during the call, keeps
// a copy of each packet and sums the elapsed time-out milliseconds, so a test can tell which
// channel raised what.
class RecordingGameHandler : public VellmaraPacketHandlerInterface {
public:
    struct Call {
        std::string what;
        Channel channel;
        uint8 connectionId;
    };

    void OnClientConnect(uint8 connectionId) override { calls.push_back({"connect", mCurrentChannel, connectionId}); }
    void OnClientDisconnect(uint8 connectionId) override { calls.push_back({"disconnect", mCurrentChannel, connectionId}); }
    // The bytes are copied, so tests can inspect the packet after the call has returned.
    bool OnHandlePacket(const uint8* packetData, size_t packetSize, uint8 connectionId) override
    {
        calls.push_back({"packet", mCurrentChannel, connectionId});
        packets.emplace_back(packetData, packetData + packetSize);
        return true;
    }
    // Accumulates rather than stores, so a test can compare the total time the manager has
    // reported.
    void UpdateTimeouts(uint32 elapsedMilliseconds) override { timeoutMilliseconds += elapsedMilliseconds; }
    void OnHandleEvent(const Corvanix::Core::Event&) override {}

    // Returns the earliest matching call, or null; the pointer stays valid only until calls grows
    // again.
    const Call* Find(const std::string& what, Channel channel) const
    {
        for (const Call& call : calls) {
            if (call.what == what && call.channel == channel) {
                return &call;
            }
        }
        return nullptr;
    }

    std::vector<Call> calls;
    std::vector<Bytes> packets;
    uint32 timeoutMilliseconds = 0;
};

class NetworkManagerTest : public testing::Test {
protected:
    // Ownership of the handler passes to HostServer, so only a non-owning pointer is kept; the
    // ASSERT ends the test if hosting on the free port fails.
    void SetUp() override
    {
        mPort = FreePort(SOCK_STREAM);
        auto handler = std::make_unique<RecordingGameHandler>();
        mHandler = handler.get();
        ASSERT_TRUE(HostServer(mPort, std::move(handler)));
    }
    // Runs after every test, including the one that has already closed the connection itself.
    void TearDown() override { CloseConnection(DisconnectReason::ServerShutdown); }

    // A player whose safe connection the server has accepted.
    std::unique_ptr<ScriptedPlayer> Join()
    {
        // Constructing the player opens its TCP connection to the hosting server.
        auto player = std::make_unique<ScriptedPlayer>(mPort);
        // The count is taken first, so the wait is for this player's connect and not one recorded
        // for an earlier player.
        const size_t connects = Count("connect", Channel::Safe);
        // EXPECT rather than ASSERT, because gtest's ASSERT cannot be used in a function that
        // returns a value.
        EXPECT_TRUE(PumpUntil([&] { return Count("connect", Channel::Safe) > connects; }));
        return player;
    }
    size_t Count(const std::string& what, Channel channel) const
    {
        size_t count = 0;
        for (const RecordingGameHandler::Call& call : mHandler->calls) {
            count += call.what == what && call.channel == channel ? 1 : 0;
        }
        return count;
    }

    uint16 mPort = 0;
    // Non-owning; the manager holds the handler once SetUp has run.
    RecordingGameHandler* mHandler = nullptr;
};

} // namespace

TEST_F(NetworkManagerTest, CallsNameTheirChannelAndPacketsReachOneOrAll)
{
    // A hosting server counts as connected as soon as HostServer returns.
    EXPECT_TRUE(IsHosting());
    EXPECT_TRUE(IsConnected());
    std::unique_ptr<ScriptedPlayer> first = Join();
    std::unique_ptr<ScriptedPlayer> second = Join();

    // One packet on each channel from the same player, to check that the handler sees both
    // channels.
    first->SendSafe(CreateTinyPacket(PacketType::RacetrackLoaded, 0));
    first->SendFast(CreateTinyPacket(PacketType::RacecarReset, 0));
    // Pumps the manager until both packets have reached the handler.
    ASSERT_TRUE(PumpUntil([&] { return mHandler->packets.size() == 2; }));
    EXPECT_NE(mHandler->Find("packet", Channel::Safe), nullptr);
    EXPECT_NE(mHandler->Find("packet", Channel::Fast), nullptr);
    // The player's first datagram also produced a connect call, tagged with the fast channel.
    EXPECT_NE(mHandler->Find("connect", Channel::Fast), nullptr);
    // The safe packet came from the first player, so its connection id addresses that player.
    const uint8 firstId = mHandler->Find("packet", Channel::Safe)->connectionId;

    // A large packet to one player goes in chunks over the safe channel, even
    // when the fast one was asked for.
    Bytes large(600, 0x5A);
    // Byte 1 carries the packet type; the rest is filler of 0x5A.
    large[1] = static_cast<uint8>(PacketType::AuthenticateRequest);
    // The recorder has to exist before the send to capture the error it raises.
    VellmaraTest::ErrorRecorder errors;
    // The send still succeeds: the channel is switched to safe and an error is reported instead of
    // refusing.
    EXPECT_TRUE(SendPacketTo(large.data(), large.size(), firstId, Channel::Fast));
    EXPECT_TRUE(errors.Contains("LargePayload packets can only be sent over safe connection."));
    // The 600 bytes arrive as three frames; only the first and last sizes are pinned, along with
    // byte 3 of the last.
    ASSERT_TRUE(first->WaitFor([&] { return first->SafePackets().size() == 3; }));
    EXPECT_EQ(first->SafePackets()[0].size(), 252u);
    EXPECT_EQ(first->SafePackets()[2].size(), 108u);
    EXPECT_EQ(first->SafePackets()[2][3], 1);

    // One connection named none reaches every player, with a warning.
    VellmaraTest::LogCapture log("manager_log.txt", "Server", 2);
    // InvalidConnectionId as the target makes SendPacketTo reach every player and log the warning
    // checked below.
    EXPECT_TRUE(SendPacketTo(CreateTinyPacket(PacketType::TimingReset, 0), InvalidConnectionId, Channel::Safe));
    SendPacket(CreateTinyPacket(PacketType::PingSyncReady, 0), Channel::Safe);
    for (ScriptedPlayer* player : {first.get(), second.get()}) {
        // PingSyncReady was sent after TimingReset, and TCP keeps each player's stream in order,
        // so once it has arrived TimingReset must already be stored.
        EXPECT_TRUE(player->WaitFor([&] { return player->FindSafe(PacketType::PingSyncReady) != nullptr; }));
        EXPECT_NE(player->FindSafe(PacketType::TimingReset), nullptr);
    }
    EXPECT_TRUE(log.Contains("SendPacketTo() is broadcasting: TimingReset to all clients, use SendSafePacket() instead?"));
}

TEST_F(NetworkManagerTest, DisconnectingSendsTheReasonThenCloses)
{
    std::unique_ptr<ScriptedPlayer> player = Join();
    // The safe id of the only player who joined.
    const uint8 safeId = mHandler->Find("connect", Channel::Safe)->connectionId;
    VellmaraTest::LogCapture log("disconnect_log.txt", "Server", 0);

    // With both ids invalid, the attempt is logged with 255 for each channel but no disconnect
    // callback follows.
    DisconnectClient(InvalidConnectionId, InvalidConnectionId, DisconnectReason::Kicked);
    EXPECT_TRUE(log.Contains("Disconnecting connection safe( 255 ) fast( 255 ) because Kicked"));
    EXPECT_EQ(Count("disconnect", Channel::Safe), 0u);

    DisconnectClient(safeId, InvalidConnectionId, DisconnectReason::VersionMismatch);
    // The callback happens within DisconnectClient itself, since the count is checked without
    // pumping.
    EXPECT_EQ(Count("disconnect", Channel::Safe), 1u);
    ASSERT_TRUE(player->WaitFor([&] { return player->SafeClosed(); }));
    // The reason reaches the player in a Disconnect packet before the server closes the socket.
    EXPECT_EQ(player->SafeDisconnectReason(), static_cast<int>(DisconnectReason::VersionMismatch));
    EXPECT_TRUE(log.Contains("because VersionMismatch"));
}

// Connections that never send a byte must still time out, so a hosting
// server's time-outs run from its first step.
TEST_F(NetworkManagerTest, TimeOutsRunFromTheFirstStepAndConnectingGivesUpAfterFiveSeconds)
{
    // Each step of a server that has just started hosting still feeds the handler's time-out
    // clock.
    for (int step = 0; step < 499; ++step) {
        Update();
    }
    EXPECT_TRUE(IsConnecting());
    // Connecting ends on the 500th step, and 500 steps of 10 ms give the 5000 ms checked below.
    Update();
    EXPECT_FALSE(IsConnecting());
    EXPECT_TRUE(IsConnected());
    EXPECT_EQ(mHandler->timeoutMilliseconds, 5000u);

    std::unique_ptr<ScriptedPlayer> player = Join();
    player->SendSafe(CreateTinyPacket(PacketType::RacetrackLoaded, 0));
    ASSERT_TRUE(PumpUntil([&] { return !mHandler->packets.empty(); }));
    Update();
    Update();
    // 5020 is 5000 plus two steps of 10 ms, so the test relies on Join and PumpUntil adding
    // nothing to the handler's sum.
    EXPECT_EQ(mHandler->timeoutMilliseconds, 5020u);

    // After closing, the manager no longer hosts, no longer reports a connection and has released
    // its packet handler.
    CloseConnection(DisconnectReason::ServerShutdown);
    EXPECT_FALSE(IsConnected());
    EXPECT_FALSE(IsHosting());
    EXPECT_EQ(GetPacketHandler(), nullptr);
    SendPacket(CreateTinyPacket(PacketType::TimingReset, 0), Channel::Safe); // dropped quietly
}
