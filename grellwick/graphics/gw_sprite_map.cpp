/*
 * Cuts a texture into a grid from the texture's size, the frame size and the offset. The texture's
 * size is read once at construction and kept. The constructor reports every inconsistent parameter
 * but still builds the map, so counting and frame lookup must cope with zero or oversized values.
 * Counting divides the room right of or below the offset by the frame side. A frame is made by
 * computing a cell's pixel corner and passing it to CreateSpriteFrame, which repeats its own fit
 * checks.
 */
#include "grellwick/graphics/gw_sprite_map.h"

#include "grellwick/core/gw_error.h"

namespace Grellwick::Graphics {

namespace {

// The largest frame coordinate a PixelSpace can hold with room for a frame.
constexpr uint64 kLargestFrameCoordinate = 65534;

// The message is passed as a %s argument, so a percent sign in it is printed rather than read as a
// format directive.
void Report(const char* message) { Core::Error::TriggerError(__FILE__, __LINE__, "%s", message); }

} // namespace

// The texture sizes are read in the initializer list, before the validity check below, so the
// checks see whatever sizes the manager answers for the handle.
SpriteMap::SpriteMap(TextureHandle texture, PixelSpace frameWidth, PixelSpace frameHeight, PixelSpace spacingX,
                     PixelSpace spacingY, PixelSpace offsetX, PixelSpace offsetY)
    : mTexture(texture),
      mTextureWidth(theTextureManager.GetTextureWidth(texture)),
      mTextureHeight(theTextureManager.GetTextureHeight(texture)),
      mFrameWidth(frameWidth),
      mFrameHeight(frameHeight),
      mSpacingX(spacingX),
      mSpacingY(spacingY),
      mOffsetX(offsetX),
      mOffsetY(offsetY)
{
    if (!texture.IsValid()) {
        Report("gwExternalError: Expected parameter texture to be a valid texture.");
    }
    if (mTextureWidth < frameWidth) {
        Report("gwExternalError: Expected texture width to be greater than frameWidth");
    }
    if (mTextureHeight < frameHeight) {
        Report("gwExternalError: Expected texture height to be greater than frameHeight");
    }
    // Also catches a zero frame width, which would leave the grid without columns.
    if (frameWidth == 0 || frameWidth > mTextureWidth) {
        Report("gwExternalError: Expected parameter frameWidth to be within range: (1 <= frameWidth <= textureWidth).");
    }
    if (frameHeight == 0 || frameHeight > mTextureHeight) {
        Report("gwExternalError: Expected parameter frameHeight to be within range: (1 <= frameHeight <= textureHeight).");
    }
    // This is the room left after one frame: texture 256 and frame 64 leave 192, so offsetX may be
    // at most 192.
    if (mTextureWidth - frameWidth < offsetX) {
        Report("gwExternalError: Expected parameter offsetX to allow enough room for at least one column of frames.");
    }
    if (mTextureHeight - frameHeight < offsetY) {
        Report("gwExternalError: Expected parameter offsetY to allow enough room for at least one row of frames.");
    }
    if (spacingX != 0) {
        Report("gwInternalError: Currently SpriteMap does not support spacing between the SpriteFrames.");
    }
    if (spacingY != 0) {
        Report("gwInternalError: Currently SpriteMap does not support spacing between the SpriteFrames.");
    }
    // The counts are taken only after every member is set, because they read the members.
    if (GetColumnCount() == 0) {
        Report("gwInternalError: Expected GetColumnCount() to return at least 1.");
    }
    if (GetRowCount() == 0) {
        Report("gwInternalError: Expected GetRowCount() to return at least 1.");
    }
    if (GetIndexCount() == 0) {
        Report("gwInternalError: Expected GetIndexCount() to return at least 1.");
    }
}

uint64 SpriteMap::CountFrames(PixelSpace textureSide, PixelSpace offset, PixelSpace frameSide) const
{
    if (!mTexture.IsValid()) {
        Report("gwInternalError: Expected parameter texture to be a valid texture at this point.");
    }
    // A zero frame side or an offset beyond the texture leaves no whole frame
    // (and no division by zero).
    if (frameSide == 0 || offset > textureSide) {
        return 0;
    }
    // For example, texture 256, offset 16 and frame 64 give 240 / 64 = 3 whole columns. The
    // remaining 48 pixels are unused.
    return static_cast<uint64>((textureSide - offset) / frameSide);
}

uint64 SpriteMap::GetColumnCount() const { return CountFrames(mTextureWidth, mOffsetX, mFrameWidth); }

uint64 SpriteMap::GetRowCount() const { return CountFrames(mTextureHeight, mOffsetY, mFrameHeight); }

// Either count being 0 makes the grid empty.
uint64 SpriteMap::GetIndexCount() const { return GetColumnCount() * GetRowCount(); }

SpriteFrame SpriteMap::GetSpriteFrame(uint64 index) const
{
    // A grid without columns was reported when the map was made; its cells
    // are then counted down a single column.
    uint64 columns = GetColumnCount();
    if (columns == 0) {
        columns = 1;
    }
    // With 3 columns, index 7 is column 1, row 2.
    return GetSpriteFrame(index % columns, index / columns);
}

SpriteFrame SpriteMap::GetSpriteFrame(uint64 column, uint64 row) const
{
    // Column and row come from data files; a product beyond 64 bits is out of
    // range all the same.
    const uint64 stepX = static_cast<uint64>(mFrameWidth) + mSpacingX;
    const uint64 stepY = static_cast<uint64>(mFrameHeight) + mSpacingY;
    // Checks column * stepX + offset against UINT64_MAX by division before multiplying. A side
    // that would overflow saturates to UINT64_MAX, which the range check below reports. A zero
    // step never overflows.
    const bool xOverflows = stepX != 0 && column > (UINT64_MAX - mOffsetX) / stepX;
    const bool yOverflows = stepY != 0 && row > (UINT64_MAX - mOffsetY) / stepY;
    const uint64 x = xOverflows ? UINT64_MAX : column * stepX + mOffsetX;
    const uint64 y = yOverflows ? UINT64_MAX : row * stepY + mOffsetY;
    // A value past this limit is reported, and the 16-bit cast below then keeps only its low bits.
    if (x > kLargestFrameCoordinate) {
        Report("gwInternalError: Expected frameX value to fall within PixelSpace range.");
    }
    if (y > kLargestFrameCoordinate) {
        Report("gwInternalError: Expected frameY value to fall within PixelSpace range.");
    }
    // For example, column 2, row 1 with 64 by 32 frames and offset (16, 8) gives x 144 and y 40.
    return CreateSpriteFrame(mTexture, static_cast<PixelSpace>(x), static_cast<PixelSpace>(y), mFrameWidth, mFrameHeight);
}

} // namespace Grellwick::Graphics
