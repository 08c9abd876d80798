#pragma once
// A player's game reduced to its sockets: a TCP connection to the server's
// safe channel and a UDP socket for its fast channel, both on loopback. It
// sends raw packets, keeps what the server sends, split into packets, and
// answers the server's pings.

#include "grellwick/net/net_test_support.h"
#include "source/network/network_packets.h"

#include <functional>
#include <string>
#include <vector>

namespace NetTest {

using Bytes = std::vector<uint8>;

// A text field of a received packet, up to its terminating zero.
std::string TextAt(const Bytes& packet, size_t offset, size_t field);
uint32 Uint32At(const Bytes& packet, size_t offset);
// An AuthenticateRequest with the service and access key.
Bytes Authenticate(Vellmara::Network::ServiceType service, const std::string& key);

class ScriptedPlayer {
public:
    // Both sockets on the loopback address, which stands for the player's host.
    explicit ScriptedPlayer(uint16 serverPort, const char* localAddress = "127.0.0.1");

    // A packet of 256 bytes or more goes as chunks, as the protocol sends it.
    void SendSafe(const Bytes& packet);
    template <size_t Size>
    void SendSafe(const Vellmara::Network::Packet<Size>& packet)
    {
        SendSafe(Bytes(packet.begin(), packet.end()));
    }
    void SendFast(const Bytes& packet);
    template <size_t Size>
    void SendFast(const Vellmara::Network::Packet<Size>& packet)
    {
        SendFast(Bytes(packet.begin(), packet.end()));
    }

    // The steps of a player's game, each waiting for the server's answer
    // while only the sockets are pumped: for a server that runs on its own.
    // Joins and authenticates; the driver index, or -1 when the server
    // refused or did not answer.
    int JoinAndAuthenticate(Vellmara::Network::ServiceType service, const std::string& key);
    bool RegisterFastChannel(uint8 driverIndex);
    // Asks for a seat; the racecar index, or -1.
    int TakeSeat(uint8 driverIndex);
    // Sends Disconnect and waits until the server closed the connection.
    bool Leave();

    // Reads what has arrived on both sockets.
    void Receive();
    // Pumps the network until the condition holds (after receiving).
    bool WaitFor(const std::function<bool()>& condition);

    // The packets received so far on each channel, in order.
    const std::vector<Bytes>& SafePackets() const { return mSafePackets; }
    const std::vector<Bytes>& FastPackets() const { return mFastPackets; }
    // The first packet of the type (as GetPacketType gives it) from index on, or null.
    const Bytes* FindSafe(Vellmara::Network::PacketType type, size_t from = 0) const;
    const Bytes* FindFast(Vellmara::Network::PacketType type) const;
    // The reason of the Disconnect received on the channel, or -1.
    int SafeDisconnectReason() const;
    int FastDisconnectReason() const;
    bool SafeClosed() const { return mSafeClosed; }
    void ClearReceived();

    uint16 FastPort() const { return mFast.LocalPort(); }
    // Pings are answered as they arrive unless switched off.
    void SetAnswerPings(bool answer) { mAnswerPings = answer; }

private:
    void AnswerPings(const std::vector<Bytes>& packets, size_t& answered, const std::function<void(const Bytes&)>& send);

    uint16 mServerPort;
    RawSocket mSafe;
    RawSocket mFast;
    Bytes mSafeStream;
    std::vector<Bytes> mSafePackets;
    std::vector<Bytes> mFastPackets;
    bool mSafeClosed = false;
    bool mAnswerPings = true;
    size_t mAnsweredSafePings = 0;
    size_t mAnsweredFastPings = 0;
};

} // namespace NetTest
