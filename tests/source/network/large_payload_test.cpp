// Splitting large packets into chunks and gathering them again, with chunks
// that lie about their size or would grow the packet past its bound.
#include "source/network/large_payload_handler.h"
#include "source/network/network_packets.h"

#include "support/test_support.h"

#include <gtest/gtest.h>

#include <vector>

using namespace Vellmara::Network;
using Bytes = std::vector<uint8>;

namespace {

// Copies each chunk handed to the callback into its own byte vector, in the order they are handed
// over.
std::vector<Bytes> Split(const Bytes& packet)
{
    std::vector<Bytes> chunks;
    SplitLargePacket(packet.data(), packet.size(), [&](const uint8* chunk, size_t size) { chunks.emplace_back(chunk, chunk + size); });
    return chunks;
}

// Byte i holds i * 7 wrapped to a byte, so a misplaced byte shows: index 40 gives 280 - 256 = 24.
// Byte 1 is then overwritten with the type.
Bytes Numbered(size_t size, uint8 type)
{
    Bytes packet(size);
    for (size_t index = 0; index < size; ++index) {
        packet[index] = static_cast<uint8>(index * 7);
    }
    packet[1] = type;
    return packet;
}

} // namespace

TEST(LargePayloadTest, PacketsSplitIntoFlaggedChunksAndGatherAgain)
{
    struct Case {
        size_t size;
        std::vector<size_t> chunkSizes;
    };
    // The sizes show each chunk carries at most 248 bytes after a 4-byte header. 256 bytes splits
    // as 248 + 8, giving chunks of 252 and 12, and 600 splits as 248 + 248 + 104, giving 252, 252
    // and 108. For 4100 only the headers and reassembly are checked.
    for (const Case& test : {Case{256, {252, 12}}, Case{496, {252, 252}}, Case{600, {252, 252, 108}}, Case{4100, {}}}) {
        SCOPED_TRACE(test.size);
        const Bytes packet = Numbered(test.size, 7);
        const std::vector<Bytes> chunks = Split(packet);
        if (!test.chunkSizes.empty()) {
            ASSERT_EQ(chunks.size(), test.chunkSizes.size());
        }
        LargePayloadHandler handler;
        VellmaraTest::ErrorRecorder errors;
        for (size_t index = 0; index < chunks.size(); ++index) {
            const Bytes& chunk = chunks[index];
            const bool last = index + 1 == chunks.size();
            if (!test.chunkSizes.empty()) {
                EXPECT_EQ(chunk.size(), test.chunkSizes[index]);
            }
            // Every chunk's byte 0 is its own length, byte 1 is 2 and byte 2 is the inner packet's
            // type, 7 from Numbered. Byte 3 is 1 only on the last chunk.
            EXPECT_EQ(chunk[0], chunk.size());
            EXPECT_EQ(chunk[1], 2);
            EXPECT_EQ(chunk[2], 7);
            EXPECT_EQ(chunk[3], last ? 1 : 0);
            // The handler reports Gathering until the chunk flagged last, then Complete.
            EXPECT_EQ(handler.Add(chunk.data(), chunk.size()),
                      last ? LargePayloadHandler::Result::Complete : LargePayloadHandler::Result::Gathering);
        }
        // The gathered bytes equal the whole original packet, its own leading bytes included.
        EXPECT_EQ(Bytes(handler.GetData(), handler.GetData() + handler.GetSize()), packet);
        EXPECT_TRUE(errors.Empty());
    }
}

TEST(LargePayloadTest, HeaderOnlyChunksAndAChangeOfType)
{
    VellmaraTest::ErrorRecorder errors;
    LargePayloadHandler handler;
    // A header-only chunk adds no data but keeps the handler gathering.
    const Bytes empty = {4, 2, 7, 0};
    EXPECT_EQ(handler.Add(empty.data(), empty.size()), LargePayloadHandler::Result::Gathering);
    EXPECT_EQ(handler.GetSize(), 0u);
    const Bytes data = {6, 2, 7, 0, 0xAA, 0xBB};
    handler.Add(data.data(), data.size());
    // A chunk whose type is 9 instead of 7 is reported as an error. Its byte 0xCC is still
    // appended, as the final data shows.
    const Bytes otherType = {5, 2, 9, 0, 0xCC};
    handler.Add(otherType.data(), otherType.size());
    EXPECT_TRUE(errors.Contains("Handling an unexpected packet, communications are lost."));
    const Bytes finish = {4, 2, 7, 1};
    EXPECT_EQ(handler.Add(finish.data(), finish.size()), LargePayloadHandler::Result::Complete);
    EXPECT_EQ(Bytes(handler.GetData(), handler.GetData() + handler.GetSize()), (Bytes{0xAA, 0xBB, 0xCC}));
    // Clear empties the gathered data.
    handler.Clear();
    EXPECT_EQ(handler.GetSize(), 0u);
}

TEST(LargePayloadTest, LyingOrOversizedChunksAreDroppedWithWhatWasGathered)
{
    struct Case {
        const char* name;
        Bytes chunk;
    };
    const std::vector<Case> cases = {
        {"claims more than it carries", {20, 2, 7, 0, 1, 2}},
        {"shorter than a header", {3, 2, 7}},
        {"a lone byte", {1}},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        VellmaraTest::ErrorRecorder errors;
        LargePayloadHandler handler;
        // Each case first gathers 2 bytes, so a drop is seen to discard what was already gathered
        // (size back to 0).
        const Bytes start = {6, 2, 7, 0, 1, 2};
        handler.Add(start.data(), start.size());
        // Its own buffer, so that a read past the chunk is caught.
        const Bytes chunk = test.chunk;
        // The chunks claim 20 bytes while carrying 6, are shorter than the 4-byte header, or are a
        // single byte. Each is Dropped with an error.
        EXPECT_EQ(handler.Add(chunk.data(), chunk.size()), LargePayloadHandler::Result::Dropped);
        EXPECT_EQ(handler.GetSize(), 0u);
        EXPECT_FALSE(errors.Empty());
    }

    VellmaraTest::ErrorRecorder errors;
    LargePayloadHandler handler;
    // A 252-byte chunk with its header rewritten (length 252, type 7, not last), so each Add
    // carries 248 bytes of payload.
    const Bytes full = Numbered(252, 2);
    Bytes chunk = full;
    chunk[0] = 252;
    chunk[1] = 2;
    chunk[2] = 7;
    chunk[3] = 0;
    size_t gathered = 0;
    LargePayloadHandler::Result result = LargePayloadHandler::Result::Gathering;
    // Adds the same chunk until the handler stops gathering. The ASSERT stops the loop one chunk
    // past kLargestLargePayload if it never drops.
    while (result == LargePayloadHandler::Result::Gathering) {
        result = handler.Add(chunk.data(), chunk.size());
        gathered += 248;
        ASSERT_LE(gathered, kLargestLargePayload + 248);
    }
    // The drop comes only once the gathered total exceeds kLargestLargePayload, and everything
    // gathered is discarded.
    EXPECT_EQ(result, LargePayloadHandler::Result::Dropped);
    EXPECT_GT(gathered, kLargestLargePayload);
    EXPECT_EQ(handler.GetSize(), 0u);
}
