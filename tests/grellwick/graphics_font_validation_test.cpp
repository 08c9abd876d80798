// Hostile font files built by hand: each one breaks one structure that the
// TrueType reader trusts, and must be refused before it is read.
#include "font_bytes.h"
#include "grellwick/graphics/implementation/gwi_font.h"
#include "grellwick/graphics/implementation/gwi_font_validation.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

using namespace Grellwick;
using namespace Grellwick::gwImplementation;
using namespace FontBytes;

namespace {

bool Accepted(const FontBuilder& builder)
{
    const Bytes font = builder.Build();
    return IsFontStructureSound(font.data(), font.size());
}

} // namespace

TEST(FontValidationTest, ASoundHandMadeFontLoadsAndDraws)
{
    const Bytes font = FontBuilder{}.Build();
    FontPointer loaded = LoadFontFromMemory(font.data(), font.size());
    ASSERT_NE(loaded, nullptr);
    SetFontPixelHeight(*loaded, 20.0f);
    const TextImage image = RasterizeText("AA", *loaded, 1024);
    ASSERT_TRUE(image.pixels);
    EXPECT_EQ(image.textWidth, 24);  // two advances of 600 units at 20 / 1000
    int inked = 0;
    for (int index = 0; index < image.textureWidth * image.textureHeight; ++index) {
        inked += image.pixels[index] > 128 ? 1 : 0;
    }
    EXPECT_GT(inked, 100);

    // A character map that names a glyph the font lacks draws the missing
    // glyph instead of reading past the metrics.
    FontBuilder beyond;
    beyond.glyphForA = 500;
    const Bytes strayFont = beyond.Build();
    FontPointer stray = LoadFontFromMemory(strayFont.data(), strayFont.size());
    ASSERT_NE(stray, nullptr);
    EXPECT_TRUE(RasterizeText("A", *stray, 1024).pixels);
}

TEST(FontValidationTest, CompositeGlyphsMustNotLoopNestDeeplyOrExplode)
{
    FontBuilder sound;
    sound.glyphs.push_back(CompositeGlyph({1, 1}));
    EXPECT_TRUE(Accepted(sound));

    FontBuilder itself;
    itself.glyphs[1] = CompositeGlyph({1});
    EXPECT_FALSE(Accepted(itself));

    FontBuilder cycle;
    cycle.glyphs.push_back(CompositeGlyph({3}));
    cycle.glyphs.push_back(CompositeGlyph({2}));
    EXPECT_FALSE(Accepted(cycle));

    FontBuilder deep;
    for (uint32 level = 0; level < 12; ++level) {
        deep.glyphs.push_back(CompositeGlyph({static_cast<uint32>(deep.glyphs.size() - 1)}));
    }
    EXPECT_FALSE(Accepted(deep));

    // Each glyph made of the next: the check must not follow the chain down.
    FontBuilder forward;
    for (uint32 level = 0; level < 20000; ++level) {
        forward.glyphs.push_back(CompositeGlyph({static_cast<uint32>(forward.glyphs.size() + 1)}));
    }
    forward.glyphs.push_back(SquareGlyph());
    EXPECT_FALSE(Accepted(forward));

    // 2000 squares, 2000 times over: four billion points from 32 KB.
    FontBuilder exploding;
    exploding.glyphs.push_back(CompositeGlyph(std::vector<uint32>(2000, 1)));
    exploding.glyphs.push_back(CompositeGlyph(std::vector<uint32>(2000, 2)));
    EXPECT_FALSE(Accepted(exploding));

    FontBuilder matchedPoints;
    matchedPoints.glyphs.push_back(CompositeGlyph({1}, 0));
    EXPECT_FALSE(Accepted(matchedPoints));
}

// The outline reader keeps coordinates in 16 bits: a component moved (once
// or through nesting) past that range is refused, one that stays in it is not.
TEST(FontValidationTest, CompositeGlyphsMustKeepTheirPointsInSixteenBits)
{
    const struct {
        int16 offset;
        int levels;
        bool accepted;
    } cases[] = {
        {32000, 1, true},    // the square reaches 32500
        {32300, 1, false},   // 32800
        {-32000, 1, true},   // the origin it carries stays at -32000
        {16000, 2, true},    // 32000 + 500
        {20000, 2, false},   // 40000 + 500
    };
    for (const auto& example : cases) {
        FontBuilder font;
        for (int level = 0; level < example.levels; ++level) {
            font.glyphs.push_back(CompositeGlyph({static_cast<uint32>(font.glyphs.size() - 1)}, 0x0002, example.offset));
        }
        EXPECT_EQ(Accepted(font), example.accepted) << example.offset << " over " << example.levels << " levels";
    }
}

// A simple glyph of one contour: its end point and the flag of each point,
// every coordinate a positive one-byte delta of 10.
Bytes OneContourGlyph(const std::vector<uint8>& flags)
{
    Bytes glyph;
    for (uint32 value : {1u, 0u, 0u, 500u, 500u, static_cast<uint32>(flags.size() - 1), 0u}) {  // box, end point, no instructions
        Put16(glyph, value);
    }
    for (const uint8 flag : flags) {
        glyph.push_back(flag | 0x36);
    }
    glyph.insert(glyph.end(), 2 * flags.size(), 10);
    return glyph;
}

TEST(FontValidationTest, AContourStartingOffTheCurveAtTheLastPointIsRefused)
{
    // The rasteriser closes a contour that starts off the curve through the
    // point after its first one, which the last point does not have.
    struct Case {
        const char* what;
        std::vector<uint8> flags;
        bool accepted;
    };
    const Case cases[] = {
        {"one off-curve point", {0}, false},
        {"one on-curve point", {1}, true},
        {"an off-curve start with a point after it", {0, 0, 1}, true},
    };
    for (const Case& test : cases) {
        FontBuilder builder;
        builder.glyphs[1] = OneContourGlyph(test.flags);
        EXPECT_EQ(Accepted(builder), test.accepted) << test.what;
    }
}

TEST(FontValidationTest, StructuresThatPointOutsideTheirBytesAreRefused)
{
    struct Case {
        const char* what;
        std::function<void(std::map<std::string, Bytes>&)> damage;
    };
    const Case cases[] = {
        {"glyph offsets beyond the glyph table", [](auto& tables) { Set16(tables["loca"], tables["loca"].size() - 2, 0xFFFF); }},
        {"glyph offsets running backwards",
         [](auto& tables) {
             Set16(tables["loca"], 6, 30);
             Set16(tables["loca"], 10, 20);
         }},
        {"no long metrics", [](auto& tables) { Set16(tables["hhea"], 34, 0); }},
        {"metrics for fewer glyphs", [](auto& tables) { tables["hmtx"].resize(2); }},
        {"an unknown glyph offset form", [](auto& tables) { Set16(tables["head"], 50, 2); }},
        {"a character map form the reader asserts on", [](auto& tables) { Set16(tables["cmap"], 12, 2); }},
        {"a search range that leads the search astray", [](auto& tables) { Set16(tables["cmap"], 12 + 8, 64); }},
        {"no Unicode character map", [](auto& tables) { Set16(tables["cmap"], 4, 1); }},
        {"a simple glyph whose points run past it", [](auto& tables) { Set16(tables["glyf"], 10, 400); }},
        {"a missing glyph table", [](auto& tables) { tables.erase("glyf"); }},
        {"kerning pairs past the table",
         [](auto& tables) {
             Bytes& kern = tables["kern"];
             for (uint32 value : {0u, 1u, 0u, 6u + 14u, 1u, 500u, 0u, 0u, 0u}) {
                 Put16(kern, value);
             }
         }},
        {"pair positions past the table",
         [](auto& tables) {
             Bytes& gpos = tables["GPOS"];
             // Header, lookup list of one pair lookup with one subtable of
             // format 1 whose coverage names glyph 1 and whose pair set is
             // beyond the table.
             for (uint32 value : {1u, 0u, 0u, 0u, 10u, 1u, 4u, 2u, 0u, 1u, 8u, 1u, 12u, 4u, 0u, 1u, 900u, 1u, 1u, 1u}) {
                 Put16(gpos, value);
             }
         }},
    };
    for (const Case& test : cases) {
        FontBuilder builder;
        builder.damage = test.damage;
        EXPECT_FALSE(Accepted(builder)) << test.what;
    }

    const Bytes font = FontBuilder{}.Build();
    for (const size_t length : {size_t{0}, size_t{11}, size_t{40}, font.size() / 2}) {
        EXPECT_FALSE(IsFontStructureSound(font.data(), length)) << length;
    }
    Bytes collection = font;
    std::copy_n("ttcf", 4, collection.begin());
    EXPECT_FALSE(IsFontStructureSound(collection.data(), collection.size()));
}
