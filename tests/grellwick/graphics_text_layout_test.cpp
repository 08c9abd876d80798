// Text layout on the CPU: UTF-8 decoding, the sizes of text images in the
// built-in font's metrics, kerning, and the bound on image sizes.
#include "grellwick/graphics/implementation/gwi_built_in_font.h"
#include "grellwick/graphics/implementation/gwi_font.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

using namespace Grellwick;
using namespace Grellwick::gwImplementation;
using VellmaraTest::ErrorRecorder;

namespace {

int ReadInt16(const unsigned char* bytes) { return static_cast<int16>((bytes[0] << 8) | bytes[1]); }
uint32 ReadUint32(const unsigned char* bytes)
{
    return (static_cast<uint32>(bytes[0]) << 24) | (bytes[1] << 16) | (bytes[2] << 8) | bytes[3];
}

// A table of the built-in font, read straight from its directory.
const unsigned char* FindTable(const char* tag)
{
    const unsigned char* font = BuiltInFontData();
    const int tableCount = (font[4] << 8) | font[5];
    for (int index = 0; index < tableCount; ++index) {
        const unsigned char* entry = font + 12 + 16 * index;
        if (std::memcmp(entry, tag, 4) == 0) {
            return font + ReadUint32(entry + 8);
        }
    }
    return nullptr;
}

struct VerticalMetrics {
    int unitsPerEm;
    int ascender;
    int descender;
    int lineGap;
};

VerticalMetrics BuiltInMetrics()
{
    const unsigned char* head = FindTable("head");
    const unsigned char* hhea = FindTable("hhea");
    return {ReadInt16(head + 18), ReadInt16(hhea + 4), ReadInt16(hhea + 6), ReadInt16(hhea + 8)};
}

TextImage Rasterize(const std::string& text, float size, int maximumSide = 16384)
{
    FontRecord* font = FindOrLoadFont(kBuiltInFontName);
    EXPECT_NE(font, nullptr);
    SetFontPixelHeight(*font, size);
    return RasterizeText(text, *font, maximumSide);
}

} // namespace

TEST(TextLayoutTest, Utf8IsDecodedAsTheRasteriserReadsIt)
{
    struct Case {
        std::string text;
        std::vector<int32> codePoints;
    };
    const Case cases[] = {
        {"Ab", {'A', 'b'}},
        {"\xC3\xA9", {0xE9}},
        {"\xE2\x82\xAC!", {0x20AC, '!'}},
        {"\xF0\x9F\x98\x80", {0x1F600}},
        // Cut inside a sequence: the bits present, then the end.
        {"a\xE2\x82", {'a', 0x20AC >> 6}},
        {std::string("\xC3\x00z", 3), {0x03}},
        {std::string("ab\0cd", 5), {'a', 'b'}},
        // A stray continuation byte is a code point of its own, signed.
        {"\x80x", {-128, 'x'}},
        {"", {}},
    };
    for (const Case& test : cases) {
        EXPECT_EQ(DecodeUtf8(test.text), test.codePoints) << test.text;
    }
}

TEST(TextLayoutTest, HeightFollowsTheFontsVerticalMetricsAndSidesArePowersOfTwo)
{
    const VerticalMetrics metrics = BuiltInMetrics();
    ASSERT_GT(metrics.unitsPerEm, 0);
    for (const float size : {12.0f, 25.0f, 40.0f}) {
        SCOPED_TRACE(size);
        const TextImage image = Rasterize("Vellmara", size);
        ASSERT_TRUE(image.pixels);
        const int height =
            static_cast<int>(std::ceil((metrics.ascender - metrics.descender + metrics.lineGap) * size / metrics.unitsPerEm)) + 1;
        EXPECT_EQ(image.textHeight, height);
        EXPECT_GE(image.textureHeight, image.textHeight);
        EXPECT_LT(image.textureHeight / 2, image.textHeight);
        EXPECT_GE(image.textureWidth, image.textWidth);
        EXPECT_LT(image.textureWidth / 2, image.textWidth);
        EXPECT_EQ(image.textureWidth & (image.textureWidth - 1), 0);
        EXPECT_EQ(image.textureHeight & (image.textureHeight - 1), 0);
    }
}

// The game's layouts are measured against these metrics; the build gives the
// embedded font them, in both tables that readers take them from.
TEST(TextLayoutTest, TheBuiltInFontHasTheLayoutsVerticalMetrics)
{
    const VerticalMetrics metrics = BuiltInMetrics();
    EXPECT_EQ(metrics.unitsPerEm, 2048);
    EXPECT_EQ(metrics.ascender, 2185);
    EXPECT_EQ(metrics.descender, -788);
    EXPECT_EQ(metrics.lineGap, 51);
    const unsigned char* os2 = FindTable("OS/2");
    ASSERT_NE(os2, nullptr);
    EXPECT_EQ(ReadInt16(os2 + 68), 2185);
    EXPECT_EQ(ReadInt16(os2 + 70), -788);
    EXPECT_EQ(ReadInt16(os2 + 72), 51);
    EXPECT_EQ(static_cast<uint16>(ReadInt16(os2 + 74)), 2185);
    EXPECT_EQ(static_cast<uint16>(ReadInt16(os2 + 76)), 788);

    // At one pixel per unit a line is the three metrics and the rasteriser's
    // one pixel of margin high.
    EXPECT_EQ(Rasterize("H", 2048.0f).textHeight, 2185 + 788 + 51 + 1);
}

TEST(TextLayoutTest, WidthGrowsWithTheStringAndKerningPullsPairsTogether)
{
    const TextImage a = Rasterize("A", 100.0f);
    const TextImage v = Rasterize("V", 100.0f);
    const TextImage pair = Rasterize("AV", 100.0f);
    const TextImage apart = Rasterize("AA", 100.0f);
    EXPECT_GT(a.textWidth, 0);
    EXPECT_NEAR(apart.textWidth, 2 * a.textWidth, 1);
    // The font kerns "AV" tighter than the two advances.
    EXPECT_LT(pair.textWidth + 2, a.textWidth + v.textWidth);

    // Ink lands inside the used part only.
    const TextImage word = Rasterize("Ink", 30.0f);
    bool inked = false;
    for (int row = 0; row < word.textureHeight; ++row) {
        for (int column = 0; column < word.textureWidth; ++column) {
            const uint8 value = word.pixels[static_cast<size_t>(row) * word.textureWidth + column];
            inked = inked || value > 0;
            if (row >= word.textHeight || column >= word.textWidth) {
                ASSERT_EQ(value, 0) << column << ", " << row;
            }
        }
    }
    EXPECT_TRUE(inked);
}

TEST(TextLayoutTest, ImagesBeyondTheLargestTextureAreRefusedBeforeAllocating)
{
    ErrorRecorder errors;
    const TextImage wide = Rasterize(std::string(5000, 'W'), 100.0f);
    EXPECT_FALSE(wide.pixels);
    EXPECT_TRUE(errors.Contains("gwError: Text image of"));
    EXPECT_TRUE(errors.Contains("is larger than the largest texture side of 16384 pixels."));

    // Wider than 16 bits: reported, and refused as well.
    errors.Clear();
    const TextImage huge = Rasterize(std::string(20000, 'W'), 100.0f, 65536);
    EXPECT_FALSE(huge.pixels);
    EXPECT_TRUE(errors.Contains("gwInternalError: Text width is out of range of PixelSpace value, cast below."));

    errors.Clear();
    const TextImage small = Rasterize("fits", 25.0f, 64);
    EXPECT_TRUE(small.pixels);
    EXPECT_TRUE(errors.Empty());
    const TextImage tall = Rasterize("fits", 25.0f, 16);
    EXPECT_FALSE(tall.pixels);
}

TEST(TextLayoutTest, FontsThatCannotBeReadGiveNoFont)
{
    EXPECT_EQ(LoadFontFromFile("no_such_font.ttf"), nullptr);
    VellmaraTest::WriteWholeFile("garbage.ttf", std::string(4096, '\x7F'));
    EXPECT_EQ(LoadFontFromFile("garbage.ttf"), nullptr);
    VellmaraTest::WriteWholeFile("empty.ttf", "");
    EXPECT_EQ(LoadFontFromFile("empty.ttf"), nullptr);
    EXPECT_EQ(LoadFontFromMemory(nullptr, 10), nullptr);
    EXPECT_NE(LoadFontFromMemory(BuiltInFontData(), BuiltInFontSize()), nullptr);
    EXPECT_EQ(FindOrLoadFont("no_such_font.ttf"), nullptr);
}

TEST(TextLayoutTest, DamagedFontsAreRefusedOrReadWithinTheirBytes)
{
    // Damage the structures the reader trusts (the directory, the headers
    // and the first bytes of every table, glyph data included) and the end
    // of the file; whatever still loads must lay out and draw text without
    // reading outside the font (the sanitizers watch).
    const std::vector<unsigned char> original(BuiltInFontData(), BuiltInFontData() + BuiltInFontSize());
    const int tableCount = (original[4] << 8) | original[5];
    std::vector<uint32> hotSpots;
    for (int index = 0; index < tableCount; ++index) {
        const unsigned char* entry = &original[12 + 16 * index];
        const uint32 offset = ReadUint32(entry + 8);
        for (uint32 step = 0; step < 64; ++step) {
            hotSpots.push_back(offset + step);
        }
        // The tables of offsets and counts the reader follows, throughout.
        if (std::memcmp(entry, "GPOS", 4) == 0 || std::memcmp(entry, "cmap", 4) == 0 || std::memcmp(entry, "kern", 4) == 0) {
            for (uint32 step = 0; step < ReadUint32(entry + 12); step += 5) {
                hotSpots.push_back(offset + step);
            }
        }
    }
    for (uint32 position = 0; position < 12u + 16u * tableCount; ++position) {
        hotSpots.push_back(position);
    }
    uint32 seed = 12345;
    auto next = [&seed] {
        seed = seed * 1664525u + 1013904223u;
        return seed >> 8;
    };
    int loaded = 0;
    for (int attempt = 0; attempt < 300; ++attempt) {
        std::vector<unsigned char> damaged = original;
        for (int change = 0; change < 4; ++change) {
            damaged[hotSpots[next() % hotSpots.size()] % damaged.size()] = static_cast<unsigned char>(next());
        }
        if (attempt % 10 == 0) {
            damaged.resize(next() % damaged.size());
        }
        FontPointer font = LoadFontFromMemory(damaged.data(), damaged.size());
        if (font) {
            ++loaded;
            ErrorRecorder errors;
            SetFontPixelHeight(*font, 20.0f);
            RasterizeText("AV Wa \xC3\xA9\xE2\x82\xAC\x80", *font, 1024);
        }
    }
    // Most damage to these places is harmless to the reader.
    EXPECT_GT(loaded, 0);
}
