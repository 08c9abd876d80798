/*
 * Loads TrueType fonts, checks them with IsFontStructureSound before stb_truetype reads them,
 * caches them by name, and draws one line of text into a single-channel image. MakeFont builds a
 * FontRecord from the bytes and sets a 25-pixel height. SetFontPixelHeight derives the scale and
 * ascent that RasterizeText and DrawGlyphs read, so a size change takes effect on the next
 * rasterisation. RasterizeText turns the text into glyphs through DecodeUtf8, sums their kerned
 * advances to size a power-of-two image, and DrawGlyphs then draws each glyph at its sub-pixel pen
 * position.
 */
#include "grellwick/graphics/implementation/gwi_font.h"

#include "grellwick/core/gw_error.h"
#include "grellwick/core/gw_logger.h"
#include "grellwick/graphics/implementation/gwi_built_in_font.h"
#include "grellwick/graphics/implementation/gwi_font_validation.h"

#define STB_TRUETYPE_IMPLEMENTATION
// Private to this file: Dear ImGui uses the system's stb library, and a
// global copy of the reader would stand in for its functions.
#define STBTT_STATIC
// Fonts are checked before the reader sees them; a form it does not read
// must not end the program.
#define STBTT_assert(condition) ((void)0)
#include <stb_truetype.h>

#include <cmath>
#include <fstream>
#include <map>
#include <new>

namespace Grellwick::gwImplementation {

// scale and ascent are valid only as SetFontPixelHeight last set them; MakeFont sets them before
// any record leaves it.
struct FontRecord {
    stbtt_fontinfo info{};
    // The whole font file; info points into it, so it never moves.
    std::vector<unsigned char> data;
    float pixelHeight = 25.0f;
    float scale = 0.0f;
    int ascent = 0;
};

void FontRecordDeleter::operator()(FontRecord* font) const { delete font; }

namespace {

// The largest power-of-two side a text image may have.
constexpr int kLargestImageSide = 32768;

// The map is built on the first call and never loses entries, so the pointers FindOrLoadFont
// returns stay valid for the life of the program.
std::map<std::string, FontPointer>& FontCache()
{
    static std::map<std::string, FontPointer> cache;
    return cache;
}

// Units per em are the big-endian 16 bits at offset 18 of the head table. They divide the pixel
// height in SetFontPixelHeight, so MakeFont refuses a zero value.
int UnitsPerEm(const FontRecord& font) { return ttUSHORT(font.info.data + font.info.head + 18); }

// Takes ownership of the bytes; null when they are no usable font.
FontPointer MakeFont(std::vector<unsigned char> data)
{
    if (!IsFontStructureSound(data.data(), data.size())) {
        return nullptr;
    }
    FontPointer font(new (std::nothrow) FontRecord);
    if (!font) {
        Core::Error::TriggerError(__FILE__, __LINE__, "gwError: Could not allocate resource for the new font.");
        return nullptr;
    }
    // The bytes are moved into the record before stbtt_InitFont, so info points into the record's
    // own buffer.
    font->data = std::move(data);
    if (stbtt_InitFont(&font->info, font->data.data(), 0) == 0 || UnitsPerEm(*font) == 0) {
        return nullptr;
    }
    SetFontPixelHeight(*font, 25.0f);
    return font;
}

// The glyph of a code point. Negative code points (stray bytes) and glyph
// numbers the font does not have draw the missing-glyph shape.
int GlyphOf(const FontRecord& font, int32 codePoint)
{
    const int glyph = codePoint < 0 ? 0 : stbtt_FindGlyphIndex(&font.info, codePoint);
    // stbtt_FindGlyphIndex gives 0 for an unmapped code point; the range check also sends any
    // index outside the font to glyph 0.
    return glyph >= 0 && glyph < font.info.numGlyphs ? glyph : 0;
}

// The advance of a glyph in pixels, with the kerning after the previous
// glyph when there is one.
float Advance(const FontRecord& font, int glyph, const int* previous)
{
    int advanceWidth = 0;
    int leftSideBearing = 0;
    stbtt_GetGlyphHMetrics(&font.info, glyph, &advanceWidth, &leftSideBearing);
    if (previous != nullptr) {
        // The kerning is in font units, so it is added before scaling.
        advanceWidth += stbtt_GetGlyphKernAdvance(&font.info, *previous, glyph);
    }
    return static_cast<float>(advanceWidth) * font.scale;
}

std::vector<int> GlyphsOf(const FontRecord& font, const std::string& text)
{
    std::vector<int> glyphs;
    for (const int32 codePoint : DecodeUtf8(text)) {
        glyphs.push_back(GlyphOf(font, codePoint));
    }
    return glyphs;
}

// The side of the image holding the size, or 0 when there is none.
int PowerOfTwoAtLeast(int64 size)
{
    int side = 1;
    // Worked values: a size of 100 gives 128, a size of 0 gives 1, and 40000 stops at 32768, which
    // is too small, so the result is 0.
    while (side < size && side < kLargestImageSide) {
        side *= 2;
    }
    return side >= size ? side : 0;
}

Graphics::PixelSpace ToImageSize(int64 size, const char* report)
{
    if (size > 0xFFFF) {
        Core::Error::TriggerError(__FILE__, __LINE__, "%s", report);
    }
    return static_cast<Graphics::PixelSpace>(size);
}

void DrawGlyphs(const std::vector<int>& glyphs, const FontRecord& font, TextImage& image)
{
    float pen = 0.0f;
    for (size_t index = 0; index < glyphs.size(); ++index) {
        const int glyph = glyphs[index];
        // The pen is split into a whole pixel and a fraction that shifts the glyph. A pen of 10.6
        // draws at column 10 plus x0, shifted by 0.6.
        const float whole = std::floor(pen);
        const float fraction = pen - whole;
        int x0 = 0;
        int y0 = 0;
        int x1 = 0;
        int y1 = 0;
        stbtt_GetGlyphBitmapBoxSubpixel(&font.info, glyph, font.scale, font.scale, fraction, 0.0f, &x0, &y0, &x1, &y1);
        // Clamping the origin to 0 and clipping the size to the text area keeps every write inside
        // the image. Rows step by textureWidth, not textWidth.
        const int column = std::max(0, static_cast<int>(whole) + x0);
        const int row = std::max(0, font.ascent + y0);
        const int width = std::min(x1 - x0, image.textWidth - column);
        const int height = std::min(y1 - y0, image.textHeight - row);
        if (width > 0 && height > 0) {
            uint8* target = image.pixels.get() + static_cast<size_t>(row) * image.textureWidth + column;
            stbtt_MakeGlyphBitmapSubpixel(&font.info, target, width, height, image.textureWidth, font.scale, font.scale,
                                          fraction, 0.0f, glyph);
        }
        // This is the same kerned sum RasterizeText measures with, so the drawn line ends at the
        // measured width.
        pen += Advance(font, glyph, index > 0 ? &glyphs[index - 1] : nullptr);
    }
}

} // namespace

FontPointer LoadFontFromFile(const std::string& path)
{
    // Opening at the end lets tellg give the file size without reading it.
    std::ifstream file(path, std::ios::binary | std::ios::ate);
    if (!file) {
        return nullptr;
    }
    const std::streamoff size = file.tellg();
    // The size is checked before the buffer is allocated, so an empty or oversized file is refused
    // without reading.
    if (size <= 0 || static_cast<uint64>(size) > kMaximumFontFileSize) {
        return nullptr;
    }
    std::vector<unsigned char> data(static_cast<size_t>(size));
    file.seekg(0);
    if (!file.read(reinterpret_cast<char*>(data.data()), size)) {
        return nullptr;
    }
    return MakeFont(std::move(data));
}

FontPointer LoadFontFromMemory(const void* data, size_t size)
{
    if (data == nullptr || size == 0 || size > kMaximumFontFileSize) {
        return nullptr;
    }
    const auto* bytes = static_cast<const unsigned char*>(data);
    return MakeFont(std::vector<unsigned char>(bytes, bytes + size));
}

FontRecord* FindOrLoadFont(const std::string& name)
{
    auto& cache = FontCache();
    // The built-in font is loaded on the first lookup of any name. If its data fails to load, the
    // entry holds null and that name then yields null.
    if (cache.count(kBuiltInFontName) == 0) {
        cache.emplace(kBuiltInFontName, LoadFontFromMemory(BuiltInFontData(), BuiltInFontSize()));
    }
    const auto found = cache.find(name);
    if (found != cache.end()) {
        return found->second.get();
    }
    // A failed load is not cached, so each later call for the name reads the file again.
    FontPointer font = LoadFontFromFile(name);
    if (!font) {
        return nullptr;
    }
    return cache.emplace(name, std::move(font)).first->second.get();
}

void SetFontPixelHeight(FontRecord& font, float pixelHeight)
{
    font.pixelHeight = pixelHeight;
    font.scale = pixelHeight / static_cast<float>(UnitsPerEm(font));
    int ascender = 0;
    int descender = 0;
    int lineGap = 0;
    stbtt_GetFontVMetrics(&font.info, &ascender, &descender, &lineGap);
    // Example: with 2048 units per em and 25 pixels the scale is about 0.0122. An ascender of 1900
    // gives 23.19, plus 1 is 24.19, and truncation makes the ascent 24.
    font.ascent = static_cast<int>(static_cast<float>(ascender) * font.scale + 1.0f);
}

TextImage RasterizeText(const std::string& text, const FontRecord& font, int maximumSide)
{
    const std::vector<int> glyphs = GlyphsOf(font, text);
    double measuredWidth = 0.0;
    for (size_t index = 0; index < glyphs.size(); ++index) {
        measuredWidth += Advance(font, glyphs[index], index > 0 ? &glyphs[index - 1] : nullptr);
    }
    int ascender = 0;
    int descender = 0;
    int lineGap = 0;
    stbtt_GetFontVMetrics(&font.info, &ascender, &descender, &lineGap);
    // The descender is negative, so this is the full line height. Example: 1900, -500 and a gap of
    // 0 at scale 0.0122 give ceil(29.3) + 1 = 31.
    const double measuredHeight = std::ceil(static_cast<double>(ascender - descender + lineGap) * font.scale) + 1.0;
    // Both stay far inside 64 bits: the width is at most a string's length
    // times a 16-bit advance.
    const int64 width = std::max<int64>(0, static_cast<int64>(std::ceil(measuredWidth)));
    const int64 height = std::max<int64>(0, static_cast<int64>(measuredHeight));

    TextImage image;
    image.textWidth = ToImageSize(width, "gwInternalError: Text width is out of range of PixelSpace value, cast below.");
    image.textHeight = ToImageSize(height, "gwInternalError: Text height is out of range of PixelSpace value, cast below.");
    const int textureWidth = PowerOfTwoAtLeast(width);
    const int textureHeight = PowerOfTwoAtLeast(height);
    // A zero side means the size passed 32768 in PowerOfTwoAtLeast.
    if (textureWidth == 0 || textureHeight == 0 || textureWidth > maximumSide || textureHeight > maximumSide) {
        Core::Error::TriggerError(__FILE__, __LINE__,
                                  "gwError: Text image of %lldx%lld pixels is larger than the largest texture side of %d pixels.",
                                  static_cast<long long>(width), static_cast<long long>(height), std::min(maximumSide, kLargestImageSide));
        return TextImage{};
    }
    image.textureWidth = static_cast<Graphics::PixelSpace>(textureWidth);
    image.textureHeight = static_cast<Graphics::PixelSpace>(textureHeight);
    const size_t byteCount = static_cast<size_t>(textureWidth) * static_cast<size_t>(textureHeight);
    // The trailing () zero-fills the buffer, so pixels that no glyph covers stay 0.
    image.pixels.reset(new (std::nothrow) uint8[byteCount]());
    if (!image.pixels) {
        Core::LogInternal(1, "Failed to allocation memory for Text object. %dx%d pixels requested.", textureWidth, textureHeight);
        return TextImage{};
    }
    DrawGlyphs(glyphs, font, image);
    return image;
}

std::vector<int32> DecodeUtf8(const std::string& text)
{
    std::vector<int32> codePoints;
    size_t index = 0;
    // A zero byte ends the text even when the string continues past it.
    while (index < text.size() && text[index] != 0) {
        const auto lead = static_cast<uint8>(text[index]);
        int32 codePoint = 0;
        int following = 0;
        // The high nibble of the lead byte picks how many bytes follow. Continuation bytes give
        // their low 6 bits without their marker being checked. Example: C3 A9 gives 3, then (3 <<
        // 6) | 0x29 = 0xE9. A stray lead such as 0x80 falls to the default case and becomes -128,
        // which GlyphOf draws as glyph 0.
        switch (lead >> 4) {
        case 0xC:
        case 0xD: codePoint = lead & 0x1F; following = 1; break;
        case 0xE: codePoint = lead & 0x0F; following = 2; break;
        case 0xF: codePoint = lead & 0x07; following = 3; break;
        default: codePoint = static_cast<int8>(lead); break;
        }
        for (int count = 0; count < following; ++count) {
            ++index;
            if (index >= text.size() || text[index] == 0) {
                codePoints.push_back(codePoint);
                return codePoints;
            }
            codePoint = (codePoint << 6) | (static_cast<uint8>(text[index]) & 0x3F);
        }
        codePoints.push_back(codePoint);
        ++index;
    }
    return codePoints;
}

} // namespace Grellwick::gwImplementation
