#pragma once
// Measures the round trip of a player's safe and fast connections with
// numbered pings (ids 0 to 31), keeps the last 32 safe-channel latencies for
// an average, and gives the server's time-out its clock. All times are
// milliseconds on the monitor's own clock, which Update advances.

#include "grellwick/core/gw_defines.h"
#include "source/network/network_packets.h"

#include <array>

namespace Vellmara::Network {

class PingMonitor {
public:
    static constexpr uint32 kNone = 0xFFFFFFFF;
    static constexpr uint8 kNumberOfPingIds = 32;
    static constexpr uint8 kRingSize = 32;
    // Pings go out every 80 ms until the ring is full, then every 200 ms.
    static constexpr uint32 kFastPingInterval = 80;
    static constexpr uint32 kSlowPingInterval = 200;

    // A server-side monitor answers and pings one player's connections; a
    // player's monitor talks to the server.
    explicit PingMonitor(bool serverSide);

    void Reset();
    void SetFastRegistered(bool registered) { mFastRegistered = registered; }
    void SetConnectionIds(uint8 safeConnectionId, uint8 fastConnectionId);
    void SetLastResponseTime(uint32 time) { mLastResponseTime = time; }

    // Advances the clock and sends the pings that are due.
    void Update(uint32 elapsedMilliseconds);
    // Answers a request or records a response; false when the packet was not
    // used (another type, a stale response, a refused request). A request is
    // answered to the connection it arrived on, whatever channel its bit
    // names: the two channels number their connections independently.
    bool HandlePacket(const uint8* packet, size_t size, uint8 connectionId, Channel arrivedOn);

    bool HasSamples(uint8 count) const { return mSampleCount >= count; }
    // The mean of the stored safe-channel latencies, rounded down; kNone with
    // fewer than minimumSamples (or no) samples. The fast channel is not
    // measured on its own yet: it is reported and answered from the safe one.
    uint32 GetAverageLatency(uint8 minimumSamples, Channel channel) const;

    uint32 GetClock() const { return mClock; }
    uint32 GetLastResponseTime() const { return mLastResponseTime; }
    uint8 GetSafeConnectionId() const { return mSafeConnectionId; }
    uint8 GetFastConnectionId() const { return mFastConnectionId; }
    uint8 GetSampleCount() const { return mSampleCount; }

private:
    struct PingEntry {
        uint32 sentTime = 0;
        uint32 latency = kNone;
    };
    // Entries 0 to 31 by ping id; the latency of entry 32 is the latest one.
    using PingTable = std::array<PingEntry, kNumberOfPingIds + 1>;

    void SendPing(Channel channel, PingTable& table);
    void Send(const uint8* packet, size_t size, uint8 connectionId, Channel channel) const;
    void RecordResponse(const PingPacket& response);

    uint32 mLastResponseTime = kNone;
    PingTable mSafePings{};
    PingTable mFastPings{};
    std::array<uint32, kRingSize> mLatencyRing{};
    uint8 mRingPosition = 0;
    uint8 mSampleCount = 0;
    uint32 mClock = 0;
    uint32 mCountdown = 0;
    uint8 mNextPingId = 0;
    uint8 mSafeConnectionId = InvalidConnectionId;
    uint8 mFastConnectionId = InvalidConnectionId;
    bool mServerSide;
    bool mFastRegistered = false;
};

} // namespace Vellmara::Network
