#include "net_test_support.h"

#include <algorithm>
#include <arpa/inet.h>
#include <cerrno>
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <stdexcept>
#include <thread>

namespace NetTest {

namespace {

sockaddr_in Loopback(uint16 port)
{
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return address;
}

// Reads back the port that bind chose; if getsockname fails, the zeroed address gives port 0.
uint16 BoundPort(int socket)
{
    sockaddr_in address{};
    socklen_t length = sizeof(address);
    getsockname(socket, reinterpret_cast<sockaddr*>(&address), &length);
    return ntohs(address.sin_port);
}

} // namespace

// Binds a probe to port 0 and reports the port it got; the probe closes on return, so the port is
// only free until something else takes it.
uint16 FreePort(int socketType)
{
    RawSocket probe(socketType);
    if (!probe.BindLoopback(0)) {
        throw std::runtime_error("no free port");
    }
    return probe.LocalPort();
}

// Each pass calls UpdateNetwork with 0.01 and sleeps 1 ms; the condition is checked first, so one
// that already holds returns true without any update.
bool PumpUntil(const std::function<bool()>& condition, std::chrono::milliseconds bound)
{
    const auto deadline = std::chrono::steady_clock::now() + bound;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline) {
            return false;
        }
        Grellwick::Network::UpdateNetwork(0.01f);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

void PumpFor(int updates)
{
    // A fixed number of updates with 2 ms sleeps, for tests that need time to pass rather than a
    // condition to wait on.
    for (int update = 0; update < updates; ++update) {
        Grellwick::Network::UpdateNetwork(0.01f);
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
}

// If socket creation fails, mSocket is negative and the destructor skips close.
RawSocket::RawSocket(int socketType) : mSocket(::socket(AF_INET, socketType, 0)) {}

RawSocket::~RawSocket()
{
    if (mSocket >= 0) {
        ::close(mSocket);
    }
}

bool RawSocket::ConnectTo(uint16 port)
{
    const sockaddr_in address = Loopback(port);
    return ::connect(mSocket, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) == 0;
}

bool RawSocket::BindLoopback(uint16 port, const char* loopbackAddress)
{
    sockaddr_in address = Loopback(port);
    if (::inet_pton(AF_INET, loopbackAddress, &address.sin_addr) != 1) {
        return false;
    }
    return ::bind(mSocket, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) == 0;
}

uint16 RawSocket::LocalPort() const
{
    return BoundPort(mSocket);
}

void RawSocket::SetNonBlocking()
{
    ::fcntl(mSocket, F_SETFL, ::fcntl(mSocket, F_GETFL, 0) | O_NONBLOCK);
}

void RawSocket::SendAll(const std::vector<uint8>& bytes)
{
    size_t sent = 0;
    while (sent < bytes.size()) {
        // MSG_NOSIGNAL keeps a closed peer from raising SIGPIPE; partial sends loop until every
        // byte is out, and a zero or failed send throws.
        const long result = ::send(mSocket, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (result <= 0) {
            throw std::runtime_error("raw send failed");
        }
        sent += static_cast<size_t>(result);
    }
}

void RawSocket::SendTo(const std::vector<uint8>& bytes, uint16 port)
{
    const sockaddr_in address = Loopback(port);
    ::sendto(mSocket, bytes.data(), bytes.size(), 0, reinterpret_cast<const sockaddr*>(&address), sizeof(address));
}

std::vector<uint8> RawSocket::ReadAvailable()
{
    std::vector<uint8> bytes;
    uint8 buffer[4096];
    for (;;) {
        // MSG_DONTWAIT makes each recv return at once, so the loop never blocks even on a blocking
        // socket; it ends on a closed peer (0) or on any error, EAGAIN included.
        const long result = ::recv(mSocket, buffer, sizeof(buffer), MSG_DONTWAIT);
        if (result <= 0) {
            return bytes;
        }
        bytes.insert(bytes.end(), buffer, buffer + result);
    }
}

bool ReadUntilClosed(RawSocket& client, std::string& received)
{
    bool closed = false;
    // Each check makes one non-blocking recv; a result of 0 or a real error counts as closed,
    // while EAGAIN or EWOULDBLOCK keeps the loop pumping.
    const bool finished = PumpUntil([&] {
        uint8 buffer[4096];
        const long result = ::recv(client.Handle(), buffer, sizeof(buffer), MSG_DONTWAIT);
        if (result > 0) {
            received.append(reinterpret_cast<const char*>(buffer), static_cast<size_t>(result));
        }
        closed = result == 0 || (result < 0 && errno != EAGAIN && errno != EWOULDBLOCK);
        return closed;
    });
    // False when PumpUntil's default five-second bound ran out before the peer closed.
    return finished && closed;
}

RawListener::RawListener() : mSocket(::socket(AF_INET, SOCK_STREAM, 0))
{
    const sockaddr_in address = Loopback(0);
    if (::bind(mSocket, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0 || ::listen(mSocket, 16) != 0) {
        throw std::runtime_error("raw listener failed");
    }
    mPort = BoundPort(mSocket);
}

RawListener::~RawListener()
{
    ::close(mSocket);
}

int RawListener::Accept()
{
    // Blocks until a peer connects; returns -1 on failure.
    return ::accept(mSocket, nullptr, nullptr);
}

std::vector<uint8> Framed(const std::vector<uint8>& payload)
{
    std::vector<uint8> packet(payload.size() + 1);
    // The length byte counts itself, so a payload of 3 gives a first byte of 4 and four bytes in
    // all; a 254-byte payload gives 255, the largest one byte holds.
    packet[0] = static_cast<uint8>(payload.size() + 1);
    std::copy(payload.begin(), payload.end(), packet.begin() + 1);
    return packet;
}

} // namespace NetTest

namespace NetTest {

LoopbackHttpServer::LoopbackHttpServer(std::function<HttpAnswer(const std::string& target)> responder)
    : mResponder(std::move(responder))
{
    mListener = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address = Loopback(0);
    if (::bind(mListener, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0 || ::listen(mListener, 16) != 0) {
        throw std::runtime_error("http server failed to listen");
    }
    mPort = BoundPort(mListener);
    // Started only after mPort is set, so Url is usable as soon as the constructor returns.
    mAcceptThread = std::thread([this] { AcceptLoop(); });
}

LoopbackHttpServer::~LoopbackHttpServer()
{
    // Makes every WaitReadable and Pause return within about 20 ms, so the joins below end.
    mStopping = true;
    mAcceptThread.join();
    // The accept thread is joined first, so no connection thread can be added while this loop
    // joins them.
    std::lock_guard lock(mThreadsMutex);
    for (std::thread& thread : mConnectionThreads) {
        thread.join();
    }
    ::close(mListener);
}

// Waits for input in short steps so that shutting down is never held up.
bool LoopbackHttpServer::WaitReadable(int socket)
{
    pollfd entry{socket, POLLIN, 0};
    while (!mStopping) {
        // A 20 ms poll; a timeout or poll error loops again and rechecks mStopping, and a closed
        // peer also reports readable.
        if (::poll(&entry, 1, 20) > 0) {
            return true;
        }
    }
    return false;
}

// A slow answer in short steps, for the same reason.
void LoopbackHttpServer::Pause(std::chrono::milliseconds delay)
{
    const auto end = std::chrono::steady_clock::now() + delay;
    while (!mStopping && std::chrono::steady_clock::now() < end) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

void LoopbackHttpServer::AcceptLoop()
{
    // Ends only once mStopping is set.
    while (WaitReadable(mListener)) {
        const int connection = ::accept(mListener, nullptr, nullptr);
        if (connection >= 0) {
            std::lock_guard lock(mThreadsMutex);
            // One thread per connection; all are kept until the destructor joins them, so the list
            // grows with every connection.
            mConnectionThreads.emplace_back([this, connection] { Serve(connection); });
        }
    }
}

void LoopbackHttpServer::Serve(int connection)
{
    std::string request;
    char buffer[1024];
    // Reads until the blank line that ends the request head; bytes after it are never read.
    while (request.find("\r\n\r\n") == std::string::npos && WaitReadable(connection)) {
        const long count = ::recv(connection, buffer, sizeof(buffer), 0);
        if (count <= 0) {
            break;
        }
        request.append(buffer, static_cast<size_t>(count));
    }
    // The target lies between the first two spaces, so "GET /ok HTTP/1.1" gives "/ok"; for an
    // empty request, find returns npos, +1 wraps to 0 and the target is empty.
    const size_t targetStart = request.find(' ') + 1;
    const std::string target = request.substr(targetStart, request.find(' ', targetStart) - targetStart);
    const HttpAnswer answer = mResponder(target);
    // The delay passes in 20 ms steps and is cut short when the server stops.
    Pause(answer.delay);
    if (answer.stall) {
        // Returns once the client closes (which makes the socket readable) or the server stops.
        WaitReadable(connection); // until the client gives up or the test ends
        ::close(connection);
        return;
    }
    // Only 200 gets "OK"; every other status gets the same reason phrase.
    const std::string reason = answer.status == 200 ? " OK" : " Not OK";
    // Content-Length and "Connection: close" let the client find the body's end; the socket is
    // closed after sending.
    const std::string text = "HTTP/1.1 " + std::to_string(answer.status) + reason + "\r\nContent-Length: " +
                             std::to_string(answer.body.size()) + "\r\nConnection: close\r\n\r\n" + answer.body;
    size_t sent = 0;
    while (sent < text.size()) {
        const long count = ::send(connection, text.data() + sent, text.size() - sent, MSG_NOSIGNAL);
        if (count <= 0) {
            break;
        }
        sent += static_cast<size_t>(count);
    }
    ::close(connection);
}

} // namespace NetTest
