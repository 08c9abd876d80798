#pragma once
// A text with a shadow: the text drawn four times in the shadow colour at
// diagonal offsets, then once on top in its own colours. Its size is the
// text's, without the shadow.

#include "grellwick/graphics/gw_text.h"

namespace GrellwickExpress::Graphics {

class ShadowedText : public Grellwick::Graphics::Graphic, public Grellwick::Core::Noncopyable {
public:
    ShadowedText(const std::string& text, float characterSize, const std::string& fontName,
                 const Grellwick::Graphics::Color& shadowColor);

    // The text's top and bottom colour; the shadow keeps its own.
    void SetColor(const Grellwick::Graphics::Color& color) override;
    Grellwick::Graphics::PixelSpace GetPixelWidth() const override { return mText.GetPixelWidth(); }
    Grellwick::Graphics::PixelSpace GetPixelHeight() const override { return mText.GetPixelHeight(); }
    void OnRender() override;

    void SetText(const std::string& text) { mText.SetText(text); }
    void SetText(const std::string& text, float characterSize, const std::string& fontName)
    {
        mText.SetText(text, characterSize, fontName);
    }

    const Grellwick::Graphics::Text& GetText() const { return mText; }

private:
    Grellwick::Graphics::Text mText;
    // Pixels the shadow copies are moved diagonally.
    uint16 mShadowOffset = 1;
    Grellwick::Graphics::Color mShadowColor;
    Grellwick::Graphics::Color mBottomTextColor;
};

} // namespace GrellwickExpress::Graphics
