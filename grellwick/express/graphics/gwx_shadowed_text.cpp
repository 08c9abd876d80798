/*
 * Draws its text with a four-way shadow by reusing one Text object, changing its colour and
 * position before each of the five renders.
 */
#include "grellwick/express/graphics/gwx_shadowed_text.h"

namespace GrellwickExpress::Graphics {

using Grellwick::Graphics::Color;

ShadowedText::ShadowedText(const std::string& text, float characterSize, const std::string& fontName, const Color& shadowColor)
    : mText(text, characterSize, fontName), mShadowColor(shadowColor)
{
}

void ShadowedText::SetColor(const Color& color)
{
    Graphic::SetColor(color);
    // The same colour goes to both top and bottom, so SetColor gives the text a single plain
    // colour.
    mBottomTextColor = color;
}

void ShadowedText::OnRender()
{
    mText.SetColor(mShadowColor);
    const float offset = mShadowOffset;
    // With mShadowOffset 1 the copies sit at (1,1), (-1,1), (1,-1) and (-1,-1).
    const float shadowPlaces[4][2] = {{offset, offset}, {-offset, offset}, {offset, -offset}, {-offset, -offset}};
    for (const auto& place : shadowPlaces) {
        mText.SetPosition(place[0], place[1]);
        mText.Render();
    }
    mText.SetColor(mColor, mBottomTextColor);
    // The main copy goes back to the origin and is drawn last, so it covers the shadows.
    mText.SetPosition(0.0f, 0.0f);
    mText.Render();
}

} // namespace GrellwickExpress::Graphics
