#pragma once
// One texture with named frames, the sheet's own named animations, and
// animations attached to single sprites by name. The sprite manager fills
// sheets from sprite-sheet files.

#include "grellwick/graphics/gw_animation_sequence.h"
#include "grellwick/graphics/gw_sprite.h"

#include <map>
#include <string>
#include <vector>

namespace Grellwick::Graphics {

class SpriteSheet {
public:
    using AnimationMap = std::map<std::string, AnimationSequence>;

    explicit SpriteSheet(TextureHandle texture) : mTexture(texture) {}

    // Problems (a name already present, no texture, another texture) are
    // reported; the frame is stored under the name in every case.
    void AddSpriteFrame(const std::string& name, const SpriteFrame& frame);
    // An unknown name is reported and answers an empty frame without texture.
    SpriteFrame GetSpriteFrame(const std::string& name) const;
    bool HasSpriteFrame(const std::string& name) const { return mSprites.count(name) != 0; }

    // With an empty sprite name the animation is the sheet's own, otherwise
    // the sprite's. A name already present is reported and keeps its first
    // sequence.
    void AddAnimation(const std::string& spriteName, const std::string& animationName, const AnimationSequence& sequence);
    // Attaches the sheet's own animations of those names to the sprite. True
    // when every name was found; the missing ones are reported together.
    bool AddSpriteAnimations(const std::string& spriteName, const std::vector<std::string>& animationNames);

    const std::map<std::string, SpriteFrame>& GetSpriteFrames() const { return mSprites; }
    const AnimationMap& GetAnimations() const { return mAnimations; }
    // The animations attached to the sprite; empty when it has none.
    const AnimationMap& GetSpriteAnimations(const std::string& spriteName) const;

    // Used in messages only.
    void SetName(const std::string& name) { mName = name; }
    const std::string& GetName() const { return mName; }
    TextureHandle GetTexture() const { return mTexture; }

private:
    std::map<std::string, SpriteFrame> mSprites;
    AnimationMap mAnimations;
    std::map<std::string, AnimationMap> mSpriteAnimations;
    std::string mName;
    TextureHandle mTexture;
};

} // namespace Grellwick::Graphics
