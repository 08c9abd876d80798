// The binary stream form: exact bytes, round trips and the reader's rules.
#include "grellwick/core/gw_binary_stream.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

using namespace Grellwick::Core;
using VellmaraTest::ErrorRecorder;

namespace {

// Values above 127 pass through char and keep their low eight bits, so 0xFE gives the byte 254.
std::string Bytes(std::initializer_list<int> values)
{
    std::string bytes;
    for (int value : values) {
        bytes.push_back(static_cast<char>(value));
    }
    return bytes;
}

std::string Written(const DynamicStructure& value)
{
    std::ostringstream output(std::ios::binary);
    value.WriteBinary(output);
    return output.str();
}

} // namespace

// Each case checks three things: the exact bytes written, a read-back that writes the same bytes,
// and a reader that stops exactly at the end of the input.
TEST(BinaryStreamTest, ValuesWriteTheirExactBytes)
{
    DynamicStructure structure;
    structure.AddMember("b", 1);
    structure.AddMember("a", true);
    const struct {
        DynamicStructure value;
        std::string bytes;
    } cases[] = {
        {DynamicStructure(), Bytes({0})},
        {DynamicStructure(1), Bytes({1, 1, 0, 0, 0, 0, 0, 0, 0})},
        {DynamicStructure(-2), Bytes({1, 0xFE, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF})},
        {DynamicStructure(1.0f), Bytes({2, 0, 0, 0x80, 0x3F})},
        {DynamicStructure(true), Bytes({3, 1})},
        {DynamicStructure(""), Bytes({4, 0, 0})},
        {DynamicStructure("hi"), Bytes({4, 2, 'h', 'i', 0})},
        {DynamicStructure::CreateArray(), Bytes({5, 0, 0, 0, 0})},
        {structure, Bytes({6, 2, 0, 0, 0, 1, 'a', 0, 3, 1, 1, 'b', 0, 1, 1, 0, 0, 0, 0, 0, 0, 0})},
    };
    // Every case reads well-formed bytes, so no error may be recorded.
    ErrorRecorder errors;
    for (const auto& testCase : cases) {
        EXPECT_EQ(Written(testCase.value), testCase.bytes);
        std::istringstream input(testCase.bytes);
        const DynamicStructure read = DynamicStructure::ReadBinary(input);
        EXPECT_EQ(Written(read), testCase.bytes) << "round trip";
        EXPECT_EQ(input.tellg(), static_cast<std::streamoff>(testCase.bytes.size()));
    }
    EXPECT_TRUE(errors.Empty());
}

// Empty containers read back as their own kind and not as nil.
TEST(BinaryStreamTest, EmptyContainersAndNilElementsReadBackAsWritten)
{
    std::istringstream emptyStructure(Bytes({6, 0, 0, 0, 0}));
    EXPECT_TRUE(DynamicStructure::ReadBinary(emptyStructure).IsStructure());
    std::istringstream emptyArray(Bytes({5, 0, 0, 0, 0}));
    EXPECT_TRUE(DynamicStructure::ReadBinary(emptyArray).IsArray());

    ErrorRecorder errors;
    std::istringstream nilElements(Bytes({5, 2, 0, 0, 0, 0, 0}));
    const DynamicStructure array = DynamicStructure::ReadBinary(nilElements);
    EXPECT_EQ(array.ArraySize(), 2u);
    EXPECT_TRUE(array[1].IsNil());
    EXPECT_TRUE(errors.Empty());
}

TEST(BinaryStreamTest, NestedValueRoundTrips)
{
    DynamicStructure value;
    // Control bytes and bytes above 127 in a string must survive the round trip.
    value["name"] = "track \x01\xff";
    value["big"] = DynamicStructure(int64{-5000000000});
    value["f"] = -0.125f;
    value["list"].PushValue(DynamicStructure{{"x", false}});
    value["list"].PushValue(DynamicStructure::CreateArray());
    std::stringstream stream(std::ios::in | std::ios::out | std::ios::binary);
    value.WriteBinary(stream);
    // Data after the value must still be readable, which shows that ReadBinary stops at the end of
    // its own value.
    WriteBinaryString("after", stream);
    const DynamicStructure read = DynamicStructure::ReadBinary(stream);
    EXPECT_EQ(Written(read), Written(value));
    EXPECT_EQ(read.GetMember("name").AsString(), "track \x01\xff");
    EXPECT_EQ(ReadBinaryString(stream), "after");
}

TEST(BinaryStreamTest, RepeatedMemberNameKeepsTheFirst)
{
    ErrorRecorder errors;
    // Both members are named "x". The first one's value is kept, and no error is recorded.
    std::istringstream input(Bytes({6, 2, 0, 0, 0, 1, 'x', 0, 3, 1, 1, 'x', 0, 3, 0}));
    const DynamicStructure read = DynamicStructure::ReadBinary(input);
    EXPECT_EQ(read.Size(), 1u);
    EXPECT_TRUE(read.GetMember("x").AsBoolean(false));
    EXPECT_TRUE(errors.Empty());
}

TEST(BinaryStreamTest, VarintsUseUnsignedLeb128)
{
    const struct {
        uint64 value;
        std::string bytes;
    } cases[] = {
        {0, Bytes({0})},
        {127, Bytes({0x7F})},
        {128, Bytes({0x80, 0x01})},
        {300, Bytes({0xAC, 0x02})},
        {UINT64_MAX, Bytes({0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x01})},
    };
    for (const auto& testCase : cases) {
        std::ostringstream output;
        WriteVarint(testCase.value, output);
        EXPECT_EQ(output.str(), testCase.bytes);
        std::istringstream input(testCase.bytes);
        EXPECT_EQ(ReadVarint(input), testCase.value);
    }

    ErrorRecorder errors;
    // A 32-bit read of a value too large for 32 bits clamps to the 32-bit maximum and reports one
    // casting error.
    std::istringstream wide(cases[4].bytes);
    EXPECT_EQ(ReadVarint32(wide), 0xFFFFFFFFu);
    EXPECT_EQ(errors.Messages(),
              (std::vector<std::string>{"gwCastingError: Value is outside the range of the following cast."}));
}

// Large counts are checked against the bytes left by seeking; the read must
// go on from where it was.
TEST(BinaryStreamTest, LargeArrayInAFileIsReadAndThePositionKept)
{
    DynamicStructure large = DynamicStructure::CreateArray();
    // The 70000 elements make a count larger than a 16-bit field can hold.
    for (int index = 0; index < 70000; ++index) {
        large.PushValue(index % 2 == 0);
    }
    {
        std::ofstream output("large.bin", std::ios::binary);
        large.WriteBinary(output);
        WriteBinaryString("tail", output);
    }
    ErrorRecorder errors;
    std::ifstream input("large.bin", std::ios::binary);
    const DynamicStructure read = DynamicStructure::ReadBinary(input);
    EXPECT_EQ(read.ArraySize(), 70000u);
    EXPECT_FALSE(read[69999].AsBoolean());
    // The string after the array reads correctly, so the size check left the stream where the
    // array ended.
    EXPECT_EQ(ReadBinaryString(input), "tail");
    EXPECT_TRUE(errors.Empty());
}
