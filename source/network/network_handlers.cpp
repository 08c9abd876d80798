/*
 * Routes the calls of the two socket connections to one game handler. Each proxy writes its
 * channel into the handler before passing a call on, so code inside the call can ask
 * GetCurrentChannel where the call came from. The value stays set until the next proxied call.
 */
#include "source/network/network_handlers.h"

#include "source/network/network_manager.h"

namespace Vellmara::Network {

void VellmaraPacketHandlerInterface::BroadcastPacket(const uint8* packet, size_t size, Channel channel)
{
    // The default broadcast is a plain send on the channel; a handler may override it to narrow
    // the receivers.
    SendPacket(packet, size, channel);
}

void SafeOrFastConnectionProxyHandler::OnConnect()
{
    // The channel is written before every call, connection events included, so the handler never
    // sees the channel of an earlier call.
    mHandler->SetCurrentChannel(mChannel);
    mHandler->OnConnect();
}

void SafeOrFastConnectionProxyHandler::OnDisconnect()
{
    mHandler->SetCurrentChannel(mChannel);
    mHandler->OnDisconnect();
}

void SafeOrFastConnectionProxyHandler::OnClientConnect(uint8 connectionId)
{
    mHandler->SetCurrentChannel(mChannel);
    mHandler->OnClientConnect(connectionId);
}

void SafeOrFastConnectionProxyHandler::OnClientDisconnect(uint8 connectionId)
{
    mHandler->SetCurrentChannel(mChannel);
    mHandler->OnClientDisconnect(connectionId);
}

bool SafeOrFastConnectionProxyHandler::OnHandlePacket(const uint8* packetData, size_t packetSize, uint8 connectionId)
{
    mHandler->SetCurrentChannel(mChannel);
    return mHandler->OnHandlePacket(packetData, packetSize, connectionId);
}

bool SafeOrFastConnectionProxyHandler::AdmitsClientFrom(const std::string& address)
{
    mHandler->SetCurrentChannel(mChannel);
    return mHandler->AdmitsClientFrom(address);
}

} // namespace Vellmara::Network
