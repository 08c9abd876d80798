/*
 * Scene graphics form a parent/child tree. Each graphic keeps a local transform relative to its
 * parent plus a world transform, and world transforms are recomputed down the tree. Each graphic
 * registers with the render queue when built, and its visibility and its parent's visibility
 * decide whether it stays queued. Setting the material recomputes the transparent and double-sided
 * render flags. Per-graphic uniforms are kept by name and applied to whatever shader the caller
 * binds.
 */
#include "kel/graphics/kel_graphic.h"

#include "grellwick/core/gw_error.h"
#include "kel/graphics/kel_render_queue.h"

#include <GL/glew.h>

#include <algorithm>
#include <cstring>

namespace Kelvane::Graphics {

using Grellwick::Core::Error::TriggerError;
using Grellwick::Math::Matrix4;

// The queue is fixed at construction; all later adds and removes go to it.
Graphic::Graphic() : mRenderQueue(&TheRenderQueue()) { mRenderQueue->AddGraphic(this); }

Graphic::~Graphic()
{
    if (mParent != nullptr) {
        mParent->RemoveGraphic(*this);
    }
    // RemoveGraphic erases the front child each time, so the loop ends. Each child becomes a root
    // that keeps its world placement.
    while (!mChildren.empty()) {
        RemoveGraphic(*mChildren.front());
    }
    mRenderQueue->RemoveGraphic(this);
}

void Graphic::AddGraphic(Graphic& child)
{
    if (child.mParent != nullptr) {
        TriggerError(__FILE__, __LINE__, "kelError: Cannot add a graphic that already has a parent.");
        // The old parent lets go, so that no graphic lists a child that is not its own.
        std::erase(child.mParent->mChildren, &child);
    }
    child.mParent = this;
    mChildren.push_back(&child);
    if (!mVisible) {
        // A child added under a hidden parent is taken out of the queue at once.
        mRenderQueue->RemoveGraphic(&child);
    }
}

void Graphic::RemoveGraphic(Graphic& child)
{
    if (child.mParent != this) {
        // Changing a child of another parent would leave that parent listing it.
        TriggerError(__FILE__, __LINE__, "kelError: Cannot remove a graphic that does not belong to this parent.");
        return;
    }
    child.mParent = nullptr;
    // The detached child keeps its world placement as its new local transform.
    child.mLocal = child.mObjectToWorld;
    std::erase(mChildren, &child);
    if (!mVisible && child.mVisible) {
        // It was held out of the queue only by this hidden parent.
        child.mRenderQueue->AddGraphic(&child);
    }
}

void Graphic::SetObjectToWorld(const Matrix4& objectToWorld)
{
    mObjectToWorld = objectToWorld;
    if (mParent != nullptr) {
        // The general inverse: a parent may be scaled, which a rigid inverse gets wrong.
        Matrix4 worldToParent;
        Grellwick::Math::ComputeInverse(mParent->mObjectToWorld, worldToParent);
        // The multiplication order mirrors UpdateWorldFromLocal: local times the parent's world
        // gives objectToWorld back.
        mLocal = Grellwick::Math::MultiplyMatricesCopy(objectToWorld, worldToParent);
    }
    else {
        mLocal = objectToWorld;
    }
    UpdateWorldFromLocal();
}

void Graphic::UpdateWorldFromLocal()
{
    mObjectToWorld = mParent != nullptr ? Grellwick::Math::MultiplyMatricesCopy(mLocal, mParent->mObjectToWorld) : mLocal;
    for (Graphic* child : mChildren) {
        // The change spreads to all descendants, with each child using the world transform its
        // parent has just updated.
        child->UpdateWorldFromLocal();
    }
}

void Graphic::SetMesh(MeshHandle handle) { mMesh.SetMeshHandle(handle); }

void Graphic::SetMeshFromFile(const std::string& path)
{
    Mesh loaded(path);
    // The old mesh moves into the temporary and is released with it at scope end.
    mMesh.Swap(loaded);
}

void Graphic::SetShader(ShaderHandle shader) { mShader = shader; }

void Graphic::SetMaterial(const std::string& path)
{
    mMaterial = path.empty() ? MaterialHandle() : LoadMaterial(path);
    const MaterialData& material = GetMaterialData(mMaterial);
    // Both flags are cleared first, so a change from a transparent material to an opaque one drops
    // the transparent flag.
    mRenderFlags &= ~(kRenderTransparent | kRenderDoubleSided);
    mRenderFlags |= (material.IsTransparent() ? kRenderTransparent : 0) |
        (material.IsDoubleSided() ? kRenderDoubleSided : 0);
}

void Graphic::SetVisible(bool visible)
{
    if (visible == mVisible) {
        return;
    }
    mVisible = visible;
    // Only the direct parent is consulted.
    const bool parentVisible = mParent == nullptr || mParent->mVisible;
    if (visible && parentVisible) {
        mRenderQueue->AddGraphic(this);
        for (Graphic* child : mChildren) {
            if (child->mVisible) {
                child->mRenderQueue->AddGraphic(child);
            }
        }
        return;
    }
    mRenderQueue->RemoveGraphic(this);
    // Hiding removes every child, whatever its own visibility.
    for (Graphic* child : mChildren) {
        child->mRenderQueue->RemoveGraphic(child);
    }
}

void Graphic::SetCastsShadows(bool castsShadows)
{
    mRenderFlags = castsShadows ? (mRenderFlags | kRenderCastsShadows) : (mRenderFlags & ~kRenderCastsShadows);
}

void Graphic::SetBackground(bool background)
{
    mRenderFlags = background ? (mRenderFlags | kRenderBackground) : (mRenderFlags & ~kRenderBackground);
}

void Graphic::SetUniform(const std::string& name, const float* values, uint8 count)
{
    // A count of 0 is reserved as the integer marker, so float uniforms hold 1 to 16 values.
    if (count == 0 || count > 16) {
        TriggerError(__FILE__, __LINE__, "kelExternalError: A graphic's uniform holds 1 to 16 floats, not %d.", count);
        return;
    }
    // operator[] creates the entry on first use. Setting the same name again replaces it, even if
    // it switches between float and integer.
    GraphicUniform& uniform = mUniforms[name];
    std::memcpy(uniform.values, values, count * sizeof(float));
    uniform.count = count;
}

void Graphic::SetUniform(const std::string& name, int32 value)
{
    GraphicUniform& uniform = mUniforms[name];
    uniform.integer = value;
    uniform.count = 0;
}

ShaderHandle Graphic::GetEffectiveShader() const
{
    // A shader set on the graphic takes precedence over the material's shader.
    if (mShader.IsValid()) {
        return mShader;
    }
    return mMaterial.IsValid() ? GetMaterialData(mMaterial).GetShader() : ShaderHandle();
}

void Graphic::ApplyShaderUniforms(ShaderHandle shader) const
{
    for (const auto& [name, uniform] : mUniforms) {
        if (uniform.count == 0) {
            theShaderManager.SetShaderUniform(shader, name, uniform.integer);
        }
        else {
            theShaderManager.SetShaderUniform(shader, name, uniform.values, uniform.count);
        }
    }
}

void BindAnimationTransforms(AnimationHandle animation, ShaderHandle shader)
{
    // An animation that cannot be found binds nothing.
    if (Animation* playing = GetAnimation(animation)) {
        playing->BindTransforms(shader);
    }
}

void UnbindAnimationTransforms() { Animation::UnbindTransforms(); }

} // namespace Kelvane::Graphics
