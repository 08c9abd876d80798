// The loosely typed value: conversions, containers, misuse reports and the
// text form.
#include "grellwick/core/gw_dynamic_structure.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <sstream>

using namespace Grellwick::Core;
using VellmaraTest::ErrorRecorder;

namespace {

std::string TextForm(const DynamicStructure& value, bool pretty)
{
    // The pretty flag is global, so it is set only for this one streaming call.
    Grellwick::gwImplementation::SetPrettyTextForm(pretty);
    std::ostringstream stream;
    stream << value;
    // The flag is always put back to true, whatever it was before, so a compact call here cannot
    // change how later tests in the same process stream values.
    Grellwick::gwImplementation::SetPrettyTextForm(true);
    return stream.str();
}

// Builds a string-kind value from a std::string, so each table row and escape case goes through
// the string constructor.
DynamicStructure MakeString(const std::string& text) { return DynamicStructure(text); }

} // namespace

TEST(DynamicStructureTest, ValueIsSixteenBytesAndKindsAreTagged)
{
    // Pins the value's size; a new or wider field in DynamicStructure fails this line first.
    EXPECT_EQ(sizeof(DynamicStructure), 16u);
    EXPECT_TRUE(DynamicStructure().IsNil());
    EXPECT_TRUE(DynamicStructure(-3).IsInteger());
    EXPECT_EQ(DynamicStructure(-3).AsInteger(), -3);
    // A value needing more than 32 bits must come back unchanged, so the integer kind holds full
    // 64-bit values.
    EXPECT_EQ(DynamicStructure(int64{1} << 40).AsInteger(), int64{1} << 40);
    EXPECT_TRUE(DynamicStructure(1.5f).IsFloat());
    EXPECT_TRUE(DynamicStructure(true).IsBoolean());
    EXPECT_TRUE(DynamicStructure("x").IsString());
    EXPECT_TRUE(DynamicStructure::CreateArray().IsArray());
    EXPECT_EQ(DynamicStructure::CreateArray().Size(), 0u);
    const std::initializer_list<std::pair<std::string, DynamicStructure>> noMembers{};
    // An empty member list gives Nil, not an empty structure, while CreateArray gives a real array
    // whose Size is 0.
    EXPECT_TRUE(DynamicStructure(noMembers).IsNil());
}

TEST(DynamicStructureTest, ScalarConversionTable)
{
    struct Case {
        DynamicStructure value;
        int64 integer;
        float number;
        bool boolean;
        std::string text;
    };
    // Each row gives what the four lenient getters return for one value. Floats truncate toward
    // zero (-2.9 gives -2). Strings parse a leading number and stop at the first character that
    // does not fit: "12abc" gives 12, and "3.5e2" gives 3 as an integer but 350 as a float. Floats
    // count as true only above a small threshold between 0.000009 and 0.00001. Strings are true
    // only for exactly "1" or "true", so "TRUE", "yes" and "0" are false. Float text uses the
    // shortest form, such as "1e-05".
    const Case cases[] = {
        {DynamicStructure(), 0, 0.0f, false, ""},
        {DynamicStructure(7), 7, 7.0f, true, "7"},
        {DynamicStructure(int64{-5000000000}), -5000000000, -5e9f, true, "-5000000000"},
        {DynamicStructure(-2.9f), -2, -2.9f, true, "-2.9"},
        {DynamicStructure(1.5f), 1, 1.5f, true, "1.5"},
        {DynamicStructure(0.00001f), 0, 0.00001f, true, "1e-05"},
        {DynamicStructure(0.000009f), 0, 0.000009f, false, "9e-06"},
        {DynamicStructure(true), 1, 1.0f, true, "true"},
        {DynamicStructure(false), 0, 0.0f, false, "false"},
        {MakeString("12abc"), 12, 12.0f, false, "12abc"},
        {MakeString("  42x"), 42, 42.0f, false, "  42x"},
        {MakeString("3.5e2"), 3, 350.0f, false, "3.5e2"},
        {MakeString("1"), 1, 1.0f, true, "1"},
        {MakeString("true"), 0, 0.0f, true, "true"},
        {MakeString("TRUE"), 0, 0.0f, false, "TRUE"},
        {MakeString("yes"), 0, 0.0f, false, "yes"},
        {MakeString("0"), 0, 0.0f, false, "0"},
    };
    // The recorder collects reports while it is alive; no lenient scalar conversion in the table
    // may report anything.
    ErrorRecorder errors;
    for (const Case& testCase : cases) {
        // Labels any failing expectation with the row's text form.
        SCOPED_TRACE(testCase.text);
        EXPECT_EQ(testCase.value.AsInteger(), testCase.integer);
        EXPECT_FLOAT_EQ(testCase.value.AsFloat(), testCase.number);
        EXPECT_EQ(testCase.value.AsBoolean(), testCase.boolean);
        EXPECT_EQ(testCase.value.AsString(), testCase.text);
    }
    EXPECT_TRUE(errors.Empty());
}

TEST(DynamicStructureTest, FloatsOutsideTheIntegerRangeSaturate)
{
    // Floats beyond the int64 range clamp to its limits instead of overflowing in the cast, and
    // NaN gives 0.
    EXPECT_EQ(DynamicStructure(1e30f).AsInteger(), std::numeric_limits<int64>::max());
    EXPECT_EQ(DynamicStructure(-1e30f).AsInteger(), std::numeric_limits<int64>::min());
    EXPECT_EQ(DynamicStructure(std::numeric_limits<float>::quiet_NaN()).AsInteger(), 0);
}

TEST(DynamicStructureTest, EmptyStringAndContainersReportWhenConverted)
{
    ErrorRecorder errors;
    // An empty string is the one scalar that reports when converted; it still returns 0.
    EXPECT_EQ(MakeString("").AsInteger(), 0);
    EXPECT_TRUE(errors.Contains("Invalid value for parameter: input, expected valid, non-empty, string."));

    // Clearing here means the exact list below holds only the four container reports.
    errors.Clear();
    DynamicStructure array = DynamicStructure::CreateArray();
    DynamicStructure structure{{"a", 1}};
    EXPECT_EQ(array.AsInteger(), 0);
    EXPECT_EQ(structure.AsFloat(), 0.0f);
    EXPECT_FALSE(array.AsBoolean());
    EXPECT_EQ(structure.AsString(), "");
    // Containers convert to 0, 0.0, false or "" and report once per call, in call order; the array
    // reports as type 5 and the structure as type 6.
    EXPECT_EQ(errors.Messages(), (std::vector<std::string>{"Cannot convert this type(5) to an integer.\n",
                                                           "Cannot convert this type(6) to a float.\n",
                                                           "Cannot convert this type(5) to a boolean.\n",
                                                           "Cannot convert this type(6) to a string.\n"}));
}

TEST(DynamicStructureTest, StrictGettersReportOtherKindsAndStillConvert)
{
    ErrorRecorder errors;
    // A false argument makes a getter strict: a value of another kind reports but is still
    // converted, so 2.5 still gives 2.
    EXPECT_EQ(DynamicStructure(2.5f).AsInteger(false), 2);
    // Nil counts as another kind in strict mode too.
    EXPECT_EQ(DynamicStructure().AsFloat(false), 0.0f);
    EXPECT_TRUE(DynamicStructure(1).AsBoolean(false));
    EXPECT_EQ(DynamicStructure(true).AsString(false), "true");
    // A matching kind reports nothing, so five calls yield only four messages.
    EXPECT_EQ(DynamicStructure(3).AsInteger(false), 3);
    EXPECT_EQ(errors.Messages(),
              (std::vector<std::string>{"This is not an IntegerType, type-safety required without implicit conversion.\n",
                                        "This is not an FloatType, type-safety required without implicit conversion.\n",
                                        "This is not an BooleanType, type-safety required without implicit conversion.\n",
                                        "This is not an StringType, type-safety required without implicit conversion.\n"}));
}

TEST(DynamicStructureTest, DefaultsApplyToNilAndToOtherKindsInStrictModeWithoutReports)
{
    ErrorRecorder errors;
    const DynamicStructure structure{{"present", 5}};
    // GetMember on a const structure returns Nil for a missing name and adds nothing.
    EXPECT_TRUE(structure.GetMember("missing").IsNil());
    // The flag picks lenient conversion. Nil always yields the default. A value of another kind
    // yields the default when the flag is false and is converted when it is true. None of these
    // calls report.
    EXPECT_EQ(structure.GetMember("missing").AsIntegerWithDefault(100, true), 100);
    EXPECT_EQ(structure.GetMember("present").AsIntegerWithDefault(100, true), 5);
    EXPECT_EQ(DynamicStructure(2.5f).AsIntegerWithDefault(7, false), 7);
    EXPECT_EQ(DynamicStructure(2.5f).AsIntegerWithDefault(7, true), 2);
    EXPECT_EQ(DynamicStructure(1).AsFloatWithDefault(0.5f, false), 0.5f);
    EXPECT_TRUE(DynamicStructure().AsBooleanWithDefault(true, true));
    EXPECT_EQ(DynamicStructure(3).AsStringWithDefault("d", false), "d");
    EXPECT_EQ(DynamicStructure(3).AsStringWithDefault("d", true), "3");
    // GetMember on a non-structure also returns Nil without a report.
    EXPECT_TRUE(DynamicStructure(1).GetMember("x").IsNil());
    EXPECT_TRUE(errors.Empty());
}

TEST(DynamicStructureTest, RangedIntegersReportOutOfRangeAndKeepLowBits)
{
    ErrorRecorder errors;
    // Out of range reports with the name and bounds, but the value is still cast to the target
    // type; 5000 fits in uint16, so it comes back unchanged.
    EXPECT_EQ(DynamicStructure(5000).AsRangedInteger<uint16>("width", 1, 4096), uint16{5000});
    EXPECT_EQ(errors.Messages(), (std::vector<std::string>{"width (Expected: 1 <= _value(5000)_ <= 4096"}));

    errors.Clear();
    // -1 cast to uint16 keeps the low 16 bits, 0xFFFF. This call makes two reports, one of them
    // the unsigned-range message.
    EXPECT_EQ(DynamicStructure(-1).AsRangedInteger<uint16>("h", 0, 10), uint16{0xFFFF});
    EXPECT_EQ(errors.Count(), 2u);
    EXPECT_TRUE(errors.Contains("h (Expected _value(-1) to be greater than 0 for unsigned ranges."));

    errors.Clear();
    // Nil takes the default without a range report.
    EXPECT_EQ(DynamicStructure().AsRangedIntegerWithDefault<uint32>(9, "n", 1, 10), 9u);
    EXPECT_EQ(DynamicStructure(70000).AsRangedInteger<uint32>("n", 0, 100000), 70000u);
    EXPECT_TRUE(errors.Empty());
}

TEST(DynamicStructureTest, SignedRangedIntegersCompareAsSignedAndKeepLowBits)
{
    ErrorRecorder errors;
    EXPECT_EQ(DynamicStructure(-300).AsRangedInteger<int16>("x", -400, 400), int16{-300});
    // Bounds are compared as signed values and are inclusive, so -32768 at the lower bound passes
    // quietly.
    EXPECT_EQ(DynamicStructure(-32768).AsRangedInteger<int16>("x", -32768, 32767), int16{-32768});
    EXPECT_EQ(DynamicStructure().AsRangedIntegerWithDefault<int32>(-7, "y", -10, 10), -7);
    EXPECT_TRUE(errors.Empty());

    // Out of range still reports even though -5 fits in int8, and the value is returned as it is.
    EXPECT_EQ(DynamicStructure(-5).AsRangedInteger<int8>("offset", -4, 4), int8{-5});
    // 40000 is out of range and too wide for int16: the low 16 bits give 40000 - 65536 = -25536.
    EXPECT_EQ(DynamicStructure(40000).AsRangedInteger<int16>("x", -100, 100), int16{-25536});
    EXPECT_EQ(errors.Messages(), (std::vector<std::string>{"offset (Expected: -4 <= _value(-5)_ <= 4",
                                                           "x (Expected: -100 <= _value(40000)_ <= 100"}));
}

TEST(DynamicStructureTest, StrictSettersReportAnotherKindAndReplaceTheValue)
{
    ErrorRecorder errors;
    DynamicStructure value;
    value.SetInteger(4, false);
    // Setting the same kind again, or onto Nil, is quiet in strict mode.
    value.SetInteger(-5, false);
    EXPECT_TRUE(errors.Empty());
    value.SetFloat(1.0f, false);
    value.SetBoolean(true, false);
    // Each setter of another kind reports but replaces the value anyway, so the value ends as the
    // string "s".
    value.SetString("s", false);
    EXPECT_EQ(errors.Messages(),
              (std::vector<std::string>{"Expected NilType or FloatType types in order to set a float value.\n",
                                        "Expected NilType or BooleanType types in order to set a booelean value.\n",
                                        "Expected NilType or StringType types in order to set a string value.\n"}));
    EXPECT_EQ(value.AsString(false), "s");

    DynamicStructure structure{{"a", 1}};
    // The default, lenient setter replaces a whole structure without a report.
    structure.SetInteger(-2);
    EXPECT_EQ(structure.AsInteger(false), -2);
}

TEST(DynamicStructureTest, MembersAreSortedByNameAndRepeatedNamesKeepTheFirst)
{
    ErrorRecorder errors;
    DynamicStructure structure;
    structure.AddMember("b", 1);
    structure.AddMember("a", 2);
    // A repeated name reports and returns the member already there, untouched, so it still holds 1
    // rather than 3.
    DynamicStructure& kept = structure.AddMember("b", 3);
    EXPECT_EQ(kept.AsInteger(), 1);
    EXPECT_EQ(errors.Messages(), (std::vector<std::string>{
                                     "gwExternalError: Expected not to find a member with name \"b\" already existing."}));

    std::vector<std::string> names;
    // Iteration gives names in sorted order, "a" then "b", whatever order they were added in.
    for (auto member = structure.StructureBegin(); member != structure.StructureEnd(); ++member) {
        names.push_back(member->first);
    }
    EXPECT_EQ(names, (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(structure.Size(), 2u);

    DynamicStructure built;
    // Non-const operator[] adds missing members as Nil, and a Nil target becomes a structure, so
    // chained indexing builds nested structures.
    built["x"]["y"] = 5;
    EXPECT_EQ(built.GetMember("x").GetMember("y").AsInteger(), 5);
    // Reading through non-const operator[] still inserts "z", so Size counts it.
    EXPECT_TRUE(built["z"].IsNil());
    EXPECT_EQ(built.Size(), 2u);
}

TEST(DynamicStructureTest, PushingNilIsReportedAndStillAppended)
{
    ErrorRecorder errors;
    DynamicStructure array;
    // PushValue onto Nil turns the value into an array.
    array.PushValue(1);
    // Pushing Nil reports but still appends, so the array holds two elements.
    array.PushValue(DynamicStructure());
    EXPECT_EQ(errors.Messages(), (std::vector<std::string>{"Cannot push a Nil value into an array.\n"}));
    EXPECT_EQ(array.ArraySize(), 2u);
    // For an array, Size and ArraySize agree.
    EXPECT_EQ(array.Size(), 2u);
    EXPECT_TRUE(array[1].IsNil());
    array[0] = 9;
    EXPECT_EQ(array.AsArray()[0].AsInteger(), 9);
}

TEST(DynamicStructureTest, MisuseOfTheWrongKindReportsAndTouchesNothing)
{
    ErrorRecorder errors;
    DynamicStructure number(5);
    // On an integer, AddMember, PushValue and both kinds of operator[] report and hand back
    // something that writes do not reach, so the value stays 5.
    number.AddMember("a", 1) = 2;
    number.PushValue(1) = 2;
    number["a"] = 3;
    number[0] = 4;
    EXPECT_EQ(number.AsInteger(), 5);

    DynamicStructure array;
    array.PushValue(1);
    // An index at or past the end reports on write, and the const read below reports too but
    // returns Nil; neither grows the array.
    array[1] = 8;
    const DynamicStructure& constArray = array;
    EXPECT_TRUE(constArray[7].IsNil());
    EXPECT_EQ(array.ArraySize(), 1u);
    // Reports arrive in call order; some end in a newline and some do not, so the exact texts
    // matter here.
    EXPECT_EQ(errors.Messages(),
              (std::vector<std::string>{"gwExternalError: Expected this DynamicStructure to be NilType or StructureType.",
                                        "gwExternalError: Expected this DynamicStructure to be NilType or ArrayType.",
                                        "Expected this DynamicStructure to be a StructureType.\n",
                                        "gwExternalError: Expected this DynamicStructure to be an ArrayType.\n",
                                        "gwExternalError: Expected index to be in bounds of array size.\n",
                                        "gwExternalError: Expected index to be in bounds of array size.\n"}));
    // On a non-container, ArraySize gives 0 and AsStructure gives an empty map.
    EXPECT_EQ(number.ArraySize(), 0u);
    EXPECT_TRUE(number.AsStructure().empty());
}

TEST(DynamicStructureTest, CopiesAreDeepAndMovesLeaveNil)
{
    DynamicStructure original{{"list", DynamicStructure::CreateArray()}, {"name", "first"}};
    original["list"].PushValue("x");
    // Copies are deep: renaming the copy and pushing onto its nested list leave the original's
    // member and its list of one untouched.
    DynamicStructure copy = original;
    copy["name"] = "second";
    copy["list"].PushValue("y");
    EXPECT_EQ(original.GetMember("name").AsString(), "first");
    EXPECT_EQ(original.GetMember("list").ArraySize(), 1u);

    DynamicStructure moved = std::move(copy);
    // Move construction and move assignment both leave the source Nil.
    EXPECT_TRUE(copy.IsNil());
    EXPECT_EQ(moved.GetMember("list").ArraySize(), 2u);
    copy = std::move(moved);
    EXPECT_TRUE(moved.IsNil());
    EXPECT_EQ(copy.GetMember("name").AsString(), "second");
}

// Assigning a value to itself used to clear it first and lose it.
TEST(DynamicStructureTest, AssigningToItselfOrFromItsOwnMemberKeepsTheData)
{
    DynamicStructure value{{"inner", DynamicStructure{{"x", 1}}}};
    DynamicStructure& alias = value;
    // Copy and move assignment from the value itself must leave its nested data in place.
    value = alias;
    EXPECT_EQ(value.GetMember("inner").GetMember("x").AsInteger(), 1);
    value = std::move(alias);
    EXPECT_EQ(value.GetMember("inner").GetMember("x").AsInteger(), 1);

    // The source lives inside the target being replaced; the expected result is that member's own
    // content.
    value = value["inner"];
    EXPECT_EQ(value.GetMember("x").AsInteger(), 1);
    DynamicStructure other{{"inner", "text"}};
    // The same holds when moving from a member: the whole value becomes the member's string.
    other = std::move(other["inner"]);
    EXPECT_EQ(other.AsString(), "text");
}

TEST(DynamicStructureTest, TextFormCompactAndPretty)
{
    DynamicStructure structure;
    // AddMember returns the new Nil member, and PushValue turns it into an array holding true.
    structure.AddMember("b", DynamicStructure()).PushValue(true);
    structure.AddMember("a", 1);
    // Members print sorted. Compact form separates with single spaces; pretty form puts each item
    // on its own line with one tab per level.
    EXPECT_EQ(TextForm(structure, false), "{ \"a\":1, \"b\":[ true ] }");
    EXPECT_EQ(TextForm(structure, true), "{\n\t\"a\":1,\n\t\"b\":[\n\t\ttrue\n\t]\n}");

    // Nil prints as an empty structure in both modes, while an empty array prints differently in
    // each mode.
    EXPECT_EQ(TextForm(DynamicStructure(), false), "{ }");
    EXPECT_EQ(TextForm(DynamicStructure(), true), "{ }");
    EXPECT_EQ(TextForm(DynamicStructure::CreateArray(), false), "[ ]");
    EXPECT_EQ(TextForm(DynamicStructure::CreateArray(), true), "[\n]");
    EXPECT_EQ(TextForm(DynamicStructure(int64{-5000000000}), false), "-5000000000");
    // The text form writes floats with five decimals, unlike AsString, which gives the shortest
    // form ("1.5" against "1.50000").
    EXPECT_EQ(TextForm(DynamicStructure(0.5f), false), "0.50000");
    EXPECT_EQ(TextForm(DynamicStructure(-12.25f), false), "-12.25000");
    EXPECT_EQ(DynamicStructure(1.5f).AsString(), "1.5");
    EXPECT_EQ(TextForm(DynamicStructure(1.5f), false), "1.50000");
    EXPECT_EQ(TextForm(DynamicStructure(false), false), "false");
}

TEST(DynamicStructureTest, TextFormEscapesStringsAndMemberNames)
{
    EXPECT_EQ(TextForm(MakeString("a\tb\"c\x01"), false), "\"a\\tb\\\"c\\u0001\"");
    EXPECT_EQ(TextForm(MakeString("\\\b\n\f\r\x1b\xc3\xa9"), false), "\"\\\\\\b\\n\\f\\r\\u001b\xc3\xa9\"");
    // Names are escaped too, so a hostile name cannot break out of its quotes.
    EXPECT_EQ(TextForm(DynamicStructure{{"a\":1,\"b", 2}}, false), "{ \"a\\\":1,\\\"b\":2 }");
}

TEST(DynamicStructureTest, TextFormRefusesValuesNestedBeyondTheBound)
{
    DynamicStructure deep = DynamicStructure::CreateArray();
    // Each pass wraps the chain so far in a new array. Moving avoids copying the growing chain,
    // and after the loop the chain is MaximumNestingDepth + 5 levels deep.
    for (int level = 0; level < MaximumNestingDepth + 5; ++level) {
        DynamicStructure outer;
        outer.PushValue(std::move(deep));
        deep = std::move(outer);
    }
    ErrorRecorder errors;
    // Streaming still returns text; it reports once and stops at the bound, writing "{ }" where
    // the deeper array would go, so exactly MaximumNestingDepth '[' appear.
    const std::string text = TextForm(deep, false);
    EXPECT_EQ(errors.Count(), 1u);
    EXPECT_TRUE(errors.Contains("gwDataError: Value nests deeper than 512 levels"));
    EXPECT_EQ(std::count(text.begin(), text.end(), '['), MaximumNestingDepth);
    EXPECT_NE(text.find("[ { } ]"), std::string::npos);

    // The depth counter is back at zero: the next value is not indented.
    EXPECT_EQ(TextForm(DynamicStructure{{"a", 1}}, true), "{\n\t\"a\":1\n}");
}
