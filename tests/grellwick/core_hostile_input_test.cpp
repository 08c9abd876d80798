// Files other people make: broken, truncated or hostile bytes given to the
// binary reader and the JSON loader must end in one report and an empty
// value, never in a crash, a hang or a huge allocation.
#include "grellwick/core/gw_binary_stream.h"
#include "grellwick/core/gw_json_file.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <sstream>

using namespace Grellwick::Core;
using VellmaraTest::ErrorRecorder;
using VellmaraTest::WriteWholeFile;

namespace {

// Far beyond the nesting bound, so deep input must be stopped by the bound rather than by running
// out of bytes.
constexpr int kDeepLevels = 100000;

std::string Bytes(std::initializer_list<int> values)
{
    std::string bytes;
    for (int value : values) {
        // The cast turns values 128 to 255 into the matching raw byte.
        bytes.push_back(static_cast<char>(value));
    }
    return bytes;
}

std::string Repeat(const std::string& piece, int times)
{
    std::string text;
    // Reserving once avoids repeated regrowth across 100000 appends.
    text.reserve(piece.size() * times);
    for (int index = 0; index < times; ++index) {
        text += piece;
    }
    return text;
}

// A case label for traces, the input bytes, and a fragment the single report must contain.
struct HostileCase {
    const char* name;
    std::string bytes;
    const char* report;
};

} // namespace

TEST(HostileInputTest, BinaryReaderReportsAndReturnsNil)
{
    const HostileCase cases[] = {
        {"empty stream", "", "ended before a value type could be read"},
        {"truncated integer", Bytes({1, 1, 0, 0}), "ended before an integer"},
        {"truncated float", Bytes({2, 0}), "ended before a float"},
        {"boolean byte 2", Bytes({3, 2}), "boolean byte of 2; expected 0 or 1"},
        {"boolean byte 255", Bytes({3, 0xFF}), "boolean byte of 255"},
        {"unknown type", Bytes({9, 1, 2, 3}), "unknown value type 9"},
        {"huge array count", Bytes({5, 0xFF, 0xFF, 0xFF, 0xFF, 0}), "claims 4294967295 array elements but only 1 bytes"},
        {"huge structure count", Bytes({6, 0xFF, 0xFF, 0xFF, 0x7F}), "claims 2147483647 structure members but only 0"},
        {"fewer elements than counted", Bytes({5, 3, 0, 0, 0, 0, 0}), "ended before a value type"},
        {"truncated count", Bytes({5, 1, 0}), "ended before an array count"},
        {"string longer than the bytes left", Bytes({4, 0xFF, 0xFF, 0xFF, 0xFF, 0x03, 'a', 0}),
         "claims 1073741823 string bytes but only 2 bytes"},
        {"string above the length limit", Bytes({4, 0x80, 0x80, 0x80, 0x80, 0x04}), "the limit is 1073741823"},
        {"string length beyond 64 bits", Bytes({4, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x01}),
         "claims a string of 18446744073709551615 bytes"},
        {"varint of eleven bytes", Bytes({4, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x00}),
         "varint longer than ten bytes"},
        {"stream ends inside a varint", Bytes({4, 0x80}), "ended before a varint"},
        {"missing string terminator", Bytes({4, 1, 'a'}), "ended before the zero byte after a string"},
        {"bad boolean deep inside", Bytes({5, 1, 0, 0, 0, 6, 1, 0, 0, 0, 1, 'k', 0, 3, 7}), "boolean byte of 7"},
        {"arrays nested 100000 deep", Repeat(Bytes({5, 1, 0, 0, 0}), kDeepLevels), "nests deeper than 512 levels"},
        {"structures nested 100000 deep", Repeat(Bytes({6, 1, 0, 0, 0, 1, 'a', 0}), kDeepLevels),
         "nests deeper than 512 levels"},
    };
    for (const HostileCase& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        // A new recorder and stream for each case, so counts never carry over between cases.
        ErrorRecorder errors;
        std::istringstream input(testCase.bytes);
        EXPECT_TRUE(DynamicStructure::ReadBinary(input).IsNil());
        // Besides returning Nil, the reader leaves the stream in a failed state.
        EXPECT_TRUE(input.fail());
        // ASSERT ends the whole test on a miscount, so Messages()[0] below is only read when
        // exactly one report exists.
        ASSERT_EQ(errors.Count(), 1u);
        EXPECT_TRUE(errors.Contains("gwDataError: ")) << errors.Messages()[0];
        EXPECT_TRUE(errors.Contains(testCase.report)) << errors.Messages()[0];
    }
}

TEST(HostileInputTest, EveryTruncationOfAValidStreamIsReportedOnce)
{
    DynamicStructure value;
    value["name"] = "grid";
    value["spots"].PushValue(DynamicStructure{{"x", 1.5f}, {"on", true}});
    value["spots"].PushValue(int64{1} << 40);
    std::ostringstream output;
    value.WriteBinary(output);
    const std::string bytes = output.str();
    // Every proper prefix, from empty up to one byte short, must give Nil and exactly one report;
    // none is accepted, and unwinding nested levels adds no further reports.
    for (size_t length = 0; length < bytes.size(); ++length) {
        ErrorRecorder errors;
        std::istringstream input(bytes.substr(0, length));
        EXPECT_TRUE(DynamicStructure::ReadBinary(input).IsNil()) << length;
        EXPECT_EQ(errors.Count(), 1u) << length;
    }
}

TEST(HostileInputTest, BinaryNestingUpToTheBoundIsRead)
{
    // MaximumNestingDepth levels in total, so a value exactly at the bound still reads without a
    // report.
    std::string bytes = Repeat(Bytes({5, 1, 0, 0, 0}), MaximumNestingDepth - 1) + Bytes({5, 0, 0, 0, 0});
    ErrorRecorder errors;
    std::istringstream input(bytes);
    DynamicStructure value = DynamicStructure::ReadBinary(input);
    EXPECT_TRUE(value.IsArray());
    EXPECT_TRUE(errors.Empty());
}

TEST(HostileInputTest, StringReaderRefusesLengthsBeyondTheStream)
{
    ErrorRecorder errors;
    std::istringstream input(Bytes({0xFF, 0xFF, 0xFF, 0xFF, 0x03, 'a', 0}));
    std::string text = "old";
    // A length beyond the bytes left is refused before any read: the target is cleared from "old"
    // to "" and the stream fails.
    ReadBinaryString(text, input);
    EXPECT_EQ(text, "");
    EXPECT_TRUE(input.fail());
    EXPECT_TRUE(errors.Contains("claims 1073741823 string bytes but only 2 bytes are left"));
}

TEST(HostileInputTest, JsonLoaderReportsAndReturnsNil)
{
    const HostileCase cases[] = {
        {"empty file", "", "unexpected end of input"},
        {"truncated", "{\"a\": [1, 2", "unexpected end of input"},
        {"trailing comma", "[1,]", "syntax error"},
        {"integer beyond 64 bits", "[1" + std::string(30, '0') + "]", "does not fit in 64 signed bits"},
        {"invalid UTF-8 in a string", "[\"\xff\"]", "invalid"},
        {"raw control character in a string", "[\"a\x01\"]", "control character"},
        {"arrays nested 100000 deep", std::string(kDeepLevels, '['), "nests deeper than 512 levels"},
        {"balanced arrays nested 100000 deep", std::string(kDeepLevels, '[') + std::string(kDeepLevels, ']'),
         "nests deeper than 512 levels"},
        {"objects nested 100000 deep", Repeat("{\"a\":", kDeepLevels), "nests deeper than 512 levels"},
    };
    for (const HostileCase& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        // Every case overwrites the same file, so only the current bytes are loaded.
        WriteWholeFile("hostile.json", testCase.bytes);
        ErrorRecorder errors;
        EXPECT_TRUE(LoadJsonFile("hostile.json").IsNil());
        ASSERT_EQ(errors.Count(), 1u);
        // The loader's one report names the file and then gives the parser's reason.
        EXPECT_TRUE(errors.Contains("gwDataError: Was unable to parse json file: hostile.json\n\tbecause: "))
            << errors.Messages()[0];
        EXPECT_TRUE(errors.Contains(testCase.report)) << errors.Messages()[0];

        // Parsing the same text from memory also gives Nil but adds nothing the recorder sees.
        EXPECT_TRUE(ParseJsonText(testCase.bytes).IsNil());
        EXPECT_EQ(errors.Count(), 1u) << "ParseJsonText only logs";
    }
}

TEST(HostileInputTest, JsonNestingUpToTheBoundLoadsAndSavesBack)
{
    const int depth = MaximumNestingDepth;
    WriteWholeFile("deep.json", std::string(depth, '[') + "1" + std::string(depth, ']'));
    ErrorRecorder errors;
    const DynamicStructure value = LoadJsonFile("deep.json");
    EXPECT_TRUE(value.IsArray());
    // Saving in compact form and reloading must both accept nesting exactly at the bound, with no
    // reports.
    EXPECT_TRUE(SaveJsonFile("deep_saved.json", value, false));
    EXPECT_TRUE(LoadJsonFile("deep_saved.json").IsArray());
    EXPECT_TRUE(errors.Empty());
}
