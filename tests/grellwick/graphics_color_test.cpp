// Colour values: packing, the palette, clamping, interpolation and colours
// read from data values.
#include "grellwick/core/gw_dynamic_structure.h"
#include "grellwick/graphics/gw_color.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <cmath>

using Grellwick::Core::DynamicStructure;
using Grellwick::Graphics::Color;
using Grellwick::Graphics::ColorPalette;
using VellmaraTest::ErrorRecorder;

namespace {

// Channels are compared as floats in alpha, red, green, blue order, the same order the float
// constructor takes.
void ExpectChannels(const Color& color, float alpha, float red, float green, float blue)
{
    EXPECT_FLOAT_EQ(color.GetAlpha(), alpha);
    EXPECT_FLOAT_EQ(color.GetRed(), red);
    EXPECT_FLOAT_EQ(color.GetGreen(), green);
    EXPECT_FLOAT_EQ(color.GetBlue(), blue);
}

} // namespace

TEST(Color, PackedValuesAndByteOrder)
{
    // A default colour is opaque white.
    ExpectChannels(Color(), 1, 1, 1, 1);
    EXPECT_EQ(Color().GetColorARGB(), 0xFFFFFFFFu);

    const Color bytes(0xFF112233u);
    EXPECT_EQ(bytes.GetColorARGB(), 0xFF112233u);
    // ABGR keeps alpha in the top byte and swaps red and blue.
    EXPECT_EQ(bytes.GetColorABGR(), 0xFF332211u);
    // An alpha byte of 0x80 reads back as 128 / 255.
    ExpectChannels(Color(0x80FF0000u), 128.0f / 255, 1, 0, 0);

    Color changed;
    changed.SetColor(0x00000000);
    ExpectChannels(changed, 0, 0, 0, 0);
}

TEST(Color, FloatsAreClampedAndTruncatedWhenPacked)
{
    const Color clamped(2.0f, -1.0f, 0.5f, 1.0f);
    // Each channel is clamped into 0..1: 2 becomes 1 and -1 becomes 0.
    ExpectChannels(clamped, 1, 0, 0.5f, 1);
    // Packing truncates: 0.5 * 255 = 127.5 becomes 0x7F, not 0x80.
    EXPECT_EQ(clamped.GetColorARGB(), 0xFF007FFFu);
    EXPECT_EQ(clamped.GetColorABGR(), 0xFFFF7F00u);
    // 0.999 * 255 = 254.745 truncates to 0xFE.
    EXPECT_EQ(Color(0.999f, 0, 0, 0).GetColorARGB(), 0xFE000000u);
    // A NaN alpha packs to 0, and 0.25 * 255 = 63.75 truncates to 0x3F.
    EXPECT_EQ(Color(NAN, 0.25f, 0, 0).GetColorARGB(), 0x003F0000u);
}

TEST(Color, Palette)
{
    // Index 1 is transparent white; indexes past the palette, such as 17, and negative ones, such
    // as -3, fall back to opaque white.
    const std::vector<std::pair<int, uint32>> cases = {
        {0, 0xFFFFFFFF},  {1, 0x00FFFFFF},  {2, 0xFFFFFFFF},  {3, 0xFF000000},  {4, 0xFFFF0000},
        {5, 0xFFFFFF00},  {6, 0xFF00FF00},  {7, 0xFF00FFFF},  {8, 0xFF0000FF},  {9, 0xFFFF00FF},
        {10, 0xFFC0C0C0}, {11, 0xFF808080}, {12, 0xFF404040}, {13, 0xFF996633}, {14, 0xFFBB00FF},
        {15, 0xFF2E9FFF}, {16, 0xFFFF9F2E}, {17, 0xFFFFFFFF}, {-3, 0xFFFFFFFF},
    };
    for (const auto& [value, packed] : cases) {
        EXPECT_EQ(Color(static_cast<ColorPalette>(value)).GetColorARGB(), packed) << value;
    }
    ExpectChannels(Color(ColorPalette::Brown), 1, 0.6f, 0.4f, 0.2f);
    // Bytes 0x2E and 0x9F read back as 46 / 255 and 159 / 255.
    ExpectChannels(Color(ColorPalette::PellowBlue), 1, 0.18039216f, 0.62352943f, 1);
    ExpectChannels(Color(ColorPalette::Transparent), 0, 1, 1, 1);
}

TEST(Color, LerpBlendsInsideAndSnapsOutsideTheUnitRange)
{
    const Color black(ColorPalette::Black);
    const Color white(ColorPalette::White);
    Color result;
    // Lerp takes the factor first, then the start and end colours.
    result.Lerp(0.5f, black, white);
    ExpectChannels(result, 1, 0.5f, 0.5f, 0.5f);
    // The exact half gives 0.5 channels that pack to 0x7F.
    EXPECT_EQ(result.GetColorARGB(), 0xFF7F7F7Fu);

    // A start made from floats is taken through its packed bytes outside 0..1.
    const Color start(1.0f, 0.999f, 0, 0);
    result.Lerp(-0.5f, start, white);
    // A factor below 0 gives the start, so 0.999 red comes back as 254 / 255.
    ExpectChannels(result, 1, 254.0f / 255, 0, 0);
    // A factor above 1 gives the end exactly, including its zero alpha.
    result.Lerp(1.5f, start, Color(0x00FFFFFFu));
    EXPECT_EQ(result.GetColorARGB(), 0x00FFFFFFu);
    result.Lerp(0.25f, Color(0xFFFFFFFFu), Color(0x00FFFFFFu));
    // Only alpha differs between the two colours, so a quarter of the way gives 0.75.
    ExpectChannels(result, 0.75f, 1, 1, 1);
}

TEST(Color, FromDataValues)
{
    struct Case {
        DynamicStructure value;
        bool accepted;
        uint32 packed;
    };
    // Hex needs a lowercase "0x"; six digits leave alpha at 0, and parsing stops at the first
    // non-hex character, so "0x12zz" gives 0x12.
    const std::vector<Case> cases = {
        {"0xFF336699", true, 0xFF336699},
        {"0x336699", true, 0x00336699},
        {"0x", true, 0},
        {"0x12zz", true, 0x12},
        {"Grey", true, 0xFF808080},
        {"Gray", true, 0xFF808080},
        {"LightGrey", true, 0xFFC0C0C0},
        {"PellowOrange", true, 0xFFFF9F2E},
    };
    for (const Case& entry : cases) {
        Color color(ColorPalette::Red);
        ErrorRecorder recorder;
        EXPECT_EQ(color.SetFromDynamicStructure(entry.value, true), entry.accepted) << entry.value;
        EXPECT_EQ(color.GetColorARGB(), entry.packed) << entry.value;
        // Accepted values raise no error.
        EXPECT_TRUE(recorder.Empty());
    }
    Color fromData;
    ASSERT_TRUE(fromData.SetFromDynamicStructure("0xFF336699", false));
    ExpectChannels(fromData, 1, 0.2f, 0.4f, 0.6f);
}

TEST(Color, RejectedDataLeavesTheColourUnchanged)
{
    for (const DynamicStructure& value : {DynamicStructure("grey"), DynamicStructure("0XFF0000FF"), DynamicStructure("")}) {
        for (bool reportErrors : {true, false}) {
            Color color(ColorPalette::Blue);
            ErrorRecorder recorder;
            // Lowercase names and the uppercase "0X" prefix are rejected.
            EXPECT_FALSE(color.SetFromDynamicStructure(value, reportErrors));
            EXPECT_EQ(color.GetColorARGB(), 0xFF0000FFu);
            // Exactly one error when reporting is on, none when it is off.
            EXPECT_EQ(recorder.Count(), reportErrors ? 1u : 0u) << value;
            if (reportErrors) {
                EXPECT_EQ(recorder.Messages()[0],
                          "gwDataError: Unable to find the color named, \"" + value.AsString() + "\".");
            }
        }
    }
    ErrorRecorder recorder;
    Color color(ColorPalette::Blue);
    // Values that are not strings, namely an integer, an object and an empty value, are rejected
    // with no error even when reporting is on.
    EXPECT_FALSE(color.SetFromDynamicStructure(DynamicStructure(int64{0xFF}), true));
    EXPECT_FALSE(color.SetFromDynamicStructure(DynamicStructure{{"color", "Red"}}, true));
    EXPECT_FALSE(color.SetFromDynamicStructure(DynamicStructure(), true));
    EXPECT_TRUE(recorder.Empty());
    EXPECT_EQ(color.GetColorARGB(), 0xFF0000FFu);
}
