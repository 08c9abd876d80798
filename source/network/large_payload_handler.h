#pragma once
// Packets of 256 bytes or more cannot be framed on the safe channel (its
// length byte counts to 255), so they travel as a train of LargePayload
// chunks: {size, 2, carried type, last-chunk flag, 1 to 248 data bytes}. The
// sender splits; one LargePayloadHandler per connection and channel puts the
// packet together again on arrival.

#include "grellwick/core/gw_defines.h"

#include <functional>
#include <string>
#include <vector>

namespace Vellmara::Network {

// The largest packet a player may send in chunks (an AuthenticateRequest);
// gathering stops there so a peer cannot make the server hold more.
inline constexpr size_t kLargestLargePayload = 4100;

// Calls sendChunk once per chunk, in order; the last chunk bears the flag.
// No empty chunk is made: a packet whose length is a multiple of 248 ends
// with a full chunk.
void SplitLargePacket(const uint8* data, size_t size, const std::function<void(const uint8*, size_t)>& sendChunk);

class LargePayloadHandler {
public:
    // A peer that sends faulty chunks usually sends many: the first few are
    // reported, the rest only counted, and the count is logged with Reset.
    static constexpr uint32 kReportedFaults = 3;
    // A peer with this many faulty chunks sends what no game of ours sends:
    // the caller drops it. A well-formed packet never has a faulty chunk.
    static constexpr uint32 kMostFaults = 8;

    enum class Result {
        Gathering, // the chunk was taken, more are to come
        Complete,  // the chunk was the last one: GetData holds the packet
        Dropped,   // the chunk was refused and the packet gathered so far discarded
    };

    // Asked before a line on the peer's faults is written; false leaves the
    // line out. Without one every line is written.
    using LineGate = std::function<bool()>;

    // A chunk whose size byte claims more than was received, or one that
    // would make the packet larger than kLargestLargePayload, is a fault and
    // dropped. A chunk carrying another type than the packet being gathered
    // is a fault and still taken.
    Result Add(const uint8* chunk, size_t size, const LineGate& mayLog = nullptr);

    const uint8* GetData() const { return mBuffer.data(); }
    size_t GetSize() const { return mBuffer.size(); }
    void Clear() { mBuffer.clear(); }

    bool HasTooManyFaults() const { return mFaults >= kMostFaults; }
    // Ready for the next peer; logs how many faults went unreported.
    void Reset(const LineGate& mayLog = nullptr);

private:
    void ReportFault(const std::string& message, const LineGate& mayLog);

    std::vector<uint8> mBuffer;
    uint8 mCarriedType = 0;
    uint32 mFaults = 0;
};

} // namespace Vellmara::Network
