// JSON files to and from values: the mapping, the failures and the text form
// written back.
#include "grellwick/core/gw_json_file.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <limits>
#include <sstream>

using namespace Grellwick::Core;
using VellmaraTest::ErrorRecorder;
using VellmaraTest::ReadWholeFile;
using VellmaraTest::WriteWholeFile;

namespace {

DynamicStructure LoadText(const std::string& text)
{
    WriteWholeFile("load.json", text);
    return LoadJsonFile("load.json");
}

std::string Compact(const DynamicStructure& value)
{
    Grellwick::gwImplementation::SetPrettyTextForm(false);
    std::ostringstream stream;
    stream << value;
    Grellwick::gwImplementation::SetPrettyTextForm(true);
    return stream.str();
}

} // namespace

TEST(JsonFileTest, MapsJsonValuesToValueKinds)
{
    ErrorRecorder errors;
    const DynamicStructure loaded =
        LoadText("{\"b\": 1, \"a\": 2.5, \"c\": \"t\\u00e9xt\\n\", \"d\": [true, false], \"e\": {\"x\": null}}");
    ASSERT_TRUE(loaded.IsStructure());
    std::vector<std::string> names;
    // Members come back sorted by name (a, b, c, d, e) rather than in file order, as the
    // expectation below requires.
    for (auto member = loaded.StructureBegin(); member != loaded.StructureEnd(); ++member) {
        names.push_back(member->first);
    }
    EXPECT_EQ(names, (std::vector<std::string>{"a", "b", "c", "d", "e"}));
    // 2.5 has a fraction, so it becomes a float, while the plain 1 under "b" becomes an integer.
    EXPECT_TRUE(loaded.GetMember("a").IsFloat());
    EXPECT_FLOAT_EQ(loaded.GetMember("a").AsFloat(), 2.5f);
    EXPECT_TRUE(loaded.GetMember("b").IsInteger());
    EXPECT_EQ(loaded.GetMember("c").AsString(false), "t\xc3\xa9xt\n");
    EXPECT_TRUE(loaded.GetMember("d")[0].AsBoolean(false));
    // A null inside an object is kept as a Nil member, so "e" still has Size 1.
    EXPECT_TRUE(loaded.GetMember("e").GetMember("x").IsNil());
    EXPECT_EQ(loaded.GetMember("e").Size(), 1u);
    EXPECT_TRUE(errors.Empty());
}

TEST(JsonFileTest, EmptyContainersBecomeNilAndNullElementsAreReportedButKept)
{
    ErrorRecorder errors;
    // An empty object or array loads as Nil, whether at top level or nested, and no error is
    // recorded.
    EXPECT_TRUE(LoadText("{}").IsNil());
    EXPECT_TRUE(LoadText("[]").IsNil());
    EXPECT_TRUE(LoadText(" { \"a\": {} } ").GetMember("a").IsNil());
    EXPECT_TRUE(errors.Empty());

    // Pushing null into an array records one error, yet the Nil element is still stored, so the
    // array keeps both of its elements.
    const DynamicStructure array = LoadText("[1, null]");
    EXPECT_EQ(errors.Messages(), (std::vector<std::string>{"Cannot push a Nil value into an array.\n"}));
    ASSERT_EQ(array.ArraySize(), 2u);
    EXPECT_EQ(array[0].AsInteger(), 1);
    EXPECT_TRUE(array[1].IsNil());
}

// Integers used to be cut to 32 bits (4294967295 came back as -1).
TEST(JsonFileTest, IntegersKeepTheirSixtyFourBitValueOrAreReported)
{
    struct Case {
        const char* text;
        int64 expected;
    };
    // Values past 32 bits and both 64-bit limits must come back as integers with their exact
    // value.
    const Case kept[] = {
        {"4294967295", 4294967295},
        {"2147483648", 2147483648},
        {"-5", -5},
        {"-9223372036854775808", INT64_MIN},
        {"9223372036854775807", INT64_MAX},
    };
    ErrorRecorder errors;
    for (const Case& testCase : kept) {
        const DynamicStructure value = ParseJsonText(testCase.text);
        EXPECT_TRUE(value.IsInteger()) << testCase.text;
        EXPECT_EQ(value.AsInteger(), testCase.expected) << testCase.text;
    }
    // A decimal point or an exponent makes the number a float, even when its value is whole.
    EXPECT_TRUE(ParseJsonText("4294967295.0").IsFloat());
    EXPECT_TRUE(ParseJsonText("1e3").IsFloat());
    EXPECT_TRUE(errors.Empty());

    // One past either 64-bit limit, alone or inside an array, makes the whole load give Nil and
    // records a report that the number does not fit.
    for (const char* tooLarge : {"9223372036854775808", "-9223372036854775809", "[99999999999999999999]"}) {
        // The errors are cleared for each case, so Contains only sees the report from that case.
        errors.Clear();
        EXPECT_TRUE(LoadText(tooLarge).IsNil()) << tooLarge;
        EXPECT_TRUE(errors.Contains("does not fit in 64 signed bits")) << tooLarge;
    }
}

TEST(JsonFileTest, RepeatedKeyKeepsTheLastValueWithoutReport)
{
    ErrorRecorder errors;
    // With a repeated key, the later value 2 replaces 1 and no error is recorded.
    EXPECT_EQ(ParseJsonText("{\"x\": 1, \"x\": 2}").GetMember("x").AsInteger(), 2);
    EXPECT_TRUE(errors.Empty());
}

TEST(JsonFileTest, UnreadableOrMalformedFilesAreReportedAndGiveNil)
{
    ErrorRecorder errors;
    // A missing file yields Nil and exactly one report, which names the file and gives the
    // system's reason text.
    EXPECT_TRUE(LoadJsonFile("missing.json").IsNil());
    EXPECT_EQ(errors.Count(), 1u);
    EXPECT_TRUE(errors.Contains("Was unable to load json file: missing.json\n\tbecause: No such file or directory"));

    errors.Clear();
    // Opening "." fails because it is a directory and is reported the same way.
    EXPECT_TRUE(LoadJsonFile(".").IsNil());
    EXPECT_TRUE(errors.Contains("Was unable to load json file: .\n\tbecause: Is a directory"));

    errors.Clear();
    // Text after a complete value is a parse error, giving Nil and one report with the file name
    // and the parser's reason.
    EXPECT_TRUE(LoadText("{} x").IsNil());
    EXPECT_EQ(errors.Count(), 1u);
    EXPECT_TRUE(errors.Contains("gwDataError: Was unable to parse json file: load.json\n\tbecause: "));
    EXPECT_TRUE(errors.Contains("expected end of input"));
}

TEST(JsonFileTest, ParseJsonTextGivesNilForBadTextWithoutReport)
{
    ErrorRecorder errors;
    // Unlike LoadJsonFile, ParseJsonText records nothing for empty, cut-off or doubled input and
    // just gives Nil, while surrounding spaces are accepted.
    EXPECT_TRUE(ParseJsonText("").IsNil());
    EXPECT_TRUE(ParseJsonText("{\"a\":").IsNil());
    EXPECT_TRUE(ParseJsonText("[1] [2]").IsNil());
    EXPECT_TRUE(errors.Empty());
    EXPECT_EQ(ParseJsonText(" 7 ").AsInteger(), 7);
}

TEST(JsonFileTest, FileTextEndsAtTheFirstZeroByte)
{
    // The 11 bytes hold a zero byte right after "[3]", and reading stops there, so the trailing
    // bytes are never parsed.
    EXPECT_EQ(LoadText(std::string("[3]\0garbage", 11))[0].AsInteger(), 3);
}

TEST(JsonFileTest, SaveWritesTheTextFormAndSetsThePrettyFlagForLaterOutput)
{
    // A saved file holds the value's text form followed by one newline.
    ASSERT_TRUE(SaveJsonFile("seven.json", DynamicStructure(7), true));
    EXPECT_EQ(ReadWholeFile("seven.json"), "7\n");

    DynamicStructure value{{"a", 1}, {"b", 1.5f}};
    ASSERT_TRUE(SaveJsonFile("compact.json", value, false));
    // The compact form puts spaces inside the braces and after commas but none after colons, and
    // it writes floats with five decimals.
    EXPECT_EQ(ReadWholeFile("compact.json"), "{ \"a\":1, \"b\":1.50000 }\n");
    // Saving sets the shared pretty flag, so later plain streaming uses the form chosen by the
    // last save.
    std::ostringstream afterCompactSave;
    afterCompactSave << value;
    EXPECT_EQ(afterCompactSave.str(), "{ \"a\":1, \"b\":1.50000 }");

    ASSERT_TRUE(SaveJsonFile("pretty.json", value, true));
    // The pretty form puts each member on its own tab-indented line.
    EXPECT_EQ(ReadWholeFile("pretty.json"), "{\n\t\"a\":1,\n\t\"b\":1.50000\n}\n");
}

TEST(JsonFileTest, SaveThenLoadRoundTrip)
{
    // The value mixes a 64-bit integer, text with a quote, backslash, tab, control byte and UTF-8,
    // a key holding a quote, and a mixed list, so escaping must round-trip in both forms.
    DynamicStructure value;
    value["big"] = DynamicStructure(int64{-5000000000});
    value["text"] = "quote\" back\\ tab\t \x01 \xc3\xa9";
    value["na\"me"] = true;
    value["list"].PushValue(0.25f);
    value["list"].PushValue("x");
    // 0.000001 written with five decimals becomes 0.00000, which is why it reloads as 0.
    value["tiny"] = 0.000001f;
    for (bool pretty : {true, false}) {
        ErrorRecorder errors;
        ASSERT_TRUE(SaveJsonFile("round.json", value, pretty));
        const DynamicStructure loaded = LoadJsonFile("round.json");
        EXPECT_TRUE(errors.Empty());
        EXPECT_EQ(loaded.GetMember("big").AsInteger(false), -5000000000);
        EXPECT_EQ(loaded.GetMember("text").AsString(false), value.GetMember("text").AsString());
        EXPECT_TRUE(loaded.GetMember("na\"me").AsBoolean(false));
        EXPECT_EQ(Compact(loaded.GetMember("list")), "[ 0.25000, \"x\" ]");
        // Floats are written with five decimals.
        EXPECT_EQ(loaded.GetMember("tiny").AsFloat(false), 0.0f);
    }
    // A Nil value saves as "{ }", and that text loads back as Nil because empty containers become
    // Nil.
    ASSERT_TRUE(SaveJsonFile("nil.json", DynamicStructure(), true));
    EXPECT_EQ(ReadWholeFile("nil.json"), "{ }\n");
    EXPECT_TRUE(LoadJsonFile("nil.json").IsNil());
}

// A failed write used to be reported as success.
TEST(JsonFileTest, SaveReportsFilesThatCannotBeOpenedOrWritten)
{
    ErrorRecorder errors;
    // A missing folder fails at open time, giving false and one exact report with no "because"
    // part.
    EXPECT_FALSE(SaveJsonFile("no_such_folder/settings.cfg", DynamicStructure(1), true));
    EXPECT_EQ(errors.Messages(), (std::vector<std::string>{
                                     "gwDataError: Was unable to open file \"no_such_folder/settings.cfg\" for writing."}));

    errors.Clear();
    // /dev/full opens but rejects writes, so the failure only shows at write time and carries the
    // system's reason.
    EXPECT_FALSE(SaveJsonFile("/dev/full", DynamicStructure("x"), true));
    EXPECT_EQ(errors.Count(), 1u);
    EXPECT_TRUE(errors.Contains("gwDataError: Was unable to write file \"/dev/full\".\n\tbecause: No space left on device"));
}

// JSON has no NaN or infinity: a save of a value holding one is refused with
// the member named, and the file saved before stays as it was.
TEST(JsonFileTest, SaveRefusesWhatWouldNotLoadBackAndKeepsThePreviousFile)
{
    // A valid file is saved first, so every refused save can be compared against these bytes.
    ASSERT_TRUE(SaveJsonFile("kept.json", DynamicStructure{{"a", 1}}, true));
    const std::string previous = ReadWholeFile("kept.json");
    DynamicStructure wheels;
    // Indexing creates the nested members, and the NaN is the second push, which is why the report
    // path reads car.wheels[1].
    wheels["car"]["wheels"].PushValue(0.5f);
    wheels["car"]["wheels"].PushValue(std::numeric_limits<float>::quiet_NaN());
    const struct {
        DynamicStructure value;
        std::string named;
    } cases[] = {
        {wheels, "the member \"car.wheels[1]\" holds nan"},
        {DynamicStructure(std::numeric_limits<float>::infinity()), "the value holds inf"},
        {DynamicStructure{{"speed", -std::numeric_limits<float>::infinity()}}, "the member \"speed\" holds -inf"},
        {DynamicStructure{{"name", "\xff\xfe"}}, "its text would not load back as JSON"},
    };
    // Each refusal must give exactly one report, naming a dotted path with index, "the value" for
    // a bare number, or the text problem, and must leave kept.json unchanged.
    for (const auto& refused : cases) {
        SCOPED_TRACE(refused.named);
        ErrorRecorder errors;
        EXPECT_FALSE(SaveJsonFile("kept.json", refused.value, true));
        ASSERT_EQ(errors.Count(), 1u);
        EXPECT_TRUE(errors.Contains("Was unable to save json file \"kept.json\" because " + refused.named));
        EXPECT_EQ(ReadWholeFile("kept.json"), previous);
    }
}

// A number beyond the float range reads as the largest float of its sign,
// which saves and loads back as itself instead of as infinity.
TEST(JsonFileTest, ANumberBeyondTheFloatRangeStaysFiniteThroughASave)
{
    ErrorRecorder errors;
    // 1e39 lies past the float maximum and -1e300 lies far past it, and both clamp to the largest
    // float of their sign, so the save that follows is not refused.
    const DynamicStructure loaded = LoadText("{\"big\": 1e39, \"small\": -1e300}");
    EXPECT_EQ(loaded.GetMember("big").AsFloat(false), std::numeric_limits<float>::max());
    EXPECT_EQ(loaded.GetMember("small").AsFloat(false), -std::numeric_limits<float>::max());
    ASSERT_TRUE(SaveJsonFile("big.json", loaded, false));
    const DynamicStructure reloaded = LoadJsonFile("big.json");
    EXPECT_EQ(reloaded.GetMember("big").AsFloat(false), std::numeric_limits<float>::max());
    EXPECT_EQ(reloaded.GetMember("small").AsFloat(false), -std::numeric_limits<float>::max());
    EXPECT_TRUE(errors.Empty());
}
