// The callback server on a real loopback socket: answers, the 404, requests in
// pieces, hostile requests, the size and time bounds, and the loopback-only
// listening.
#include "source/core/services/web_server.h"

#include "grellwick/net/net_test_support.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <cerrno>
#include <chrono>
#include <thread>
#include <string>
#include <vector>

using Corvanix::Core::Services::WebServer;
using NetTest::RawSocket;
using namespace std::string_literals;

namespace {

// The server's own answer when the handler declines a request. It ends its lines with CRLF, while
// the handler's kAnswer uses bare newlines, so the two can never be mistaken for each other.
const std::string kNotFound = "HTTP/1.1 404 NOT FOUND\r\nAccess-Control-Allow-Origin: *\r\n\r\n";
const std::string kAnswer = "HTTP/1.1 200 OK\nContent-Type: text/html\n\n<p>done</p>";

// Serves "/" with kAnswer and records every request it is given.
class RecordingRequestHandler : public WebServer::httpRequestHandlerInterface {
public:
    // Every request is recorded before its path is checked, so requests the handler declines still
    // show up. Returning false leaves the answer to the server, which the cases below expect to be
    // kNotFound.
    bool OnHandleRequest(const WebServer::Request& request) override
    {
        requests.push_back(request);
        if (request.path != "/") {
            return false;
        }
        SendData(kAnswer);
        return true;
    }

    // Cleared by the tests between exchanges; each single exchange is expected to add exactly one
    // entry.
    std::vector<WebServer::Request> requests;
};

// Copies the characters by the string's length, so zero bytes built with the s suffix are sent as
// well.
std::vector<uint8> Bytes(const std::string& text) { return std::vector<uint8>(text.begin(), text.end()); }

class WebServerTest : public testing::Test {
protected:
    // The handler is given to Create and then Start opens a free port. Asserting Start means a
    // failed bind ends the test instead of letting it connect to nothing.
    void SetUp() override
    {
        mServer.Create(&mHandler);
        mPort = NetTest::FreePort(SOCK_STREAM);
        ASSERT_TRUE(mServer.Start(mPort));
        ASSERT_TRUE(mServer.IsRunning());
    }

    // Sends the pieces one network update apart and reads the answer.
    std::string Exchange(const std::vector<std::string>& pieces)
    {
        RawSocket client(SOCK_STREAM);
        EXPECT_TRUE(client.ConnectTo(mPort));
        for (const std::string& piece : pieces) {
            client.SendAll(Bytes(piece));
            // Pumping between pieces lets the server read each piece on its own, so a request
            // split mid-word has to be put back together.
            NetTest::PumpFor(2);
        }
        std::string received;
        // Returns once the server closes the connection, so an empty result means it was closed
        // without an answer.
        EXPECT_TRUE(NetTest::ReadUntilClosed(client, received));
        return received;
    }

    RecordingRequestHandler mHandler;
    WebServer mServer;
    uint16 mPort = 0;
};

TEST_F(WebServerTest, RequestsAreAnsweredOnceAndClosed)
{
    const struct {
        const char* name;
        std::vector<std::string> pieces;
        std::string answer;
        const char* path;
    } cases[] = {
        {"the redirect", {"GET /?access_key=a+b&id=7 HTTP/1.1\r\nHost: localhost\r\n\r\n"}, kAnswer, "/"},
        {"another path", {"GET /favicon.ico HTTP/1.1\r\n\r\n"}, kNotFound, "/favicon.ico"},
        {"in pieces", {"GET /?id=7 HT", "TP/1.1\r\nHost: local", "host\r\n\r", "\n"}, kAnswer, "/"},
        {"with zero bytes", {"GET /?id=7\0 HTTP/1.1\r\n\0\r\n\r\n"s}, kAnswer, "/"},
        {"version first", {"HTTP/1.1 GET /?id=7\r\n\r\n"}, kAnswer, "/"},
        {"a short line", {"G\r\n\r\n"}, kNotFound, ""},
        {"only the end of headers", {"\r\n\r\n"}, kNotFound, ""},
        {"bytes after the header block", {"GET / HTTP/1.1\r\n\r\nGET /x HTTP/1.1\r\n\r\n"}, kAnswer, "/"},
    };
    // Each case, malformed ones included, must reach the handler exactly once. "G" and a bare
    // blank line arrive with an empty path and get the 404. The second request in the last case is
    // never handled.
    for (const auto& entry : cases) {
        SCOPED_TRACE(entry.name);
        mHandler.requests.clear();
        EXPECT_EQ(Exchange(entry.pieces), entry.answer);
        ASSERT_EQ(mHandler.requests.size(), 1u);
        EXPECT_EQ(mHandler.requests[0].path, entry.path);
    }
    // After the loop this is the last case's "GET /", which has no query, so the parameter reads
    // as empty.
    EXPECT_EQ(mHandler.requests[0].GetParameter("id"), "");
    mHandler.requests.clear();
    Exchange({"GET /?access_key=a+b&id=7 HTTP/1.1\r\n\r\n"});
    // A plus sign in the query decodes to a space.
    EXPECT_EQ(mHandler.requests.at(0).GetParameter("access_key"), "a b");
    EXPECT_EQ(mHandler.requests.at(0).GetParameter("id"), "7");
}

TEST_F(WebServerTest, ARequestTooLargeIsClosedUnanswered)
{
    // The prefix pushes the text past the limit, and it never reaches a blank line. It is closed
    // with nothing sent and never handed to the handler.
    EXPECT_EQ(Exchange({"GET /?id=" + std::string(WebServer::sMaximumRequestSize, 'a')}), "");
    EXPECT_TRUE(mHandler.requests.empty());
    // The server goes on serving.
    EXPECT_EQ(Exchange({"GET / HTTP/1.1\r\n\r\n"}), kAnswer);
}

TEST_F(WebServerTest, ARequestWithoutItsBlankLineIsClosedWhenItsTimeIsUp)
{
    // The 300 ms sleep below is chosen to outlast this 200 ms limit.
    mServer.SetRequestTimeLimit(std::chrono::milliseconds(200));
    RawSocket idle(SOCK_STREAM);
    ASSERT_TRUE(idle.ConnectTo(mPort));
    idle.SendAll(Bytes("GET /?id=7 HTTP/1.1\r\nHost: localhost\r\n"));
    NetTest::PumpFor(2);
    // Any later connection sweeps out the late one.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_EQ(Exchange({"GET / HTTP/1.1\r\n\r\n"}), kAnswer);
    std::string received;
    EXPECT_TRUE(NetTest::ReadUntilClosed(idle, received));
    EXPECT_EQ(received, "");
    // Only the later, complete request reached the handler; the partial one was dropped.
    EXPECT_EQ(mHandler.requests.size(), 1u);
}

TEST_F(WebServerTest, AnIdleConnectionIsClosedWhenItsTimeIsUpThoughNobodyElseComes)
{
    // No other connection arrives here, so this shows the limit is enforced without needing
    // another client.
    mServer.SetRequestTimeLimit(std::chrono::milliseconds(200));
    RawSocket idle(SOCK_STREAM);
    ASSERT_TRUE(idle.ConnectTo(mPort));
    std::string received;
    EXPECT_TRUE(NetTest::ReadUntilClosed(idle, received));
    EXPECT_EQ(received, "");
    EXPECT_TRUE(mHandler.requests.empty());
}

// The server is for this machine alone: another local address finds no one.
TEST_F(WebServerTest, ItListensOnTheLoopbackInterfaceOnly)
{
    ifaddrs* interfaces = nullptr;
    ASSERT_EQ(::getifaddrs(&interfaces), 0);
    in_addr outside{};
    bool found = false;
    for (ifaddrs* entry = interfaces; entry != nullptr && !found; entry = entry->ifa_next) {
        if (entry->ifa_addr != nullptr && entry->ifa_addr->sa_family == AF_INET) {
            outside = reinterpret_cast<sockaddr_in*>(entry->ifa_addr)->sin_addr;
            found = (ntohl(outside.s_addr) >> 24) != 127;
        }
    }
    ::freeifaddrs(interfaces);
    if (!found) {
        GTEST_SKIP() << "this machine has no address but loopback";
    }
    RawSocket client(SOCK_STREAM);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(mPort);
    address.sin_addr = outside;
    // The port is open on loopback, so this connection can only fail if the server is bound to
    // loopback alone.
    EXPECT_NE(::connect(client.Handle(), reinterpret_cast<const sockaddr*>(&address), sizeof(address)), 0);
}

TEST_F(WebServerTest, StoppingClosesThePort)
{
    mServer.Stop();
    EXPECT_FALSE(mServer.IsRunning());
    RawSocket client(SOCK_STREAM);
    EXPECT_FALSE(client.ConnectTo(mPort));
    // Starting again on the same port must succeed after Stop, and the server then answers as
    // before.
    ASSERT_TRUE(mServer.Start(mPort));
    EXPECT_EQ(Exchange({"GET / HTTP/1.1\r\n\r\n"}), kAnswer);
}

} // namespace
