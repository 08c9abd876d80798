#pragma once
// One line of text in one TrueType font at one character size, drawn as a
// single textured rectangle with a vertical two-colour gradient (the graphic's
// colour at the top, the bottom colour below). The string is rasterised on
// the CPU into a single-channel image whose sides are powers of two, only
// when the string, size or font changes. Every live text is listed so that
// its image can be released before the graphics context goes and rebuilt
// after it returns. Main thread only.

#include "grellwick/graphics/gw_graphic.h"
#include "grellwick/graphics/implementation/gwi_font.h"

#include <memory>
#include <string>

namespace Grellwick::gwImplementation {

// The uploaded image of a text: its OpenGL texture and the sizes.
struct TextImageRecord {
    uint32 texture = 0;
    Graphics::PixelSpace textureWidth = 0;
    Graphics::PixelSpace textureHeight = 0;
    Graphics::PixelSpace textWidth = 0;
    Graphics::PixelSpace textHeight = 0;
};

} // namespace Grellwick::gwImplementation

namespace Grellwick::Graphics {

class Text : public Graphic, public Core::Noncopyable {
public:
    // The font every text of the game uses, built into the program.
    static constexpr const char* BuiltInFontName = gwImplementation::kBuiltInFontName;

    // The size is the character size in pixels; the font name is
    // BuiltInFontName (or empty) or the path of a TrueType file.
    Text(const std::string& text, float characterSize, const std::string& fontName);
    ~Text() override;

    // One colour for the top and the bottom.
    void SetColor(const Color& color) override;
    void SetColor(const Color& top, const Color& bottom);
    // The size of the rasterised text (not of its texture); 0 without image.
    PixelSpace GetPixelWidth() const override;
    PixelSpace GetPixelHeight() const override;
    void OnRender() override;

    void SetText(const std::string& text);
    // A size of 0 or less keeps the current size, an empty font name the
    // current font. An empty string leaves the text without image.
    void SetText(const std::string& text, float characterSize, const std::string& fontName);

    const std::string& GetText() const { return mText; }
    const std::string& GetFontName() const { return mFontName; }
    float GetCharacterSize() const { return mCharacterSize; }
    const Color& GetBottomColor() const { return mBottomColor; }
    // The image's texture and sizes; null without image.
    const gwImplementation::TextImageRecord* GetImage() const { return mImage.get(); }

    // The graphics-context hooks: release every text's image before the
    // context goes (the textures go with it), rebuild them after it returns.
    static void ReleaseAllTexts();
    static void RecreateAllTexts();

    static gwImplementation::FontPointer LoadFontFromFile(const std::string& path);
    static gwImplementation::FontPointer LoadFontFromMemory(const void* data, size_t size);

private:
    bool IsUnchanged(const std::string& text, float characterSize, const std::string& fontName) const;
    void DestroyImage();
    void CreateImage();

    std::unique_ptr<gwImplementation::TextImageRecord> mImage;
    // A text made with an empty font name draws in the built-in font.
    std::string mFontName = BuiltInFontName;
    std::string mText;
    Color mBottomColor;
    float mCharacterSize = 0.0f;
};

} // namespace Grellwick::Graphics
