/*
 * Keeps a colour in two synchronised forms, four 0..1 floats and a packed 0xAARRGGBB word, and
 * converts between them. SetColor derives the floats from a packed word, and SetChannels clamps
 * floats and packs them, so every constructor and Lerp goes through one of the two. Palette values
 * map to fixed packed words, and data strings reach a colour either as hexadecimal or through the
 * name table.
 */
#include "grellwick/graphics/gw_color.h"

#include "grellwick/core/gw_dynamic_structure.h"
#include "grellwick/core/gw_error.h"

#include <sstream>
#include <string>
#include <unordered_map>

namespace Grellwick::Graphics {

namespace {

// Bytes become floats by dividing by this, and floats become bytes by multiplying by it and
// truncating.
constexpr float kByteScale = 255.0f;

// Also turns NaN into 0, so packing never converts an out-of-range float.
float ClampUnit(float value) { return value > 0.0f ? (value < 1.0f ? value : 1.0f) : 0.0f; }

// Truncated toward zero: 0.999 gives 254, 1.0 gives 255, 0.5 gives 127.
uint32 ToByte(float unit) { return static_cast<uint32>(ClampUnit(unit) * kByteScale); }

// Takes the byte at the shift as a fraction; 0x80 at shift 16 gives 128/255, about 0.502.
float FromByte(uint32 packed, int shift) { return static_cast<float>((packed >> shift) & 0xFF) / kByteScale; }

// Transparent keeps white's colour bytes with alpha 0.
uint32 PaletteARGB(ColorPalette value)
{
    switch (value) {
    case ColorPalette::Transparent: return 0x00FFFFFF;
    case ColorPalette::White: return 0xFFFFFFFF;
    case ColorPalette::Black: return 0xFF000000;
    case ColorPalette::Red: return 0xFFFF0000;
    case ColorPalette::Yellow: return 0xFFFFFF00;
    case ColorPalette::Green: return 0xFF00FF00;
    case ColorPalette::Cyan: return 0xFF00FFFF;
    case ColorPalette::Blue: return 0xFF0000FF;
    case ColorPalette::Magenta: return 0xFFFF00FF;
    case ColorPalette::LightGray: return 0xFFC0C0C0;
    case ColorPalette::Gray: return 0xFF808080;
    case ColorPalette::DarkGray: return 0xFF404040;
    case ColorPalette::Brown: return 0xFF996633;
    case ColorPalette::Purple: return 0xFFBB00FF;
    case ColorPalette::PellowBlue: return 0xFF2E9FFF;
    case ColorPalette::PellowOrange: return 0xFFFF9F2E;
    }
    // A value matching no case, such as a cast integer, ends here as opaque white.
    return 0xFFFFFFFF;
}

// Built at start and only read afterwards.
const std::unordered_map<std::string, ColorPalette>& ColorNames()
{
    // Both the Gray and Grey spellings map to the same palette value.
    static const std::unordered_map<std::string, ColorPalette> names = {
        {"White", ColorPalette::White},
        {"Black", ColorPalette::Black},
        {"Red", ColorPalette::Red},
        {"Yellow", ColorPalette::Yellow},
        {"Green", ColorPalette::Green},
        {"Cyan", ColorPalette::Cyan},
        {"Blue", ColorPalette::Blue},
        {"Magenta", ColorPalette::Magenta},
        {"Purple", ColorPalette::Purple},
        {"Brown", ColorPalette::Brown},
        {"PellowBlue", ColorPalette::PellowBlue},
        {"PellowOrange", ColorPalette::PellowOrange},
        {"LightGray", ColorPalette::LightGray},
        {"LightGrey", ColorPalette::LightGray},
        {"Gray", ColorPalette::Gray},
        {"Grey", ColorPalette::Gray},
        {"DarkGray", ColorPalette::DarkGray},
        {"DarkGrey", ColorPalette::DarkGray},
    };
    return names;
}

// Hexadecimal stream extraction: reading stops at the first non-digit, and no
// digit at all gives 0.
uint32 ParseHexadecimal(const std::string& text)
{
    std::istringstream stream(text);
    uint32 value = 0;
    // std::hex extraction also accepts the leading "0x", so the whole text can be passed in.
    stream >> std::hex >> value;
    return value;
}

} // namespace

Color::Color() = default;

// SetColor keeps the packed word exactly and derives the floats from it.
Color::Color(uint32 packedARGB) { SetColor(packedARGB); }

Color::Color(ColorPalette value) { SetColor(PaletteARGB(value)); }

// Goes through SetChannels, so out-of-range or NaN channels are clamped before packing.
Color::Color(float alpha, float red, float green, float blue) { SetChannels(alpha, red, green, blue); }

void Color::SetColor(uint32 packedARGB)
{
    mPacked = packedARGB;
    mAlpha = FromByte(packedARGB, 24);
    mRed = FromByte(packedARGB, 16);
    mGreen = FromByte(packedARGB, 8);
    mBlue = FromByte(packedARGB, 0);
}

void Color::SetChannels(float alpha, float red, float green, float blue)
{
    mAlpha = ClampUnit(alpha);
    mRed = ClampUnit(red);
    mGreen = ClampUnit(green);
    mBlue = ClampUnit(blue);
    // The word is packed from the clamped floats; an alpha of 0.5 becomes byte 127, or 0x7F.
    mPacked = ToByte(mAlpha) << 24 | ToByte(mRed) << 16 | ToByte(mGreen) << 8 | ToByte(mBlue);
}

uint32 Color::GetColorABGR() const
{
    // Recomputed from the floats on each call; for opaque red the result is 0xFF0000FF.
    return ToByte(mAlpha) << 24 | ToByte(mBlue) << 16 | ToByte(mGreen) << 8 | ToByte(mRed);
}

void Color::Lerp(float t, const Color& start, const Color& end)
{
    // Outside 0..1 the endpoint's packed word is copied exactly, with no float round trip.
    if (t < 0.0f) {
        SetColor(start.mPacked);
        return;
    }
    if (t > 1.0f) {
        SetColor(end.mPacked);
        return;
    }
    // For example, t = 0.25 from 0 to 1 gives 0.25, which SetChannels packs as byte 63.
    auto blend = [t](float from, float to) { return (to - from) * t + from; };
    SetChannels(blend(start.mAlpha, end.mAlpha), blend(start.mRed, end.mRed), blend(start.mGreen, end.mGreen),
                blend(start.mBlue, end.mBlue));
}

bool Color::SetFromDynamicStructure(const Core::DynamicStructure& value, bool reportErrors)
{
    if (!value.IsString()) {
        return false;
    }
    const std::string text = value.AsString(true);
    // The prefix check is case-sensitive, so "0X" text falls through to the name lookup. After
    // "0x", text with no hexadecimal digit parses as 0, which is transparent black, and still
    // answers true.
    if (text.starts_with("0x")) {
        SetColor(ParseHexadecimal(text));
        return true;
    }
    const auto found = ColorNames().find(text);
    if (found != ColorNames().end()) {
        *this = Color(found->second);
        return true;
    }
    if (reportErrors) {
        Core::Error::TriggerError(__FILE__, __LINE__, "gwDataError: Unable to find the color named, \"%s\".", text.c_str());
    }
    return false;
}

} // namespace Grellwick::Graphics
