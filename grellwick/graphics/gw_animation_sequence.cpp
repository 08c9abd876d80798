/*
 * Builds an animation sequence's frame list from one texture. The constructors that take a
 * SpriteMap delegate to the texture constructor, so the texture check runs first, and then copy
 * the map's cells by index. AddFrame reports an invalid sequence texture or a mismatched frame
 * texture, but appends the frame either way.
 */
#include "grellwick/graphics/gw_animation_sequence.h"

#include "grellwick/core/gw_error.h"

namespace Grellwick::Graphics {

AnimationSequence::AnimationSequence(TextureHandle texture) : mTexture(texture)
{
    // The error is reported, but the object is still built with the invalid handle.
    if (!texture.IsValid()) {
        Core::Error::TriggerError(__FILE__, __LINE__, "gwExternalError: Expected parameter texture to be a valid texture.");
    }
}

AnimationSequence::AnimationSequence(const SpriteMap& map, const std::vector<uint64>& frameIndices)
    : AnimationSequence(map.GetTexture())
{
    // The count is known in advance, so one allocation is enough.
    mFrames.reserve(frameIndices.size());
    for (const uint64 index : frameIndices) {
        mFrames.push_back(map.GetSpriteFrame(index));
    }
}

AnimationSequence::AnimationSequence(const SpriteMap& map, uint64 startIndex, uint64 count)
    : AnimationSequence(map.GetTexture())
{
    // A count of 0 leaves the sequence empty. Indices are not checked here, and each lookup goes
    // through GetSpriteFrame.
    for (uint64 offset = 0; offset < count; ++offset) {
        mFrames.push_back(map.GetSpriteFrame(startIndex + offset));
    }
}

void AnimationSequence::AddFrame(const SpriteFrame& frame)
{
    if (!mTexture.IsValid()) {
        Core::Error::TriggerError(__FILE__, __LINE__,
                                  "gwExternalError: Expected texture handle to be valid before a frame is added.");
    }
    else if (frame.texture != mTexture) {
        Core::Error::TriggerError(__FILE__, __LINE__,
                                  "gwExternalErro: Expected frame texture to be the same as the texture of sequence.");
    }
    mFrames.push_back(frame);
}

} // namespace Grellwick::Graphics
