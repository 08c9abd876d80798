#pragma once
// Decals: a material projected onto whatever scene surface lies inside an
// oriented box (x and y from -0.5 to 0.5, z from 0 to 0.5 before the
// decal-to-world transform). Every decal is listed in one process-wide list
// while it lives; the render queue draws the list between opaque and
// transparent graphics with the built-in decal program, which reads the
// scene's depth to find the surface. The owner destroys its decals before
// the program exits. Main thread only.

#include "grellwick/graphics/gw_render_target.h"
#include "grellwick/math/gw_matrix.h"
#include "kel/graphics/kel_material.h"

#include <string>
#include <vector>

namespace Kelvane::Graphics {

class Decal : public Grellwick::Core::Noncopyable {
public:
    using Matrix4 = Grellwick::Math::Matrix4;

    // A material that fails to load draws as the default material.
    Decal(const std::string& materialPath, const Matrix4& decalToWorld);
    ~Decal();

    void SetDecalToWorld(const Matrix4& decalToWorld) { mDecalToWorld = decalToWorld; }
    const Matrix4& GetDecalToWorld() const { return mDecalToWorld; }
    void SetVisible(bool visible) { mVisible = visible; }
    bool IsVisible() const { return mVisible; }
    MaterialHandle GetMaterial() const { return mMaterial; }

private:
    Matrix4 mDecalToWorld;
    MaterialHandle mMaterial;
    bool mVisible = true;
};

// Every live decal; a removal moves the last one into the hole.
const std::vector<Decal*>& GetDecals();

// Draws the visible decals against the target's depth texture; nothing
// without a target or without decals, and the depth write mask is kept. When
// the target is the one being drawn into, the decals read a copy of its depth.
void RenderDecals(const Grellwick::Graphics::RenderTarget* depthSource);
// Lets go of that copy; with the render queue's GPU objects, before the context goes.
void ReleaseDecalDepthCopy();

} // namespace Kelvane::Graphics
