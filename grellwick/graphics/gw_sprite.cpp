/*
 * Builds sprite frames from a rectangle of a texture, checking it against the texture's current
 * size. A sprite draws by binding its frame's texture and emitting one quad at the origin of the
 * current transform. Every public constructor ends in the frame constructor: by handle and
 * rectangle, by sheet and sprite name through the sprite manager, or by loading an image file
 * first. Flipping only swaps the texture coordinates, so the quad's position and size stay the
 * same.
 */
#include "grellwick/graphics/gw_sprite.h"

#include "grellwick/core/gw_error.h"
#include "grellwick/graphics/gw_renderer.h"
#include "grellwick/graphics/gw_sprite_manager.h"

#include <utility>

namespace Grellwick::Graphics {

namespace {

// A fraction of a texture side; 0 on a texture without size (the invalid
// handle, already reported), so no coordinate becomes infinite.
float Fraction(float pixels, PixelSpace side) { return side == 0 ? 0.0f : pixels / static_cast<float>(side); }

} // namespace

SpriteFrame CreateSpriteFrame(TextureHandle texture, PixelSpace x, PixelSpace y, PixelSpace width, PixelSpace height)
{
    // Reporting does not leave the function: the checks below still run and the frame is built
    // regardless.
    if (!texture.IsValid()) {
        Core::Error::TriggerError(__FILE__, __LINE__, "gwExternalError: Expected texture handle to be valid when creating SpriteFrame.");
    }
    // Asked every time: a handle freed and reused by a texture of another
    // size must not answer the old size.
    const PixelSpace textureWidth = theTextureManager.GetTextureWidth(texture);
    const PixelSpace textureHeight = theTextureManager.GetTextureHeight(texture);
    // Zero is resolved before the checks. So a width of 0 on a 256-wide texture becomes 256, and
    // the frame must then start at x 0.
    if (width == 0) {
        width = textureWidth;
    }
    if (height == 0) {
        height = textureHeight;
    }
    if (width > textureWidth) {
        Core::Error::TriggerError(__FILE__, __LINE__, "gwExternalError: Expected frameWidth to be less than or equal to textureWidth");
    }
    if (height > textureHeight) {
        Core::Error::TriggerError(__FILE__, __LINE__, "gwExternalError: Expected frameHeight to be less than or equal to textureHeight");
    }
    // Tested as room left rather than as x + width. For example, texture 128 and frame 32 leave
    // 96, so x 100 is reported and x 96 fits exactly.
    if (textureWidth - width < x) {
        Core::Error::TriggerError(__FILE__, __LINE__, "gwExternalError: Expected frameX location to allow frame (width) to fit on texture.");
    }
    if (textureHeight - height < y) {
        Core::Error::TriggerError(__FILE__, __LINE__, "gwExternalError: Expected frameY location to allow frame (height) to fit on texture.");
    }
    SpriteFrame frame;
    frame.x = x;
    frame.y = y;
    frame.width = width;
    frame.height = height;
    // Fractions of the texture side: x 32 and width 64 on a 256-wide texture give u 0.125 and
    // uWidth 0.25, so the right edge is 0.375.
    frame.u = Fraction(x, textureWidth);
    frame.v = Fraction(y, textureHeight);
    frame.uWidth = Fraction(width, textureWidth);
    frame.vHeight = Fraction(height, textureHeight);
    frame.texture = texture;
    return frame;
}

Sprite::Sprite(const SpriteFrame& frame) : mFrame(frame) {}

Sprite::Sprite(TextureHandle texture, PixelSpace x, PixelSpace y, PixelSpace width, PixelSpace height)
    : Sprite(CreateSpriteFrame(texture, x, y, width, height))
{
}

Sprite::Sprite(const std::string& sheetName, const std::string& spriteName)
    : Sprite(SpriteManager::GetSpriteFrame(sheetName, spriteName))
{
}

Sprite::Sprite(const std::string& imageFileName, PixelSpace x, PixelSpace y, PixelSpace width, PixelSpace height)
    : Sprite(CreateSpriteFrame(theTextureManager.CreateTextureFromFile(imageFileName, true), x, y, width, height))
{
}

PixelSpace Sprite::GetPixelWidth() const { return gwImplementation::ToPixelSpace(mFrame.width); }

PixelSpace Sprite::GetPixelHeight() const { return gwImplementation::ToPixelSpace(mFrame.height); }

void Sprite::OnRender()
{
    // Binding comes first because RenderQuad draws with whatever texture is bound at the time.
    theTextureManager.BindTexture(mFrame.texture);
    float left = mFrame.GetTextureLeft();
    float right = mFrame.GetTextureRight();
    float top = mFrame.GetTextureTop();
    float bottom = mFrame.GetTextureBottom();
    // Swapping makes the quad's left edge sample the frame's right edge, which mirrors the image
    // without moving the quad.
    if (mFlippedHorizontally) {
        std::swap(left, right);
    }
    if (mFlippedVertically) {
        std::swap(top, bottom);
    }
    const Math::Vector2 size{static_cast<float>(GetPixelWidth()), static_cast<float>(GetPixelHeight())};
    // The quad runs from (0, 0) to the pixel size, so its placement comes entirely from the object
    // matrix. The texture arguments go uMin, vMin, uMax, vMax, and after a flip they hold the
    // swapped edges.
    gwImplementation::Renderer::RenderQuad({0.0f, 0.0f}, size, mColor.GetColorABGR(), left, top, right, bottom);
}

} // namespace Grellwick::Graphics
