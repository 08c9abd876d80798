/*
 * Keeps a sheet's named frames and two tiers of animations: sheet-wide ones, and per-sprite copies
 * taken from them. Adding a frame checks for a duplicate name and for a texture matching the
 * sheet's, then stores the frame after the checks either way. Sprite animations are attached by
 * name from the sheet-wide set, so those must be added first with an empty sprite name.
 */
#include "grellwick/graphics/gw_sprite_sheet.h"

#include "grellwick/core/gw_error.h"

namespace Grellwick::Graphics {

void SpriteSheet::AddSpriteFrame(const std::string& name, const SpriteFrame& frame)
{
    if (HasSpriteFrame(name)) {
        Core::Error::TriggerError(__FILE__, __LINE__,
                                  "gwExternalError: Attempting to add sprite frame %s which already exists on sprite sheet.",
                                  name.c_str());
    }
    if (!mTexture.IsValid()) {
        Core::Error::TriggerError(__FILE__, __LINE__, "gwExternalError: Cannot add sprite %s without setting a texture first.",
                                  name.c_str());
    }
    if (frame.texture != mTexture) {
        Core::Error::TriggerError(__FILE__, __LINE__, "gwExternalError: Cannot add sprite %s with different texture than sheet.",
                                  name.c_str());
    }
    // operator[] overwrites, so a duplicate reported above still replaces the earlier frame.
    mSprites[name] = frame;
}

SpriteFrame SpriteSheet::GetSpriteFrame(const std::string& name) const
{
    const auto found = mSprites.find(name);
    if (found == mSprites.end()) {
        Core::Error::TriggerError(__FILE__, __LINE__, "gwExternalError: Sprite with name %s does not exist on sprite sheet.",
                                  name.c_str());
        // The empty frame has a default handle: the caller gets width 0 and no valid texture.
        return SpriteFrame{};
    }
    return found->second;
}

void SpriteSheet::AddAnimation(const std::string& spriteName, const std::string& animationName,
                               const AnimationSequence& sequence)
{
    // An empty sprite name files the animation sheet-wide; any other name files it under that
    // sprite.
    if (spriteName.empty()) {
        if (mAnimations.count(animationName) != 0) {
            Core::Error::TriggerError(__FILE__, __LINE__,
                                      "gwExternalError: Attempting to add animation \"%s\" which already exists on SpriteSheet: \"%s\".",
                                      animationName.c_str(), mName.c_str());
        }
        // emplace keeps the first sequence, so a duplicate reported above is dropped, unlike a
        // duplicate frame.
        mAnimations.emplace(animationName, sequence);
        return;
    }
    // operator[] creates an empty map for a new sprite name, so no existence check is needed.
    AnimationMap& animations = mSpriteAnimations[spriteName];
    if (animations.count(animationName) != 0) {
        Core::Error::TriggerError(
            __FILE__, __LINE__,
            "gwExternalError: Attempting to add animation \"%s\" which already exists in sprite \"%s\" on SpriteSheet: \"%s\".",
            animationName.c_str(), spriteName.c_str(), mName.c_str());
    }
    animations.emplace(animationName, sequence);
}

bool SpriteSheet::AddSpriteAnimations(const std::string& spriteName, const std::vector<std::string>& animationNames)
{
    size_t found = 0;
    std::string missing;
    // Each name found sheet-wide is copied into the sprite's map at once, and missing names are
    // gathered for a single report. So [walk, jump, run] with jump absent still adds walk and run,
    // then answers false.
    for (const std::string& name : animationNames) {
        const auto animation = mAnimations.find(name);
        if (animation == mAnimations.end()) {
            // Quotes each name, with a space before every name but the first.
            missing += (missing.empty() ? "\"" : " \"") + name + "\"";
            continue;
        }
        AddAnimation(spriteName, name, animation->second);
        ++found;
    }
    if (found != animationNames.size()) {
        Core::Error::TriggerError(__FILE__, __LINE__,
                                  "gwExternalError: Could not add animations to sprite with name \"%s\" because the animation(s) "
                                  "with name(s): %s do not exist on SpriteSheet: \"%s\"",
                                  spriteName.c_str(), missing.c_str(), mName.c_str());
        return false;
    }
    return true;
}

const SpriteSheet::AnimationMap& SpriteSheet::GetSpriteAnimations(const std::string& spriteName) const
{
    // A shared empty map lets an unknown sprite get a reference without inserting into this const
    // object's map. It lives for the whole program.
    static const AnimationMap kNone;
    const auto found = mSpriteAnimations.find(spriteName);
    return found == mSpriteAnimations.end() ? kNone : found->second;
}

} // namespace Grellwick::Graphics
