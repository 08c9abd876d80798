#pragma once
// The colour of every drawable, text, material and particle. The four channels
// are kept as floats for blending and interpolation and, beside them, packed
// as 0xAARRGGBB for storage and comparison; renderers ask for the 0xAABBGGRR
// form their vertex layout expects (red in the lowest byte).

#include "grellwick/core/gw_defines.h"

namespace Grellwick::Core {
class DynamicStructure;
}

namespace Grellwick::Graphics {

// The named colours. Data files name them as "White", "LightGray" or
// "LightGrey" and so on; Transparent has no name there. Any other value gives
// opaque white.
enum class ColorPalette : int {
    Transparent = 1,
    White = 2,
    Black = 3,
    Red = 4,
    Yellow = 5,
    Green = 6,
    Cyan = 7,
    Blue = 8,
    Magenta = 9,
    LightGray = 10,
    Gray = 11,
    DarkGray = 12,
    Brown = 13,
    Purple = 14,
    PellowBlue = 15,
    PellowOrange = 16,
};

class Color {
public:
    // Opaque white.
    Color();
    explicit Color(uint32 packedARGB);
    Color(ColorPalette value);
    // Each channel is clamped to 0..1.
    Color(float alpha, float red, float green, float blue);

    void SetColor(uint32 packedARGB);

    float GetAlpha() const { return mAlpha; }
    float GetRed() const { return mRed; }
    float GetGreen() const { return mGreen; }
    float GetBlue() const { return mBlue; }
    uint32 GetColorARGB() const { return mPacked; }
    // Packed from the floats with red in the lowest byte.
    uint32 GetColorABGR() const;

    // This colour becomes start for t < 0, end for t > 1 and otherwise the
    // per-channel blend start + (end - start) * t.
    void Lerp(float t, const Color& start, const Color& end);

    // From a data string: "0x" and hexadecimal digits (0xAARRGGBB, so six
    // digits give a transparent colour), or a palette name (case-sensitive).
    // Any other kind of value answers false silently; an unknown name answers
    // false, reported when reportErrors is set. The colour is unchanged on false.
    bool SetFromDynamicStructure(const Core::DynamicStructure& value, bool reportErrors);

private:
    void SetChannels(float alpha, float red, float green, float blue);

    float mAlpha = 1.0f;
    float mRed = 1.0f;
    float mGreen = 1.0f;
    float mBlue = 1.0f;
    uint32 mPacked = 0xFFFFFFFF;
};

} // namespace Grellwick::Graphics
