#pragma once
// A texture cut into a grid of equal frames, addressed by index (row by row
// from the top-left cell) or by column and row. Spacing between frames is
// not supported and must be 0.

#include "grellwick/graphics/gw_sprite.h"

namespace Grellwick::Graphics {

class SpriteMap {
public:
    // Checks the grid against the texture; every problem is reported and the
    // map is made all the same.
    SpriteMap(TextureHandle texture, PixelSpace frameWidth, PixelSpace frameHeight, PixelSpace spacingX, PixelSpace spacingY,
              PixelSpace offsetX, PixelSpace offsetY);
    virtual ~SpriteMap() = default;

    // Whole frames that fit right of and below the offset; 0 for an empty grid.
    uint64 GetColumnCount() const;
    uint64 GetRowCount() const;
    uint64 GetIndexCount() const;

    // The index is not checked against the index count: a cell past the last
    // row is reported by the frame's own checks.
    SpriteFrame GetSpriteFrame(uint64 index) const;
    SpriteFrame GetSpriteFrame(uint64 column, uint64 row) const;

    TextureHandle GetTexture() const { return mTexture; }

private:
    uint64 CountFrames(PixelSpace textureSide, PixelSpace offset, PixelSpace frameSide) const;

    TextureHandle mTexture;
    PixelSpace mTextureWidth;
    PixelSpace mTextureHeight;
    PixelSpace mFrameWidth;
    PixelSpace mFrameHeight;
    PixelSpace mSpacingX;
    PixelSpace mSpacingY;
    PixelSpace mOffsetX;
    PixelSpace mOffsetY;
};

} // namespace Grellwick::Graphics
