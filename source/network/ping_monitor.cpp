/*
 * Drives the ping exchange of one PingMonitor. When the countdown runs out, Update advances the
 * clock and sends a ping with the next id on the safe channel, and also on the fast one once it is
 * registered. Each ping stamps that id's table entry with the send time. HandlePacket answers
 * requests by echoing them back as responses and matches responses to the stamped entry.
 * RecordResponse turns such a match into a latency; on the safe channel that latency enters the
 * ring GetAverageLatency averages.
 */
#include "source/network/ping_monitor.h"

#include "grellwick/core/gw_error.h"
#include "source/core/log_line.h"
#include "source/network/network_manager.h"

#include <vector>

namespace Vellmara::Network {

PingMonitor::PingMonitor(bool serverSide) : mServerSide(serverSide) {}

// Rebuilding the object returns every field to its initial value while keeping which side the
// monitor is on.
void PingMonitor::Reset() { *this = PingMonitor(mServerSide); }

void PingMonitor::SetConnectionIds(uint8 safeConnectionId, uint8 fastConnectionId)
{
    mSafeConnectionId = safeConnectionId;
    mFastConnectionId = fastConnectionId;
}

void PingMonitor::Update(uint32 elapsedMilliseconds)
{
    mClock += elapsedMilliseconds;
    // Between pings only the countdown shrinks. Once the elapsed time reaches it, the overshoot is
    // dropped and a full interval starts. For example, countdown 30 and elapsed 50 sends now, and
    // the next ping is due in 80 or 200 ms, not 60 or 180. The countdown starts at 0, so the first
    // Update sends at once.
    if (mCountdown > elapsedMilliseconds) {
        mCountdown -= elapsedMilliseconds;
        return;
    }
    mCountdown = HasSamples(kRingSize) ? kSlowPingInterval : kFastPingInterval;
    SendPing(Channel::Safe, mSafePings);
    if (mFastRegistered) {
        SendPing(Channel::Fast, mFastPings);
    }
    // Both channels share one id per round; ids cycle 0 to 31, so an entry is overwritten 32
    // rounds later.
    mNextPingId = static_cast<uint8>((mNextPingId + 1) % kNumberOfPingIds);
}

void PingMonitor::SendPing(Channel channel, PingTable& table)
{
    const Packet<kPingPacketSize> request = CreatePingRequestPacket(mClock, mNextPingId, channel);
    Send(request.data(), request.size(), channel == Channel::Fast ? mFastConnectionId : mSafeConnectionId, channel);
    // The entry holds the same clock the request carries, which is how a response is matched back
    // to it.
    table[mNextPingId] = PingEntry{mClock, kNone};
}

void PingMonitor::Send(const uint8* packet, size_t size, uint8 connectionId, Channel channel) const
{
    if (mServerSide) {
        SendPacketTo(packet, size, connectionId, channel);
    }
    else {
        SendPacket(packet, size, channel);
    }
}

bool PingMonitor::HandlePacket(const uint8* packet, size_t size, uint8 connectionId, Channel arrivedOn)
{
    const uint8 type = GetPacketType(packet, size);
    if (type != static_cast<uint8>(PacketType::PingRequest) && type != static_cast<uint8>(PacketType::PingResponse)) {
        return false;
    }
    const std::optional<PingPacket> ping = ParsePingPacket(packet, size, false);
    if (!ping) {
        return false;
    }
    if (type == static_cast<uint8>(PacketType::PingResponse)) {
        const PingTable& table = ping->channel == Channel::Fast ? mFastPings : mSafePings;
        // A response echoes its request's clock; a response to an id reused since carries an older
        // clock than the entry now holds.
        if (table[ping->pingId].sentTime != ping->clock) {
            return false; // stale: the id has been reused since
        }
        RecordResponse(*ping);
        return true;
    }
    // A player's monitor refuses fast-channel requests until its fast connection is registered.
    if (!mServerSide && arrivedOn == Channel::Fast && !mFastRegistered) {
        Vellmara::LogLine("Network", Vellmara::kLogInformation,
                                "PingMonitor: Received ping request packet; has unregistered udp socket.");
        return false;
    }
    // The payload goes back as it came; the length byte is ours, since on
    // the safe channel it frames the stream.
    std::vector<uint8> response(packet, packet + kPingPacketSize);
    response[0] = static_cast<uint8>(kPingPacketSize);
    response[1] = static_cast<uint8>(PacketType::PingResponse);
    Send(response.data(), response.size(), connectionId, arrivedOn);
    return true;
}

void PingMonitor::RecordResponse(const PingPacket& response)
{
    PingTable& table = response.channel == Channel::Fast ? mFastPings : mSafePings;
    PingEntry& entry = table[response.pingId];
    PingEntry& latest = table[kNumberOfPingIds];
    mLastResponseTime = mClock;
    // A clock earlier than the send time (the uint32 millisecond clock wraps after about 49.7
    // days) gives no usable latency. Both entries become kNone and the ring is not fed.
    if (mClock < entry.sentTime) {
        entry.latency = kNone;
        latest.latency = kNone;
        return;
    }
    entry.latency = mClock - entry.sentTime;
    latest.latency = entry.latency;
    if (response.channel == Channel::Safe) {
        // Only safe-channel latencies enter the ring. mRingPosition keeps wrapping while
        // mSampleCount stops at 32.
        mLatencyRing[mRingPosition] = entry.latency;
        mRingPosition = static_cast<uint8>((mRingPosition + 1) % kRingSize);
        if (mSampleCount < kRingSize) {
            ++mSampleCount;
        }
    }
}

uint32 PingMonitor::GetAverageLatency(uint8 minimumSamples, Channel channel) const
{
    if (channel == Channel::Fast) {
        Grellwick::Core::Error::TriggerError(__FILE__, __LINE__, "Not yet supported as starting on single socket TCP only...");
    }
    if (mSampleCount == 0 || mSampleCount < minimumSamples) {
        return kNone;
    }
    // The newest samples end just before the write position.
    uint64 sum = 0;
    // Walks back from the write position. For example, with 3 samples and position 3 it reads
    // indices 2, 1 and 0; with a full ring and position 5 it reads 4 down to 0, then 31 down to 5.
    for (uint8 back = 1; back <= mSampleCount; ++back) {
        sum += mLatencyRing[(mRingPosition + kRingSize - back) % kRingSize];
    }
    // The sum is kept in uint64 so that 32 latencies near kNone do not overflow before the
    // division.
    return static_cast<uint32>(sum / mSampleCount);
}

} // namespace Vellmara::Network
