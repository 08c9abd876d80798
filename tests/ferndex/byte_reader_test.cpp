// Bounded reading of bundle fields: every read stops at the end of the bytes.
#include "ferndex/byte_reader.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

using Ferndex::Implementation::ByteReader;
using VellmaraTest::ErrorRecorder;

namespace {

// The reader points into the vector's storage without owning it, so each vector must outlive its
// reader; "test bytes" is the name that opens the reader's error messages.
ByteReader Over(const std::vector<uint8>& bytes) { return ByteReader(bytes.data(), bytes.size(), "test bytes"); }

} // namespace

TEST(ByteReader, StringsOfLengthZeroAndNConsumeTheirTerminator)
{
    // An empty string is a zero length plus its zero terminator, two bytes; then come length 2,
    // "ab" and its terminator, which leaves only the last byte unread.
    const std::vector<uint8> bytes = {0x00, 0x00, 0x02, 'a', 'b', 0x00, 0x7F};
    ByteReader reader = Over(bytes);
    std::string text = "old";
    ASSERT_TRUE(reader.ReadString(text, "name"));
    EXPECT_EQ(text, "");
    EXPECT_EQ(reader.GetPosition(), 2u);
    ASSERT_TRUE(reader.ReadString(text, "name"));
    EXPECT_EQ(text, "ab");
    EXPECT_EQ(reader.GetRemaining(), 1u);
}

TEST(ByteReader, ReadingPastTheEndIsReportedOnceAndStopsReading)
{
    ErrorRecorder errors;
    // A string that claims 0x3FFFFFFF characters in a six-byte buffer.
    const std::vector<uint8> bytes = {0xFF, 0xFF, 0xFF, 0xFF, 0x03, 'x'};
    ByteReader reader = Over(bytes);
    std::string text;
    // The claimed length is checked against the bytes left before any characters are taken; after
    // the failure the reader refuses later reads without reporting again, which is why one error
    // is counted.
    EXPECT_FALSE(reader.ReadString(text, "track name"));
    EXPECT_TRUE(reader.HasFailed());
    uint8 value = 0;
    EXPECT_FALSE(reader.ReadU8(value, "flags"));
    ASSERT_EQ(errors.Count(), 1u);
    EXPECT_TRUE(errors.Contains("claims 1073741823 string bytes but only 1 bytes are left")) << errors.Messages()[0];

    errors.Clear();
    const std::vector<uint8> shortBytes = {0x01, 0x02, 0x03};
    ByteReader shortReader = Over(shortBytes);
    uint32 number = 0;
    EXPECT_FALSE(shortReader.ReadU32(number, "resource count"));
    // Nothing is consumed before the short read, so the message names byte 0 and all three bytes
    // as left.
    EXPECT_TRUE(errors.Contains("FerndexError: test bytes ends early: resource count at byte 0 needs 4 bytes, 3 left."));
}

TEST(ByteReader, VarintsWiderThan32BitsAreTruncatedAndOverlongOnesRefused)
{
    ErrorRecorder errors;
    const std::vector<uint8> wide = {0x80, 0x80, 0x80, 0x80, 0x10};
    ByteReader reader = Over(wide);
    uint32 value = 7;
    // The read still succeeds: a value needing more than 32 bits is cut down, and the range
    // problem goes to the recorder rather than to the return value.
    ASSERT_TRUE(reader.ReadVarint32(value, "version"));
    EXPECT_EQ(value, 0u);
    EXPECT_TRUE(errors.Contains("gwCastingError: Value is outside the range of the following cast."));

    errors.Clear();
    // Every byte has its continuation bit set, so the varint never ends and is refused once it
    // passes ten bytes.
    const std::vector<uint8> overlong(12, 0x80);
    ByteReader overlongReader = Over(overlong);
    EXPECT_FALSE(overlongReader.ReadVarint32(value, "revision"));
    EXPECT_TRUE(errors.Contains("varint longer than ten bytes"));
}

TEST(ByteReader, KeysAreTwoLittleEndianHalvesAndCountsMustFitTheBytesLeft)
{
    const std::vector<uint8> bytes = {0xb3, 0x47, 0x67, 0x5c, 0xb5, 0xa0, 0x49, 0x93,
                                      0x49, 0xe1, 0x28, 0x3d, 0x00, 0x49, 0x15, 0x94};
    ByteReader reader = Over(bytes);
    Grellwick::Core::Uuid key;
    ASSERT_TRUE(reader.ReadKey(key, "key"));
    EXPECT_EQ(Grellwick::Core::UuidToString(key), "9349a0b5-5c67-47b3-9415-49003d28e149");

    ErrorRecorder errors;
    ByteReader counts = Over(bytes);
    EXPECT_TRUE(counts.CanHold(1, 16, "node count"));
    // CanHold only checks and does not advance, so the second call still reports byte 0; one item
    // of 16 bytes fits the 16 bytes exactly.
    EXPECT_FALSE(counts.CanHold(0xFFFFFFFFu, 158, "node count"));
    EXPECT_TRUE(errors.Contains("node count 4294967295 at byte 0 needs at least 158 bytes each, only 16 bytes left"));
}
