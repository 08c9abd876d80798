/*
 * Splits an oversized packet into LargePayload chunks and puts the chunks together again on
 * arrival. Add appends each chunk's data to one buffer per handler until a chunk bears the
 * last-chunk flag, and discards the buffer on a malformed or oversized chunk. ReportFault counts
 * every fault but writes only the first few, and Reset logs how many went unwritten before the
 * handler serves the next peer.
 */
#include "source/network/large_payload_handler.h"

#include "grellwick/core/gw_error.h"
#include "source/core/log_line.h"
#include "source/network/network_packets.h"

#include <algorithm>

namespace Vellmara::Network {

using Grellwick::Core::Error::TriggerError;

namespace {
constexpr size_t kLastChunkFlagOffset = 3;
constexpr size_t kCarriedTypeOffset = 2;
} // namespace

void SplitLargePacket(const uint8* data, size_t size, const std::function<void(const uint8*, size_t)>& sendChunk)
{
    // One buffer is reused for every chunk, so the type and carried-type bytes are written once.
    // The carried type is the packet's own type byte, data[1], or 0 for a packet shorter than two
    // bytes.
    uint8 chunk[kChunkHeaderSize + kChunkDataSize] = {};
    chunk[1] = static_cast<uint8>(PacketType::LargePayload);
    chunk[kCarriedTypeOffset] = size > 1 ? data[1] : 0;
    size_t offset = 0;
    while (offset < size) {
        const size_t count = std::min(kChunkDataSize, size - offset);
        std::copy(data + offset, data + offset + count, chunk + kChunkHeaderSize);
        offset += count;
        // For example, a 300-byte packet goes as 248 data bytes and then 52. Only the second chunk
        // has the flag set, because offset then equals size. An empty packet sends no chunk.
        chunk[0] = static_cast<uint8>(kChunkHeaderSize + count);
        chunk[kLastChunkFlagOffset] = offset == size ? 1 : 0;
        sendChunk(chunk, kChunkHeaderSize + count);
    }
}

namespace {
bool Allows(const LargePayloadHandler::LineGate& mayLog) { return !mayLog || mayLog(); }
} // namespace

LargePayloadHandler::Result LargePayloadHandler::Add(const uint8* chunk, size_t size, const LineGate& mayLog)
{
    // The length is checked first, so the size byte is never trusted on a chunk shorter than its
    // header. The message reads chunk[0] only when at least one byte arrived.
    if (size < kChunkHeaderSize || chunk[0] > size) {
        ReportFault("Dropped a LargePayload chunk of " + std::to_string(size) + " bytes that claims " +
                    std::to_string(size > 0 ? chunk[0] : 0) + " bytes.",
                    mayLog);
        Clear();
        return Result::Dropped;
    }
    // A size byte at or below the header size carries no data: the chunk is still taken, with
    // nothing appended.
    const size_t dataSize = chunk[0] > kChunkHeaderSize ? chunk[0] - kChunkHeaderSize : 0;
    // For example, with 4000 bytes gathered, a chunk of 248 data bytes would make 4248, which is
    // over 4100, so the gathered packet is discarded.
    if (mBuffer.size() + dataSize > kLargestLargePayload) {
        ReportFault("Dropped a LargePayload larger than " + std::to_string(kLargestLargePayload) + " bytes.", mayLog);
        Clear();
        return Result::Dropped;
    }
    // The carried type is fixed by the first chunk after the buffer was emptied. Complete leaves
    // the buffer full, so the caller clears it before the next packet; otherwise the next chunks
    // append to the old data.
    if (mBuffer.empty()) {
        mCarriedType = chunk[kCarriedTypeOffset];
    }
    if (chunk[kCarriedTypeOffset] != mCarriedType) {
        ReportFault("Handling an unexpected packet, communications are lost.", mayLog);
    }
    mBuffer.insert(mBuffer.end(), chunk + kChunkHeaderSize, chunk + kChunkHeaderSize + dataSize);
    return chunk[kLastChunkFlagOffset] == 1 ? Result::Complete : Result::Gathering;
}

void LargePayloadHandler::ReportFault(const std::string& message, const LineGate& mayLog)
{
    ++mFaults;
    // Every fault is counted for HasTooManyFaults. Only the first three are written, and only when
    // the gate allows.
    if (mFaults <= kReportedFaults && Allows(mayLog)) {
        TriggerError(__FILE__, __LINE__, "%s", message.c_str());
    }
}

void LargePayloadHandler::Reset(const LineGate& mayLog)
{
    // For example, 10 faults give a line of 7 unreported ones, and the count then starts again at
    // 0.
    if (mFaults > kReportedFaults && Allows(mayLog)) {
        Vellmara::LogLine("Network", Vellmara::kLogWarning,
                          "Warning: " + std::to_string(mFaults - kReportedFaults) +
                              " more faulty LargePayload chunks from one connection were not reported.");
    }
    Clear();
    mFaults = 0;
}

} // namespace Vellmara::Network
