#pragma once
// A sprite frame names a rectangle of a texture, in pixels and in texture
// coordinates; a sprite is a graphic that draws one frame as a textured
// rectangle, optionally mirrored. Neither holds a texture reference it could
// give back: the texture belongs to whoever made it (a sprite sheet, the
// caller).

#include "grellwick/graphics/gw_graphic.h"
#include "grellwick/graphics/gw_texture_manager.h"

#include <string>

namespace Grellwick::Graphics {

struct SpriteFrame {
    // Top-left pixel and size on the texture.
    float x = 0.0f;
    float y = 0.0f;
    float width = 0.0f;
    float height = 0.0f;
    // The same rectangle as fractions of the texture's size.
    float u = 0.0f;
    float v = 0.0f;
    float uWidth = 0.0f;
    float vHeight = 0.0f;
    TextureHandle texture;

    // Pixel values truncated to integers.
    int GetPixelLeft() const { return static_cast<int>(x); }
    int GetPixelTop() const { return static_cast<int>(y); }
    int GetPixelWidth() const { return static_cast<int>(width); }
    int GetPixelHeight() const { return static_cast<int>(height); }
    float GetTextureLeft() const { return u; }
    float GetTextureTop() const { return v; }
    float GetTextureRight() const { return u + uWidth; }
    float GetTextureBottom() const { return v + vHeight; }
};

// A width or height of 0 stands for the texture's. A frame that does not fit
// on the texture is reported and made all the same.
SpriteFrame CreateSpriteFrame(TextureHandle texture, PixelSpace x, PixelSpace y, PixelSpace width, PixelSpace height);

class Sprite : public Graphic {
public:
    // A width or height of 0 stands for the texture's.
    Sprite(TextureHandle texture, PixelSpace x, PixelSpace y, PixelSpace width, PixelSpace height);
    // The frame named on a sheet of the sprite manager.
    Sprite(const std::string& sheetName, const std::string& spriteName);
    // Loads the image (with mipmaps) and keeps that texture reference for the
    // life of the program.
    Sprite(const std::string& imageFileName, PixelSpace x, PixelSpace y, PixelSpace width, PixelSpace height);

    PixelSpace GetPixelWidth() const override;
    PixelSpace GetPixelHeight() const override;
    void OnRender() override;

    const SpriteFrame& GetSpriteFrame() const { return mFrame; }
    // Mirrors the drawing left to right.
    void SetFlippedHorizontally(bool flipped) { mFlippedHorizontally = flipped; }
    bool IsFlippedHorizontally() const { return mFlippedHorizontally; }
    // Mirrors the drawing top to bottom.
    void SetFlippedVertically(bool flipped) { mFlippedVertically = flipped; }
    bool IsFlippedVertically() const { return mFlippedVertically; }

protected:
    explicit Sprite(const SpriteFrame& frame);

    SpriteFrame mFrame;
    bool mFlippedHorizontally = false;
    bool mFlippedVertically = false;
};

} // namespace Grellwick::Graphics

// The sprite kind the nine-slice keeps its pieces as.
class AdjustableSprite : public Grellwick::Graphics::Sprite {
public:
    explicit AdjustableSprite(const Grellwick::Graphics::Sprite& sprite) : Sprite(sprite) {}
    ~AdjustableSprite() override = default;
};
