#pragma once
// The game's packet handlers. The network manager gives each of its two
// socket connections a SafeOrFastConnectionProxyHandler, which notes the
// channel a call came from in the game handler and passes the call on, so
// that one game handler serves both channels.

#include "grellwick/network/gw_socket_connection.h"
#include "source/core/event_system.h"
#include "source/network/network_packets.h"

namespace Vellmara::Network {

class VellmaraPacketHandlerInterface : public Grellwick::Network::PacketHandlerInterface,
                                       public Corvanix::Core::EventListener {
public:
    VellmaraPacketHandlerInterface() = default;
    ~VellmaraPacketHandlerInterface() override = default;
    VellmaraPacketHandlerInterface(const VellmaraPacketHandlerInterface&) = delete;
    VellmaraPacketHandlerInterface& operator=(const VellmaraPacketHandlerInterface&) = delete;

    // Called every network step with the step's length.
    virtual void UpdateTimeouts(uint32 elapsedMilliseconds) {}
    // To every player on the channel; a handler may narrow who "every" is.
    virtual void BroadcastPacket(const uint8* packet, size_t size, Channel channel);
    virtual uint32 GetSafeLatency() { return 0; }
    virtual uint32 GetFastLatency() { return 0; }
    // Whether either connection speaks for a driver: lines on a driver's
    // account are written in full, any other connection's are an outside
    // peer's doing and kept within the peer log limits.
    virtual bool IsDriverConnection(uint8 safeConnectionId, uint8 fastConnectionId) const { return false; }

    void SetCurrentChannel(Channel channel) { mCurrentChannel = channel; }
    Channel GetCurrentChannel() const { return mCurrentChannel; }

protected:
    // The channel of the call in progress, written by the proxies.
    Channel mCurrentChannel = Channel::Safe;
};

class SafeOrFastConnectionProxyHandler : public Grellwick::Network::PacketHandlerInterface {
public:
    SafeOrFastConnectionProxyHandler(VellmaraPacketHandlerInterface* handler, Channel channel)
        : mHandler(handler), mChannel(channel)
    {
    }

    void OnConnect() override;
    void OnDisconnect() override;
    void OnClientConnect(uint8 connectionId) override;
    void OnClientDisconnect(uint8 connectionId) override;
    bool OnHandlePacket(const uint8* packetData, size_t packetSize, uint8 connectionId) override;
    bool AdmitsClientFrom(const std::string& address) override;

private:
    VellmaraPacketHandlerInterface* mHandler;
    Channel mChannel;
};

} // namespace Vellmara::Network
