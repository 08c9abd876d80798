// TrueType font files checked and loaded as texts load a font file, then
// used: a line holding every printable ASCII character, kerning pairs and a
// few characters beyond ASCII is measured and drawn at two sizes.
#include "fuzz_support.h"

#include "grellwick/graphics/implementation/gwi_font.h"

using namespace Grellwick::gwImplementation;

namespace {

// The largest texture of a common driver. Texts up to the largest a driver
// allows (16384 for the software one) take hostile fonts longer to draw,
// over 10 s under the sanitizers, and reach no other code.
constexpr int kMaximumTextureSide = 4096;

std::string SampleLine()
{
    std::string line;
    for (char character = ' '; character <= '~'; ++character) {
        line += character;
    }
    return line + " AVATAR To Wa \xC3\xA9\xC3\x9F \xE2\x82\xAC \xF0\x9F\x8F\x81";
}

void Draw(const FontRecord& font)
{
    static const std::string line = SampleLine();
    const TextImage image = RasterizeText(line, font, kMaximumTextureSide);
    VellmaraFuzz::Require(!image.pixels || (image.textWidth <= image.textureWidth && image.textHeight <= image.textureHeight),
        "the text lies inside its image");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FontPointer font = LoadFontFromMemory(data, size);
    if (font) {
        for (const float pixelHeight : {12.0f, 48.0f}) {
            SetFontPixelHeight(*font, pixelHeight);
            Draw(*font);
        }
    }
    return 0;
}
