// TCP connections over loopback with real sockets: framing, many clients,
// disconnects from inside callbacks, bad length bytes and sends that a full
// socket buffer cuts short.
#include "net_test_support.h"

#include "grellwick/core/gw_logger.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <sys/socket.h>
#include <unistd.h>

#include <memory>

using namespace Grellwick::Network;
using namespace NetTest;
using VellmaraTest::ErrorRecorder;

namespace {

// A packet-mode (or stream-mode) server listening on a free port.
class TcpServerTest : public testing::Test {
protected:
    void StartServer(ConnectionType type = ConnectionType::TcpServerPackets)
    {
        // Assigning a new server destroys any earlier one first.
        mServer = std::make_unique<SocketConnection>(type);
        mPort = FreePort(SOCK_STREAM);
        // An empty host with the port; the handler pointer stays valid because mHandler is
        // destroyed after mServer.
        ASSERT_TRUE(mServer->Connect("", mPort, &mHandler));
    }
    void SetUp() override { StartServer(); }

    // A raw client that the server has taken.
    std::unique_ptr<RawSocket> JoinRawClient()
    {
        auto client = std::make_unique<RawSocket>(SOCK_STREAM);
        // Counting connect events first makes the wait below look for a new one, not one left from
        // an earlier client.
        const size_t before = ClientConnects();
        EXPECT_TRUE(client->ConnectTo(mPort));
        EXPECT_TRUE(PumpUntil([&] { return ClientConnects() > before; }));
        return client;
    }
    size_t ClientConnects() const
    {
        size_t count = 0;
        for (const std::string& event : mHandler.events) {
            // A prefix test, so "client disconnect" events are not counted.
            count += event.rfind("client connect", 0) == 0 ? 1 : 0;
        }
        return count;
    }

    // Declared before mServer, so the handler outlives the server that points at it.
    RecordingHandler mHandler;
    std::unique_ptr<SocketConnection> mServer;
    uint16 mPort = 0;
};

// Collects the first (length) byte of each packet from the given client; the callers use only how
// many there are.
std::vector<uint8> Payloads(const std::vector<ReceivedPacket>& packets, uint8 clientIndex)
{
    std::vector<uint8> lengths;
    for (const ReceivedPacket& packet : packets) {
        if (packet.clientIndex == clientIndex) {
            lengths.push_back(packet.bytes[0]);
        }
    }
    return lengths;
}

} // namespace

TEST_F(TcpServerTest, PacketsAreCutByTheirLengthByteWhateverTheReadsLookLike)
{
    auto client = JoinRawClient();
    const std::vector<uint8> first = Framed({'a', 'b', 'c'});

    // One byte at a time across several updates: delivered once, whole.
    for (uint8 byte : first) {
        // Until the last byte has arrived, no packet may have been delivered.
        EXPECT_TRUE(mHandler.packets.empty());
        client->SendAll({byte});
        // Updates between bytes so the server has partial packets in hand across several passes.
        PumpFor(2);
    }
    ASSERT_EQ(mHandler.packets.size(), 1u);
    EXPECT_EQ(mHandler.packets[0].bytes, first);
    // The first client to join gets index 0.
    EXPECT_EQ(mHandler.packets[0].clientIndex, 0);

    // Two packets and the start of a third in one write; the lone length byte
    // of 1 is a packet of its own.
    std::vector<uint8> joined = Framed({'x'});
    // A length byte of 1 is a packet holding only that byte.
    joined.push_back(1);
    // 254 payload bytes plus the length byte make 255; only its first 100 bytes go out now.
    const std::vector<uint8> last = Framed(std::vector<uint8>(254, 7));
    joined.insert(joined.end(), last.begin(), last.begin() + 100);
    client->SendAll(joined);
    // Three packets here: the framed 'x', the lone 1, while the partial 255-byte packet waits for
    // its remaining bytes.
    ASSERT_TRUE(PumpUntil([&] { return mHandler.packets.size() == 3; }));
    EXPECT_EQ(mHandler.packets[1].bytes, Framed({'x'}));
    EXPECT_EQ(mHandler.packets[2].bytes, std::vector<uint8>{1});

    client->SendAll(std::vector<uint8>(last.begin() + 100, last.end()));
    ASSERT_TRUE(PumpUntil([&] { return mHandler.packets.size() == 4; }));
    EXPECT_EQ(mHandler.packets[3].bytes, last);
    // 4 bytes byte by byte, 3 bytes for the framed 'x' and the lone 1, and 255 for the last
    // packet.
    EXPECT_EQ(mServer->GetTotalBytesReceived(), first.size() + 3 + last.size());
}

TEST_F(TcpServerTest, ManyClientsAreAllServedWhileOneFloods)
{
    // More clients than a select set of 64 holds.
    std::vector<std::unique_ptr<RawSocket>> clients;
    // Eighty clients, more than the 64 the comment above names.
    for (int index = 0; index < 80; ++index) {
        clients.push_back(JoinRawClient());
    }
    std::vector<uint8> flood;
    for (int packet = 0; packet < 400; ++packet) {
        // 400 two-byte packets whose payload byte is the packet number cast to uint8, so it wraps
        // after 255.
        const std::vector<uint8> framed = Framed({static_cast<uint8>(packet)});
        flood.insert(flood.end(), framed.begin(), framed.end());
    }
    clients[0]->SendAll(flood);
    for (size_t index = 1; index < clients.size(); ++index) {
        clients[index]->SendAll(Framed({static_cast<uint8>(index)}));
    }
    // 400 flood packets plus one from each of the other 79 clients.
    ASSERT_TRUE(PumpUntil([&] { return mHandler.packets.size() == 400 + 79; }));
    for (uint8 index = 1; index < 80; ++index) {
        ASSERT_EQ(Payloads(mHandler.packets, index).size(), 1u) << "client " << int(index);
    }
    // The flood arrives complete and in order, and the others were not made
    // to wait for all of it.
    size_t floodSeen = 0;
    size_t lastOtherPosition = 0;
    for (size_t position = 0; position < mHandler.packets.size(); ++position) {
        const ReceivedPacket& packet = mHandler.packets[position];
        if (packet.clientIndex == 0) {
            // The cast wraps floodSeen the same way the payloads did, so this checks the order.
            ASSERT_EQ(packet.bytes[1], static_cast<uint8>(floodSeen));
            ++floodSeen;
        }
        else {
            lastOtherPosition = position;
        }
    }
    EXPECT_EQ(floodSeen, 400u);
    // Had the flood been handled whole before the others, their packets would sit at positions 400
    // to 478; a last position below 400 shows that every other client was served before the
    // flood's final packets.
    EXPECT_LT(lastOtherPosition, 400u);
}

TEST_F(TcpServerTest, BadLengthByteOrClosedPeerDropsOnlyThatClient)
{
    // The log file is read back below for the message about the zero length byte.
    Grellwick::Core::Logger::Instance().OpenLogFile("net_log.txt");
    auto zeroLength = JoinRawClient();
    auto closing = JoinRawClient();
    auto healthy = JoinRawClient();

    // A length byte of 0 is not a valid packet; client 0 is expected to be dropped for it.
    zeroLength->SendAll({0, 5, 5});
    ::shutdown(closing->Handle(), SHUT_WR);
    // SHUT_WR sends the end of the stream, so the server sees client 1's peer as closed and drops
    // it too.
    ASSERT_TRUE(PumpUntil([&] { return !mServer->IsClientConnected(0) && !mServer->IsClientConnected(1); }));

    healthy->SendAll(Framed({'o', 'k'}));
    ASSERT_TRUE(PumpUntil([&] { return mHandler.packets.size() == 1; }));
    EXPECT_EQ(mHandler.packets[0].clientIndex, 2);
    EXPECT_TRUE(mServer->IsClientConnected(2));
    // Saving before the read makes the message present in the file.
    Grellwick::Core::Logger::Instance().SaveLogFile();
    EXPECT_NE(VellmaraTest::ReadWholeFile("net_log.txt").find("length byte of 0"), std::string::npos);
    Grellwick::Core::Logger::Instance().CloseLogFile();

    // The lowest free index goes to the next client.
    auto next = JoinRawClient();
    // Indexes 0 and 1 are free again, and the new client gets 0.
    EXPECT_EQ(mHandler.events.back(), "client connect 0");
}

TEST_F(TcpServerTest, HandlerMayDisconnectFromInsideItsOwnCallback)
{
    struct Case {
        const char* name;
        bool wholeServer;
    };
    for (const Case& test : {Case{"client", false}, Case{"server", true}}) {
        SCOPED_TRACE(test.name);
        // Each case starts over with a fresh handler and a new server on a new port.
        mHandler = RecordingHandler{};
        StartServer();
        auto first = JoinRawClient();
        auto second = JoinRawClient();
        // Runs inside the server's own packet delivery, which is the case under test.
        mHandler.onPacket = [&](const ReceivedPacket& packet) {
            if (test.wholeServer) {
                mServer->Disconnect();
            }
            else {
                mServer->DisconnectClient(packet.clientIndex);
            }
        };
        // Both packets complete in the same pass; the first callback's
        // disconnect must not leave the second one dangling.
        std::vector<uint8> two = Framed({1});
        const std::vector<uint8> more = Framed({2});
        two.insert(two.end(), more.begin(), more.end());
        first->SendAll(two);
        second->SendAll(Framed({3}));
        PumpFor(20);
        if (test.wholeServer) {
            EXPECT_FALSE(mServer->IsConnected());
            // Disconnecting the whole server in the first callback ends delivery at one packet.
            EXPECT_EQ(mHandler.packets.size(), 1u);
        }
        else {
            EXPECT_FALSE(mServer->IsClientConnected(0));
            EXPECT_FALSE(mServer->IsClientConnected(1));
            // Each client's first packet only; the rest died with its client.
            EXPECT_EQ(mHandler.packets.size(), 2u);
        }
        // Destroyed here, before the next case replaces mHandler, which this server points at.
        mServer.reset();
    }
}

TEST_F(TcpServerTest, ClientBeyondTheLastSlotIsTurnedAwayAtOnce)
{
    ErrorRecorder errors;
    std::vector<std::unique_ptr<RawSocket>> clients;
    // Fills every slot; 255 connect events are expected in all.
    for (int index = 0; index < 255; ++index) {
        clients.push_back(JoinRawClient());
    }
    RawSocket refused(SOCK_STREAM);
    ASSERT_TRUE(refused.ConnectTo(mPort));
    // Closed by the server rather than left waiting in its listen queue.
    uint8 byte = 0;
    // recv returns 0 only once the server closes the connection; while it is still open, a
    // non-blocking recv returns -1 and the wait goes on.
    ASSERT_TRUE(PumpUntil([&] { return ::recv(refused.Handle(), &byte, 1, MSG_DONTWAIT) == 0; }));
    EXPECT_TRUE(errors.Contains("Maximum clients connected"));
    EXPECT_EQ(ClientConnects(), 255u);

    // Closing client 17's socket frees its slot, and the next client is expected to take the
    // lowest free index, 17.
    clients[17].reset();
    ASSERT_TRUE(PumpUntil([&] { return !mServer->IsClientConnected(17); }));
    auto late = JoinRawClient();
    EXPECT_EQ(mHandler.events.back(), "client connect 17");
}

TEST_F(TcpServerTest, DisconnectRaisesItsOwnEventFirstThenOnePerClient)
{
    auto first = JoinRawClient();
    auto second = JoinRawClient();
    // Cleared so that only the events raised by Disconnect are compared.
    mHandler.events.clear();
    mServer->Disconnect();
    EXPECT_EQ(mHandler.events, (std::vector<std::string>{"disconnect", "client disconnect 0", "client disconnect 1"}));
    EXPECT_FALSE(mServer->IsConnected());
    // Nothing was sent to the client on disconnect; ReadAvailable returns empty on a closed socket
    // too.
    EXPECT_TRUE(first->ReadAvailable().empty());
}

TEST_F(TcpServerTest, SendsAnswerByWhetherTheClientExists)
{
    const std::vector<uint8> packet = Framed({9});
    // A broadcast with no client connected still returns true.
    EXPECT_TRUE(mServer->SendPacket(packet.data(), packet.size()));  // nobody to send to
    auto client = JoinRawClient();
    EXPECT_TRUE(mServer->SendPacketTo(packet.data(), packet.size(), 0));
    // No client holds index 1, so sending to it fails.
    EXPECT_FALSE(mServer->SendPacketTo(packet.data(), packet.size(), 1));
    ASSERT_TRUE(PumpUntil([&] { return client->ReadAvailable() == packet; }));
    EXPECT_EQ(mServer->GetTotalBytesSent(), packet.size());
    // The server reports the client's own local port, as the client socket sees it.
    EXPECT_EQ(mServer->GetClientPort(0), client->LocalPort());
    EXPECT_EQ(mServer->GetClientAddress(0), "127.0.0.1");
    // An empty address for an index with no client.
    EXPECT_EQ(mServer->GetClientAddress(1), "");
}

TEST_F(TcpServerTest, SendsThatAFullSocketCutsShortKeepTheFraming)
{
    auto client = JoinRawClient();
    // Fill the socket buffers while the peer does not read: every packet the
    // server accepts must later arrive whole, and the refused ones not at all.
    uint32 accepted = 0;
    for (uint32 sequence = 0; sequence < 100000; ++sequence) {
        std::vector<uint8> payload(200, static_cast<uint8>(sequence));
        // Two payload bytes identify each packet: the sequence shifted right by 8 and the sequence
        // cast to uint8.
        payload[0] = static_cast<uint8>(sequence >> 8);
        const std::vector<uint8> packet = Framed(payload);
        // The first refused packet ends the filling; the peer reads nothing meanwhile.
        if (!mServer->SendPacketTo(packet.data(), packet.size(), 0)) {
            break;
        }
        accepted = sequence + 1;
    }
    // Guards against a buffer large enough to take all 100000 packets, in which case nothing was
    // refused.
    ASSERT_LT(accepted, 100000u) << "the socket never filled";
    EXPECT_TRUE(mServer->IsClientConnected(0));

    std::vector<uint8> stream;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    // Each accepted packet is 201 bytes; UpdateNetwork lets the server send whatever it kept back,
    // and 20 seconds bounds the wait.
    while (stream.size() < accepted * 201u && std::chrono::steady_clock::now() < deadline) {
        const std::vector<uint8> more = client->ReadAvailable();
        stream.insert(stream.end(), more.begin(), more.end());
        UpdateNetwork(0.01f);
    }
    ASSERT_EQ(stream.size(), accepted * 201u);
    for (uint32 sequence = 0; sequence < accepted; ++sequence) {
        const uint8* packet = stream.data() + sequence * 201u;
        // A send cut short without keeping the framing would shift every later packet, and this
        // length byte would not be 201.
        ASSERT_EQ(packet[0], 201);
        ASSERT_EQ(packet[1], static_cast<uint8>(sequence >> 8));
        ASSERT_EQ(packet[2], static_cast<uint8>(sequence));
    }
}

TEST_F(TcpServerTest, StreamModeHandsOverBytesAsTheyCome)
{
    // The packet-mode server from SetUp is stopped before the stream-mode one starts on a new
    // port.
    mServer.reset();
    StartServer(ConnectionType::TcpServerStream);
    auto client = JoinRawClient();
    // The leading 0, a bad length byte in packet mode, passes through unchanged in stream mode.
    client->SendAll({0, 'G', 'E', 'T'});
    ASSERT_TRUE(PumpUntil([&] { return !mHandler.packets.empty(); }));
    EXPECT_EQ(mHandler.packets[0].bytes, (std::vector<uint8>{0, 'G', 'E', 'T'}));
    EXPECT_TRUE(mServer->IsClientConnected(0));
}

TEST(TcpClientTest, ConnectsExchangesPacketsAndNoticesTheServerLeaving)
{
    RecordingHandler serverHandler;
    SocketConnection server(ConnectionType::TcpServerPackets);
    const uint16 port = FreePort(SOCK_STREAM);
    ASSERT_TRUE(server.Connect("", port, &serverHandler));

    RecordingHandler clientHandler;
    SocketConnection client(ConnectionType::TcpClientPackets);
    ASSERT_TRUE(client.Connect("127.0.0.1", port, &clientHandler));
    EXPECT_TRUE(client.IsConnected());
    // Waits for both sides: the client's connect event and the server's slot 0.
    ASSERT_TRUE(PumpUntil([&] { return !clientHandler.events.empty() && server.IsClientConnected(0); }));
    EXPECT_EQ(clientHandler.events[0], "connect");

    const std::vector<uint8> hello = Framed({'h', 'i'});
    EXPECT_TRUE(client.SendPacket(hello.data(), hello.size()));
    ASSERT_TRUE(PumpUntil([&] { return serverHandler.packets.size() == 1; }));
    EXPECT_EQ(serverHandler.packets[0].bytes, hello);
    EXPECT_TRUE(server.SendPacket(hello.data(), hello.size()));
    ASSERT_TRUE(PumpUntil([&] { return clientHandler.packets.size() == 1; }));
    // A packet arriving on a client connection carries index 255.
    EXPECT_EQ(clientHandler.packets[0].clientIndex, 255);

    server.Disconnect();
    ASSERT_TRUE(PumpUntil([&] { return !client.IsConnected(); }));
    EXPECT_EQ(clientHandler.events.back(), "disconnect");
}

TEST(TcpClientTest, FailedConnectionsCloseWithoutDisconnectEvent)
{
    ErrorRecorder errors;
    RecordingHandler handler;
    SocketConnection client(ConnectionType::TcpClientPackets);
    // An unparseable address fails at once, leaving the client unconnected and without events.
    EXPECT_FALSE(client.Connect("not an address", 1, &handler));
    EXPECT_FALSE(client.IsConnected());

    // Nothing listens on this port: the connect is under way, then fails.
    const uint16 port = FreePort(SOCK_STREAM);
    // Connect may fail at once or start a connect that fails later; either path must end without
    // events or errors.
    if (client.Connect("127.0.0.1", port, &handler)) {
        const std::vector<uint8> packet = Framed({1});
        // A send while the connect is still under way fails.
        EXPECT_FALSE(client.SendPacket(packet.data(), packet.size()));
        EXPECT_TRUE(PumpUntil([&] { return !client.IsConnected(); }));
    }
    EXPECT_TRUE(handler.events.empty());
    EXPECT_TRUE(errors.Empty());
}

TEST(TcpClientTest, StreamClientPassesBytesThrough)
{
    RawListener listener;
    RecordingHandler handler;
    SocketConnection client(ConnectionType::TcpClientStream);
    ASSERT_TRUE(client.Connect("127.0.0.1", listener.Port(), &handler));
    // The peer is taken from the listen queue only after Connect has returned.
    const int peer = listener.Accept();
    ASSERT_GE(peer, 0);
    ASSERT_TRUE(PumpUntil([&] { return !handler.events.empty(); }));
    const uint8 bytes[] = {0, 0, 1};
    ASSERT_EQ(::send(peer, bytes, sizeof(bytes), 0), 3);
    ASSERT_TRUE(PumpUntil([&] { return !handler.packets.empty(); }));
    EXPECT_EQ(handler.packets[0].bytes, (std::vector<uint8>{0, 0, 1}));
    ::close(peer);
    // Closing the peer makes the client end the connection and raise its disconnect event.
    EXPECT_TRUE(PumpUntil([&] { return !client.IsConnected(); }));
    EXPECT_EQ(handler.events.back(), "disconnect");
}
