// The ping monitor's schedule, latencies and average, stale responses and
// the requests it answers. No connection exists here, so what it sends goes
// nowhere; the sent times are known from its clock.
#include "source/network/ping_monitor.h"

#include "support/test_support.h"

#include <gtest/gtest.h>

using namespace Vellmara::Network;

namespace {

Packet<kPingPacketSize> Response(uint32 sentTime, uint8 pingId, Channel channel = Channel::Safe)
{
    Packet<kPingPacketSize> packet = CreatePingRequestPacket(sentTime, pingId, channel);
    packet[1] = static_cast<uint8>(PacketType::PingResponse);
    return packet;
}

// Drives a fresh monitor through its pings, each answered after its latency
// (below 80 ms), the next one sent when its interval has passed.
class PingDriver {
public:
    explicit PingDriver(PingMonitor& monitor) : mMonitor(monitor)
    {
        mMonitor.SetConnectionIds(0, 1);
        mMonitor.Update(PingMonitor::kFastPingInterval); // the first ping goes out at once
    }

    bool Answer(uint32 latency)
    {
        const uint32 sent = mMonitor.GetClock();
        mMonitor.Update(latency);
        const bool used = mMonitor.HandlePacket(Response(sent, mPingId).data(), kPingPacketSize, 0, Channel::Safe);
        mMonitor.Update(mInterval - latency);
        mInterval = mMonitor.HasSamples(32) ? PingMonitor::kSlowPingInterval : PingMonitor::kFastPingInterval;
        mPingId = static_cast<uint8>((mPingId + 1) % 32);
        return used;
    }

private:
    PingMonitor& mMonitor;
    uint8 mPingId = 0;
    uint32 mInterval = PingMonitor::kFastPingInterval; // the countdown set by the last ping sent
};

} // namespace

TEST(PingMonitorTest, AverageOverTheRingOfTheLatestSamples)
{
    PingMonitor monitor(true);
    PingDriver driver(monitor);
    for (int sample = 0; sample < 15; ++sample) {
        ASSERT_TRUE(driver.Answer(30));
    }
    EXPECT_EQ(monitor.GetAverageLatency(16, Channel::Safe), PingMonitor::kNone);
    EXPECT_EQ(monitor.GetAverageLatency(15, Channel::Safe), 30u);
    for (int sample = 15; sample < 20; ++sample) {
        ASSERT_TRUE(driver.Answer(30));
    }
    EXPECT_EQ(monitor.GetAverageLatency(16, Channel::Safe), 30u);
    for (int sample = 0; sample < 12; ++sample) {
        ASSERT_TRUE(driver.Answer(60));
    }
    EXPECT_TRUE(monitor.HasSamples(32));
    EXPECT_EQ(monitor.GetAverageLatency(16, Channel::Safe), 41u); // 1320 / 32
    // The oldest samples make way: 14 more of 60 ms leave six of 30 ms.
    for (int sample = 0; sample < 14; ++sample) {
        driver.Answer(60);
    }
    EXPECT_EQ(monitor.GetSampleCount(), 32);
    EXPECT_EQ(monitor.GetAverageLatency(16, Channel::Safe), (6 * 30 + 26 * 60) / 32u);

    VellmaraTest::ErrorRecorder errors;
    EXPECT_EQ(monitor.GetAverageLatency(16, Channel::Fast), (6 * 30 + 26 * 60) / 32u);
    EXPECT_TRUE(errors.Contains("Not yet supported as starting on single socket TCP only..."));

    EXPECT_EQ(PingMonitor(true).GetAverageLatency(0, Channel::Safe), PingMonitor::kNone);
}

TEST(PingMonitorTest, PingsSlowDownOnceTheRingIsFullAndStaleAnswersAreIgnored)
{
    PingMonitor monitor(true);
    PingDriver driver(monitor);
    const uint32 firstSent = monitor.GetClock();
    for (int sample = 0; sample < 32; ++sample) {
        ASSERT_TRUE(driver.Answer(20));
    }
    // The 33rd ping reused id 0: the answer to the first one is stale now.
    EXPECT_FALSE(monitor.HandlePacket(Response(firstSent, 0).data(), kPingPacketSize, 0, Channel::Safe));
    const uint32 thirtyThirdSent = monitor.GetClock();
    const uint32 lastResponse = monitor.GetLastResponseTime();

    // From now on every 200 ms: nothing goes out within 199 ms.
    monitor.Update(199);
    monitor.Update(1);
    EXPECT_TRUE(monitor.HandlePacket(Response(monitor.GetClock(), 1).data(), kPingPacketSize, 0, Channel::Safe));
    EXPECT_GT(monitor.GetLastResponseTime(), lastResponse);
    EXPECT_FALSE(monitor.HandlePacket(Response(thirtyThirdSent + 1, 0).data(), kPingPacketSize, 0, Channel::Safe));
    EXPECT_TRUE(monitor.HandlePacket(Response(thirtyThirdSent, 0).data(), kPingPacketSize, 0, Channel::Safe));

    // Fast-channel answers come only after registration and add no samples.
    EXPECT_FALSE(monitor.HandlePacket(Response(monitor.GetClock(), 2, Channel::Fast).data(), kPingPacketSize, 1, Channel::Fast));
    monitor.SetFastRegistered(true);
    monitor.Update(200);
    const uint32 fastSent = monitor.GetClock();
    EXPECT_TRUE(monitor.HandlePacket(Response(fastSent, 2, Channel::Fast).data(), kPingPacketSize, 1, Channel::Fast));
    EXPECT_EQ(monitor.GetSampleCount(), 32);

    monitor.Reset();
    EXPECT_EQ(monitor.GetSampleCount(), 0);
    EXPECT_EQ(monitor.GetClock(), 0u);
    EXPECT_EQ(monitor.GetLastResponseTime(), PingMonitor::kNone);
    EXPECT_EQ(monitor.GetSafeConnectionId(), InvalidConnectionId);
}

TEST(PingMonitorTest, RequestsAreAnsweredAndOtherPacketsAreNotUsed)
{
    PingMonitor server(true);
    const Packet<kPingPacketSize> safeRequest = CreatePingRequestPacket(5, 3, Channel::Safe);
    const Packet<kPingPacketSize> fastRequest = CreatePingRequestPacket(5, 3, Channel::Fast);
    EXPECT_TRUE(server.HandlePacket(safeRequest.data(), safeRequest.size(), 0, Channel::Safe));
    EXPECT_TRUE(server.HandlePacket(fastRequest.data(), fastRequest.size(), 0, Channel::Fast));

    PingMonitor player(false);
    EXPECT_TRUE(player.HandlePacket(safeRequest.data(), safeRequest.size(), InvalidConnectionId, Channel::Safe));
    EXPECT_FALSE(player.HandlePacket(fastRequest.data(), fastRequest.size(), InvalidConnectionId, Channel::Fast));
    player.SetFastRegistered(true);
    EXPECT_TRUE(player.HandlePacket(fastRequest.data(), fastRequest.size(), InvalidConnectionId, Channel::Fast));

    const Packet<kTinyPacketSize> other = CreateTinyPacket(PacketType::PingSyncReady, 0);
    EXPECT_FALSE(server.HandlePacket(other.data(), other.size(), 0, Channel::Safe));
    EXPECT_FALSE(server.HandlePacket(safeRequest.data(), 7, 0, Channel::Safe));
}
