#pragma once
// TrueType fonts and the rasterising of one line of text into a
// single-channel image, through stb_truetype. Fonts are loaded once per name
// into a process-wide cache and stay for the life of the program. Main
// thread only.

#include "grellwick/core/gw_defines.h"
#include "grellwick/graphics/gw_screen.h"

#include <memory>
#include <string>
#include <vector>

namespace Grellwick::gwImplementation {

// The name under which texts find the font built into the program.
inline constexpr const char* kBuiltInFontName = "Candal (Built In)";

// Font files are read whole; a larger file is refused.
constexpr size_t kMaximumFontFileSize = 32u * 1024u * 1024u;

struct FontRecord;
struct FontRecordDeleter {
    void operator()(FontRecord* font) const;
};
using FontPointer = std::unique_ptr<FontRecord, FontRecordDeleter>;

// Null when the file cannot be read or is not a usable TrueType font.
FontPointer LoadFontFromFile(const std::string& path);
FontPointer LoadFontFromMemory(const void* data, size_t size);

// The cached font of the name, loading the built-in font or the named file
// on first use; null (unreported) when the file cannot be loaded.
FontRecord* FindOrLoadFont(const std::string& name);

// The character size the font rasterises at until the next call.
void SetFontPixelHeight(FontRecord& font, float pixelHeight);

// One byte per pixel; the text occupies the top-left textWidth x textHeight
// of the textureWidth x textureHeight image, both sides powers of two.
struct TextImage {
    std::unique_ptr<uint8[]> pixels;
    Graphics::PixelSpace textureWidth = 0;
    Graphics::PixelSpace textureHeight = 0;
    Graphics::PixelSpace textWidth = 0;
    Graphics::PixelSpace textHeight = 0;
};

// Measures and draws the text at the font's current size. An image whose
// side would exceed maximumSide (the driver's largest texture) is reported
// and nothing is allocated; the result then has no pixels.
TextImage RasterizeText(const std::string& text, const FontRecord& font, int maximumSide);

// The code points of a UTF-8 string as the text rasteriser reads them: a
// zero byte or the end of the string inside a sequence ends the text with
// the code point built so far; a byte that leads no sequence is one code
// point by itself, read as a signed byte.
std::vector<int32> DecodeUtf8(const std::string& text);

} // namespace Grellwick::gwImplementation
