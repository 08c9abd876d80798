#pragma once
// The two screen-space effects the 3D scene applies to its high-dynamic-range
// target before tone mapping. Ambient occlusion estimates from the depth
// buffer how open each pixel's surroundings are and adds the scene's ambient
// light (its second colour attachment), darkened by that, onto the lit colour
// (its first). Bloom adds a glow of the parts brighter than white: they are
// blurred at up to six halved mip levels of a target pair and the levels
// summed back up. Each effect owns its pair of targets, rebuilt lazily at the
// first render after the scene target's size changes. Main thread only, with
// the graphics context current.

#include "grellwick/graphics/gw_render_target.h"

#include <functional>
#include <memory>

namespace Kelvane::Graphics {

class BloomEffects : public Grellwick::Core::Noncopyable {
public:
    using RenderTarget = Grellwick::Graphics::RenderTarget;

    // Joins the list that the graphics-context hooks release; the target pair
    // is made by the first render.
    BloomEffects();
    virtual ~BloomEffects();

    // Adds the bloom of the target's colour attachment 0 into it. Afterwards
    // depth testing is on, blending off and the blend function premultiplied.
    void Render(RenderTarget& sceneTarget);
    // Makes the pair that rendering the target needs, unless it exists.
    void PrepareTargets(const RenderTarget& sceneTarget);

    // A pair at the size, replacing the old one; an empty size leaves none.
    void CreateTargets(uint16 width, uint16 height);
    void DestroyTargets();
    // Null while there is no pair.
    const RenderTarget* GetTarget() const { return mTargetA.get(); }

private:
    void BlurDown(uint32 levelCount);
    void AddUp(uint32 levelCount);

    std::unique_ptr<RenderTarget> mTargetA;
    std::unique_ptr<RenderTarget> mTargetB;
};

class AmbientOcclusionEffects : public Grellwick::Core::Noncopyable {
public:
    using RenderTarget = Grellwick::Graphics::RenderTarget;

    // The target pair is made by the first render.
    AmbientOcclusionEffects();
    virtual ~AmbientOcclusionEffects();

    // Adds the target's colour attachment 1, darkened by the occlusion its
    // depth shows, into its colour attachment 0. The view-to-projection
    // uniform must hold the projection the scene was drawn with. Afterwards
    // depth testing is on, blending off and the blend function premultiplied.
    // whileOccluding runs once the occlusion is queued and before anything
    // reads it: a software renderer draws it on threads of its own meanwhile
    // (from the moment the task makes a render target, which hands queued
    // drawing to the driver first), so the main thread is free for that task.
    void Render(RenderTarget& sceneTarget, const std::function<void()>& whileOccluding = {});
    // Makes the pair that rendering the target needs, unless it exists.
    void PrepareTargets(const RenderTarget& sceneTarget);

    // Null while there is no pair.
    const RenderTarget* GetTarget() const { return mTargetA.get(); }

private:
    void CreateTargets(uint16 width, uint16 height);

    std::unique_ptr<RenderTarget> mTargetA;
    std::unique_ptr<RenderTarget> mTargetB;
};

// Every bloom effect loses its pair when the context goes and makes a fresh
// one at its next render; the last and the first of the 3D engine's context
// hooks.
void CreatePostEffectsContext();
void DestroyPostEffectsContext();

} // namespace Kelvane::Graphics
