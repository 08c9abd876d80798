#pragma once
// Loopback helpers for the network tests: free ports, raw peer sockets, a
// handler that records what it is told, and pumping UpdateNetwork.

#include "grellwick/network/gw_socket_connection.h"

#include <netinet/in.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace NetTest {

// A port on 127.0.0.1 that was free a moment ago (SOCK_STREAM or SOCK_DGRAM).
uint16 FreePort(int socketType);

// Calls UpdateNetwork until the condition holds; false when it never did
// within the bound (a safety net against hangs, not a timing assertion).
bool PumpUntil(const std::function<bool()>& condition, std::chrono::milliseconds bound = std::chrono::seconds(5));
void PumpFor(int updates);

// A blocking peer socket for the connection under test to talk to.
class RawSocket {
public:
    explicit RawSocket(int socketType);
    ~RawSocket();
    RawSocket(const RawSocket&) = delete;
    RawSocket& operator=(const RawSocket&) = delete;

    bool ConnectTo(uint16 port);  // TCP, blocking
    // Another loopback address, such as 127.0.0.2, stands for another machine.
    bool BindLoopback(uint16 port, const char* address = "127.0.0.1");
    uint16 LocalPort() const;
    void SetNonBlocking();
    void SendAll(const std::vector<uint8>& bytes);
    void SendTo(const std::vector<uint8>& bytes, uint16 port);
    // What can be read without waiting.
    std::vector<uint8> ReadAvailable();
    int Handle() const { return mSocket; }

private:
    int mSocket = -1;
};

// Everything the peer sent until it closed the connection, pumping
// UpdateNetwork meanwhile; false when it kept the connection open.
bool ReadUntilClosed(RawSocket& client, std::string& received);

// A raw listening TCP socket on 127.0.0.1 for the client connections.
class RawListener {
public:
    RawListener();
    ~RawListener();
    RawListener(const RawListener&) = delete;
    RawListener& operator=(const RawListener&) = delete;
    uint16 Port() const { return mPort; }
    // Accepts one peer (blocking); the socket handle, owned by the caller.
    int Accept();

private:
    int mSocket = -1;
    uint16 mPort = 0;
};

struct ReceivedPacket {
    std::vector<uint8> bytes;
    uint8 clientIndex = 0;
};

class RecordingHandler : public Grellwick::Network::PacketHandlerInterface {
public:
    void OnConnect() override { events.push_back("connect"); }
    void OnDisconnect() override { events.push_back("disconnect"); }
    void OnClientConnect(uint8 clientIndex) override { events.push_back("client connect " + std::to_string(clientIndex)); }
    void OnClientDisconnect(uint8 clientIndex) override
    {
        events.push_back("client disconnect " + std::to_string(clientIndex));
        if (onClientDisconnect) {
            onClientDisconnect(clientIndex);
        }
    }
    bool OnHandlePacket(const uint8* packetData, size_t packetSize, uint8 clientIndex) override
    {
        packets.push_back(ReceivedPacket{std::vector<uint8>(packetData, packetData + packetSize), clientIndex});
        events.push_back("packet " + std::to_string(clientIndex));
        if (onPacket) {
            onPacket(packets.back());
        }
        return true;
    }

    std::vector<std::string> events;
    std::vector<ReceivedPacket> packets;
    std::function<void(const ReceivedPacket&)> onPacket;
    std::function<void(uint8)> onClientDisconnect;
};

// What the loopback HTTP server answers a request target with; a stalled
// request is never answered.
struct HttpAnswer {
    int status = 200;
    std::string body;
    bool stall = false;
    std::chrono::milliseconds delay{0}; // before the answer goes out, unless the server stops first
};

// A small HTTP server on 127.0.0.1 with a thread per connection; every
// request is answered by the responder, called on a server thread.
class LoopbackHttpServer {
public:
    explicit LoopbackHttpServer(std::function<HttpAnswer(const std::string& target)> responder);
    ~LoopbackHttpServer();
    LoopbackHttpServer(const LoopbackHttpServer&) = delete;
    LoopbackHttpServer& operator=(const LoopbackHttpServer&) = delete;

    std::string Url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(mPort) + path; }

private:
    bool WaitReadable(int socket);
    void Pause(std::chrono::milliseconds delay);
    void AcceptLoop();
    void Serve(int connection);

    std::function<HttpAnswer(const std::string&)> mResponder;
    int mListener = -1;
    uint16 mPort = 0;
    std::atomic<bool> mStopping{false};
    std::thread mAcceptThread;
    std::mutex mThreadsMutex;
    std::vector<std::thread> mConnectionThreads;
};

// A framed packet: the length byte, then the payload.
std::vector<uint8> Framed(const std::vector<uint8>& payload);

} // namespace NetTest
