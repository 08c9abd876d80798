// Identifier text forms, hostile text and random ids.
#include "grellwick/core/gw_uuid.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

using namespace Grellwick::Core;
using VellmaraTest::ErrorRecorder;

// Text is the high half's 16 hex digits grouped 8-4-4 and the low half's grouped 4-12, in
// lowercase, so 0x4c6545ff8fd44887 gives 4c6545ff-8fd4-4887.
TEST(Uuid, TextFormRoundTripsAndReadsUpperCase)
{
    const Uuid uuid(0x4c6545ff8fd44887ull, 0x9bd62e37c6dfaa25ull);
    EXPECT_EQ(UuidToString(uuid), "4c6545ff-8fd4-4887-9bd6-2e37c6dfaa25");
    EXPECT_EQ(UuidToString(Uuid()), "00000000-0000-0000-0000-000000000000");

    // Staying empty shows that upper case and trailing characters are read without a report.
    ErrorRecorder errors;
    EXPECT_EQ(UuidFromString("4c6545ff-8fd4-4887-9bd6-2e37c6dfaa25"), uuid);
    EXPECT_EQ(UuidFromString("4C6545FF-8FD4-4887-9BD6-2E37C6DFAA25"), uuid);
    // Characters after the 36th are not part of the id.
    EXPECT_EQ(UuidFromString("4c6545ff-8fd4-4887-9bd6-2e37c6dfaa25 trailing"), uuid);
    EXPECT_TRUE(errors.Empty());
}

TEST(Uuid, TextWithoutADashIsTheNilIdSilently)
{
    ErrorRecorder errors;
    // With no dash the text fits neither form, so even 32 valid hex digits give the nil id, and
    // nothing is reported.
    EXPECT_TRUE(UuidFromString("").IsNil());
    EXPECT_TRUE(UuidFromString("4c6545ff8fd448879bd62e37c6dfaa25").IsNil());
    EXPECT_TRUE(errors.Empty());
}

TEST(Uuid, TwoPartTextIsReadAsBase62)
{
    struct Case {
        const char* text;
        uint64 high;
        uint64 low;
    };
    // Digits run 0-9, then A-Z as 10-35, then a-z as 36-61, so "10" is 62 and "z" is 61; an empty
    // side reads 0.
    const Case cases[] = {
        {"10-z", 62, 61},
        {"a-", 36, 0},
        {"-Z", 0, 35},
        // 62^11 does not fit in 64 bits; the value wraps rather than failing.
        {"100000000000-1", uint64(62) * 62 * 62 * 62 * 62 * 62 * 62 * 62 * 62 * 62 * 62, 1},
    };
    ErrorRecorder errors;
    for (const Case& c : cases) {
        const Uuid uuid = UuidFromString(c.text);
        EXPECT_EQ(uuid.mHigh, c.high) << c.text;
        EXPECT_EQ(uuid.mLow, c.low) << c.text;
    }
    EXPECT_TRUE(errors.Empty());
}

TEST(Uuid, MalformedHexTextIsReportedAndGivesTheNilId)
{
    struct Case {
        std::string text;
        const char* reason;
    };
    // Positions count from zero, as the space in "4c65 5ff" at position 4 shows; the NUL case
    // passes length 36, so the zero byte stays in the string at position 32.
    const Case cases[] = {
        {"4c6545ff-8fd4-4887-9bd6", "has 23 characters"},
        {"0123-5678901234-67890", "has 21 characters"},
        {"4c6545ff-8fd4-4887-9bd6x2e37c6dfaa25", "no '-' at position 23"},
        {"4c6545ff-8fd4-4887--bd62e37c6dfaa25x", "not a hexadecimal digit at position 19"},
        {"4c6545ff-8fd4-4887-9bd6-2e37c6dfaa2g", "not a hexadecimal digit at position 35"},
        {"4c65 5ff-8fd4-4887-9bd6-2e37c6dfaa25", "not a hexadecimal digit at position 4"},
        {"4c6545ff-8fd4-4887-9bd6-2e37c6dfa-25", "not a hexadecimal digit at position 33"},
        {std::string("4c6545ff-8fd4-4887-9bd6-2e37c6df\xff" "a25"), "not a hexadecimal digit at position 32"},
        {std::string("4c6545ff-8fd4-4887-9bd6-2e37c6df\0a25", 36), "not a hexadecimal digit at position 32"},
    };
    for (const Case& c : cases) {
        // A fresh recorder for each case ties the count to that text alone, and the ASSERT keeps
        // Messages()[0] from being read when nothing was reported.
        ErrorRecorder errors;
        EXPECT_TRUE(UuidFromString(c.text).IsNil()) << c.text;
        ASSERT_EQ(errors.Count(), 1u) << c.text;
        EXPECT_TRUE(errors.Contains("gwDataError: ")) << errors.Messages()[0];
        EXPECT_TRUE(errors.Contains(c.reason)) << errors.Messages()[0];
    }
}

TEST(Uuid, RandomIdsAreVersion4Variant1AndDiffer)
{
    const Uuid first = CreateRandomUuid();
    const Uuid second = CreateRandomUuid();
    EXPECT_NE(first, second);
    for (const Uuid& uuid : {first, second}) {
        const std::string text = UuidToString(uuid);
        // Character 14 opens the third group and character 19 the fourth; version 4 shows '4'
        // there, and variant 1's leading bits 10 give 8, 9, a or b.
        EXPECT_EQ(text[14], '4') << text;
        EXPECT_NE(std::string("89ab").find(text[19]), std::string::npos) << text;
        EXPECT_EQ(UuidFromString(text), uuid);
    }
}
