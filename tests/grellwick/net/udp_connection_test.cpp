// UDP connections over loopback: clients known by address, bad datagrams,
// the per-poll limit and disconnects from inside callbacks.
#include "net_test_support.h"

#include "grellwick/core/gw_logger.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <sys/socket.h>

#include <memory>

using namespace Grellwick::Network;
using namespace NetTest;
using VellmaraTest::ErrorRecorder;

namespace {

class UdpServerTest : public testing::Test {
protected:
    void SetUp() override
    {
        mPort = FreePort(SOCK_DGRAM);
        ASSERT_TRUE(mServer.Connect("", mPort, &mHandler));
    }

    RecordingHandler mHandler;
    SocketConnection mServer{ConnectionType::UdpServer};
    uint16 mPort = 0;
};

} // namespace

TEST_F(UdpServerTest, SendersBecomeClientsByAddressAndGetAnswers)
{
    RecordingHandler clientHandler;
    SocketConnection client(ConnectionType::UdpClient);
    ASSERT_TRUE(client.Connect("127.0.0.1", mPort, &clientHandler));
    const std::vector<uint8> hello{1, 2, 3};
    ASSERT_TRUE(client.SendPacket(hello.data(), hello.size()));
    ASSERT_TRUE(PumpUntil([&] { return mHandler.packets.size() == 1; }));
    EXPECT_EQ(mHandler.events, (std::vector<std::string>{"connect", "client connect 0", "packet 0"}));
    EXPECT_EQ(mHandler.packets[0].bytes, hello);

    // A second address is a second client; index 255 reaches both.
    RawSocket other(SOCK_DGRAM);
    ASSERT_TRUE(other.BindLoopback(0, "127.0.0.2"));
    other.SendTo({4}, mPort);
    ASSERT_TRUE(PumpUntil([&] { return mHandler.packets.size() == 2; }));
    EXPECT_EQ(mHandler.packets[1].clientIndex, 1);
    EXPECT_EQ(mServer.GetClientPort(1), other.LocalPort());
    EXPECT_EQ(mServer.GetClientAddress(0), "127.0.0.1");
    EXPECT_EQ(mServer.GetClientAddress(1), "127.0.0.2");
    EXPECT_EQ(mServer.GetClientAddress(2), "");

    const std::vector<uint8> answer{9, 9};
    EXPECT_TRUE(mServer.SendPacket(answer.data(), answer.size()));
    ASSERT_TRUE(PumpUntil([&] { return clientHandler.packets.size() == 1; }));
    EXPECT_EQ(clientHandler.packets[0].bytes, answer);
    EXPECT_EQ(clientHandler.packets[0].clientIndex, 255);
    EXPECT_EQ(other.ReadAvailable(), answer);

    // A freed index is taken again by the next new sender.
    mServer.DisconnectClient(0);
    EXPECT_FALSE(mServer.SendPacketTo(answer.data(), answer.size(), 0));
    EXPECT_EQ(mServer.GetClientAddress(0), "");
    RawSocket third(SOCK_DGRAM);
    third.SendTo({5}, mPort);
    ASSERT_TRUE(PumpUntil([&] { return mHandler.packets.size() == 3; }));
    EXPECT_EQ(mHandler.packets[2].clientIndex, 0);
}

// Anyone can forge a client's address and port: a bad datagram is dropped,
// its sender stays the same client, and the others are still served.
TEST_F(UdpServerTest, BadDatagramsAreDroppedAndTheirSenderKept)
{
    Grellwick::Core::Logger::Instance().OpenLogFile("net_log.txt");
    struct Case {
        const char* name;
        std::vector<uint8> datagram;
    };
    const Case cases[] = {{"oversized", std::vector<uint8>(513, 1)}, {"empty", {}}};
    RawSocket good(SOCK_DGRAM);
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        RawSocket bad(SOCK_DGRAM);
        bad.SendTo({1}, mPort);
        ASSERT_TRUE(PumpUntil([&] { return mHandler.packets.size() == 1; }));
        const uint8 badIndex = mHandler.packets[0].clientIndex;

        // The bad datagram, a good one from another sender and a good one
        // from the same sender in one poll.
        bad.SendTo(test.datagram, mPort);
        good.SendTo({2}, mPort);
        bad.SendTo({3}, mPort);
        ASSERT_TRUE(PumpUntil([&] { return mHandler.packets.size() == 3; }));
        EXPECT_EQ(mHandler.packets[1].bytes, std::vector<uint8>{2});
        EXPECT_EQ(mHandler.packets[2].bytes, std::vector<uint8>{3});
        EXPECT_EQ(mHandler.packets[2].clientIndex, badIndex);
        EXPECT_EQ(std::find(mHandler.events.begin(), mHandler.events.end(), "client disconnect " + std::to_string(badIndex)),
                  mHandler.events.end());
        EXPECT_TRUE(mServer.IsClientConnected(badIndex));
        EXPECT_TRUE(mServer.IsConnected());
        mHandler.packets.clear();
    }
    // A datagram of exactly 512 bytes is whole and good.
    good.SendTo(std::vector<uint8>(512, 3), mPort);
    ASSERT_TRUE(PumpUntil([&] { return mHandler.packets.size() == 1; }));
    EXPECT_EQ(mHandler.packets[0].bytes.size(), 512u);
    Grellwick::Core::Logger::Instance().SaveLogFile();
    EXPECT_NE(VellmaraTest::ReadWholeFile("net_log.txt").find("over the 512 byte limit"), std::string::npos);
    Grellwick::Core::Logger::Instance().CloseLogFile();
}

TEST_F(UdpServerTest, OnePollTakesAtMostTenDatagrams)
{
    RawSocket sender(SOCK_DGRAM);
    for (uint8 datagram = 0; datagram < 11; ++datagram) {
        sender.SendTo({datagram}, mPort);
    }
    // Loopback datagrams are queued by the time sendto returns.
    ASSERT_TRUE(PumpUntil([&] { return !mHandler.packets.empty(); }));
    const size_t afterFirst = mHandler.packets.size();
    EXPECT_EQ(afterFirst, 10u);
    ASSERT_TRUE(PumpUntil([&] { return mHandler.packets.size() == 11; }));
    EXPECT_EQ(mHandler.packets.back().bytes, std::vector<uint8>{10});
}

TEST_F(UdpServerTest, HandlerMayDropTheSenderInsideItsCallback)
{
    mHandler.onPacket = [&](const ReceivedPacket& packet) { mServer.DisconnectClient(packet.clientIndex); };
    RawSocket sender(SOCK_DGRAM);
    sender.SendTo({1}, mPort);
    sender.SendTo({2}, mPort);
    ASSERT_TRUE(PumpUntil([&] { return mHandler.packets.size() == 2; }));
    // The second datagram comes from a sender no longer known: a new client.
    EXPECT_EQ(mHandler.events, (std::vector<std::string>{"connect", "client connect 0", "packet 0", "client disconnect 0",
                                                         "client connect 0", "packet 0", "client disconnect 0"}));
}

TEST_F(UdpServerTest, SenderBeyondTheLastRecordIsDropped)
{
    ErrorRecorder errors;
    std::vector<std::unique_ptr<RawSocket>> senders;
    for (int index = 0; index < 256; ++index) {
        senders.push_back(std::make_unique<RawSocket>(SOCK_DGRAM));
        senders.back()->SendTo({1}, mPort);
        PumpFor(1);
    }
    ASSERT_TRUE(PumpUntil([&] { return errors.Contains("too many clients"); }));
    EXPECT_EQ(mHandler.packets.size(), 255u);
    EXPECT_FALSE(mServer.IsClientConnected(255));
}

TEST(UdpClientTest, ListensOnlyToItsServer)
{
    RawSocket server(SOCK_DGRAM);
    ASSERT_TRUE(server.BindLoopback(0));
    RecordingHandler handler;
    SocketConnection client(ConnectionType::UdpClient);
    ASSERT_TRUE(client.Connect("127.0.0.1", server.LocalPort(), &handler));
    EXPECT_EQ(handler.events, std::vector<std::string>{"connect"});

    const std::vector<uint8> ping{7};
    ASSERT_TRUE(client.SendPacket(ping.data(), ping.size()));
    EXPECT_EQ(client.GetTotalBytesSent(), 1u);
    // The client's port is where its ping came from.
    uint8 buffer[16];
    sockaddr_in from{};
    socklen_t fromLength = sizeof(from);
    ASSERT_TRUE(PumpUntil([&] {
        return ::recvfrom(server.Handle(), buffer, sizeof(buffer), MSG_DONTWAIT, reinterpret_cast<sockaddr*>(&from), &fromLength) > 0;
    }));
    const uint16 clientPort = ntohs(from.sin_port);

    // A stranger's datagrams, even a bad one, change nothing.
    RawSocket stranger(SOCK_DGRAM);
    stranger.SendTo({6, 6}, clientPort);
    stranger.SendTo(std::vector<uint8>(600, 6), clientPort);
    PumpFor(5);
    EXPECT_TRUE(handler.packets.empty());
    EXPECT_TRUE(client.IsConnected());

    // The server's own datagram arrives; its oversized one closes the client.
    server.SendTo({5}, clientPort);
    ASSERT_TRUE(PumpUntil([&] { return handler.packets.size() == 1; }));
    EXPECT_EQ(handler.packets[0].clientIndex, 255);
    server.SendTo(std::vector<uint8>(600, 5), clientPort);
    ASSERT_TRUE(PumpUntil([&] { return !client.IsConnected(); }));
    EXPECT_EQ(handler.events.back(), "disconnect");
}
