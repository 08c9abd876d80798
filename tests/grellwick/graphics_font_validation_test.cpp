// Hostile font files built by hand: each one breaks one structure that the
// TrueType reader trusts, and must be refused before it is read.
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

namespace {

using Bytes = std::vector<unsigned char>;

void Put16(Bytes& bytes, uint32 value)
{
    bytes.push_back(static_cast<unsigned char>(value >> 8));
    bytes.push_back(static_cast<unsigned char>(value));
}

void Put32(Bytes& bytes, uint32 value)
{
    Put16(bytes, value >> 16);
    Put16(bytes, value & 0xFFFF);
}

void Set16(Bytes& bytes, size_t offset, uint32 value)
{
    bytes[offset] = static_cast<unsigned char>(value >> 8);
    bytes[offset + 1] = static_cast<unsigned char>(value);
}

// A square of four on-curve points.
Bytes SquareGlyph()
{
    Bytes glyph;
    for (uint32 value : {1u, 0u, 0u, 500u, 500u, 3u, 0u}) {  // contours, box, end point, no instructions
        Put16(glyph, value);
    }
    glyph.insert(glyph.end(), 4, 0x01);  // on curve, coordinates as 16-bit deltas
    for (uint32 x : {0u, 500u, 0u, 0xFFFFu - 499u}) {
        Put16(glyph, x);
    }
    for (uint32 y : {0u, 0u, 500u, 0u}) {
        Put16(glyph, y);
    }
    return glyph;
}

// A glyph made of components placed by x and y offsets.
Bytes CompositeGlyph(const std::vector<uint32>& components, uint32 placementFlag = 0x0002)
{
    Bytes glyph;
    for (uint32 value : {0xFFFFu, 0u, 0u, 500u, 500u}) {
        Put16(glyph, value);
    }
    for (size_t index = 0; index < components.size(); ++index) {
        const uint32 more = index + 1 < components.size() ? 0x0020 : 0;
        Put16(glyph, 0x0001 | placementFlag | more);  // 16-bit arguments
        Put16(glyph, components[index]);
        Put16(glyph, 10);
        Put16(glyph, 10);
    }
    return glyph;
}

// A minimal TrueType font whose character map sends 'A' to glyph 1.
struct FontBuilder {
    std::vector<Bytes> glyphs{Bytes{}, SquareGlyph()};
    uint32 glyphForA = 1;
    uint32 longMetrics = 0;  // 0: one per glyph
    std::map<std::string, Bytes> extraTables;
    std::function<void(std::map<std::string, Bytes>&)> damage;

    Bytes Build() const
    {
        const uint32 glyphCount = static_cast<uint32>(glyphs.size());
        std::map<std::string, Bytes> tables = extraTables;
        Bytes& head = tables["head"];
        head.assign(54, 0);
        Set16(head, 0, 1);
        Set16(head, 18, 1000);  // units per em
        Set16(head, 50, 1);     // long glyph offsets
        Bytes& hhea = tables["hhea"];
        hhea.assign(36, 0);
        Set16(hhea, 0, 1);
        Set16(hhea, 4, 800);
        Set16(hhea, 6, 0x10000 - 200);
        Set16(hhea, 34, longMetrics == 0 ? glyphCount : longMetrics);
        Bytes& maxp = tables["maxp"];
        Put32(maxp, 0x00005000);
        Put16(maxp, glyphCount);
        Bytes& hmtx = tables["hmtx"];
        for (uint32 glyph = 0; glyph < glyphCount; ++glyph) {
            Put16(hmtx, 600);
            Put16(hmtx, 0);
        }
        Bytes& glyf = tables["glyf"];
        Bytes& loca = tables["loca"];
        for (const Bytes& glyph : glyphs) {
            Put32(loca, static_cast<uint32>(glyf.size()));
            glyf.insert(glyf.end(), glyph.begin(), glyph.end());
        }
        Put32(loca, static_cast<uint32>(glyf.size()));
        Bytes& cmap = tables["cmap"];
        for (uint32 value : {0u, 1u, 3u, 1u}) {  // one Windows Unicode subtable
            Put16(cmap, value);
        }
        Put32(cmap, 12);
        for (uint32 value : std::initializer_list<uint32>{4, 32, 0, 4, 4, 1, 0, 'A', 0xFFFF, 0, 'A', 0xFFFF, (glyphForA - 'A') & 0xFFFF, 1, 0, 0}) {
            Put16(cmap, value);
        }
        if (damage) {
            damage(tables);
        }

        Bytes font;
        Put32(font, 0x00010000);
        Put16(font, static_cast<uint32>(tables.size()));
        font.resize(12, 0);
        uint32 offset = 12 + 16 * static_cast<uint32>(tables.size());
        for (const auto& [tag, table] : tables) {
            font.insert(font.end(), tag.begin(), tag.end());
            Put32(font, 0);
            Put32(font, offset);
            Put32(font, static_cast<uint32>(table.size()));
            offset += (static_cast<uint32>(table.size()) + 3) & ~3u;
        }
        for (const auto& [tag, table] : tables) {
            font.insert(font.end(), table.begin(), table.end());
            font.resize((font.size() + 3) & ~size_t{3}, 0);
        }
        return font;
    }
};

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
