#pragma once
// An ordered list of frames of one texture, played by whoever holds it.

#include "grellwick/graphics/gw_sprite.h"
#include "grellwick/graphics/gw_sprite_map.h"

#include <vector>

namespace Grellwick::Graphics {

class AnimationSequence {
public:
    explicit AnimationSequence(TextureHandle texture);
    // The map's cells at the indices, in the order given.
    AnimationSequence(const SpriteMap& map, const std::vector<uint64>& frameIndices);
    // The map's cells start, start + 1, ..., start + count - 1.
    AnimationSequence(const SpriteMap& map, uint64 startIndex, uint64 count);

    // A frame of another texture is reported and appended all the same.
    void AddFrame(const SpriteFrame& frame);

    TextureHandle GetTexture() const { return mTexture; }
    const std::vector<SpriteFrame>& GetFrames() const { return mFrames; }

private:
    TextureHandle mTexture;
    std::vector<SpriteFrame> mFrames;
};

} // namespace Grellwick::Graphics
