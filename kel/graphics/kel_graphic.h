#pragma once
// The node of the 3D scene: one drawable object with a mesh, a material, an
// optional program of its own, a world transform and a place in a
// parent/child hierarchy. A graphic never draws itself: it sits in the render
// queue while it is visible, and the queue reads it through the accessors.
// Children are not owned; a destroyed graphic unlinks itself from its parent
// and its children. Main thread only.

#include "grellwick/core/gw_defines.h"
#include "grellwick/core/gw_resource_cache.h"
#include "grellwick/math/gw_matrix.h"
#include "kel/graphics/kel_animation.h"
#include "kel/graphics/kel_material.h"
#include "kel/graphics/kel_mesh.h"
#include "kel/graphics/kel_shader_manager.h"

#include <string>
#include <unordered_map>
#include <vector>

namespace Kelvane::Graphics {

class RenderQueue;

// Binds the bone matrices of the animation to the program for the next draw,
// and releases them after it. Nothing in the engine gives a graphic an
// animation yet.
void BindAnimationTransforms(AnimationHandle animation, ShaderHandle shader);
void UnbindAnimationTransforms();

// Render flags.
constexpr uint32 kRenderTransparent = 1;
constexpr uint32 kRenderDoubleSided = 2;
constexpr uint32 kRenderCastsShadows = 8;
constexpr uint32 kRenderInEnvironment = 16;
// Behind everything else (the sky): drawn after the opaque graphics, where the
// depth test leaves only the pixels that none of them covers.
constexpr uint32 kRenderBackground = 32;

// A per-graphic program value: up to 16 floats, or with a count of 0 an
// integer held in the first word.
struct GraphicUniform {
    float values[16] = {};
    int32 integer = 0;
    uint8 count = 0;
};

class Graphic : public Grellwick::Core::Noncopyable {
public:
    using Matrix4 = Grellwick::Math::Matrix4;

    // Joins the render queue.
    Graphic();
    // Leaves the queue, releases the mesh and unlinks parent and children
    // (the children keep their world placement).
    ~Graphic();

    // A child that already has a parent is reported and taken anyway.
    void AddGraphic(Graphic& child);
    // A child of another parent is reported; the child keeps its world placement.
    void RemoveGraphic(Graphic& child);

    const Matrix4& GetObjectToWorld() const { return mObjectToWorld; }
    const Matrix4& GetLocal() const { return mLocal; }
    // Moves this graphic and, with it, every descendant.
    void SetObjectToWorld(const Matrix4& objectToWorld);

    void SetMesh(MeshHandle handle);
    void SetMeshFromFile(const std::string& path);
    // Overrides the material's program; no reference is taken.
    void SetShader(ShaderHandle shader);
    // An empty path clears the material and its transparent and double-sided flags.
    void SetMaterial(const std::string& path);
    // Also hides or shows the direct children (shown only when visible themselves).
    void SetVisible(bool visible);
    void SetCastsShadows(bool castsShadows);
    void SetBackground(bool background);
    // Values the queue uploads to the graphic's program right after binding it.
    void SetUniform(const std::string& name, const float* values, uint8 count);
    void SetUniform(const std::string& name, int32 value);

    // True when every bit of the mask is set (a mask of 0 always is).
    bool HasRenderFlags(uint32 mask) const { return (mRenderFlags & mask) == mask; }
    uint32 GetRenderFlags() const { return mRenderFlags; }
    bool IsVisible() const { return mVisible; }
    Graphic* GetParent() const { return mParent; }
    const std::vector<Graphic*>& GetChildren() const { return mChildren; }
    MeshHandle GetMeshHandle() const { return mMesh.GetMeshHandle(); }
    const Mesh& GetMesh() const { return mMesh; }
    MaterialHandle GetMaterial() const { return mMaterial; }
    ShaderHandle GetShader() const { return mShader; }
    // Its own program, else its material's, else none.
    ShaderHandle GetEffectiveShader() const;
    AnimationHandle GetAnimationHandle() const { return mAnimation; }
    bool HasUniforms() const { return !mUniforms.empty(); }
    // Uploads every per-graphic value to the program.
    void ApplyShaderUniforms(ShaderHandle shader) const;

private:
    // World = local x parent's world, then the same for every descendant.
    void UpdateWorldFromLocal();
    void Detach(Graphic& child);

    std::unordered_map<std::string, GraphicUniform> mUniforms;
    Matrix4 mObjectToWorld;
    Matrix4 mLocal;
    std::vector<Graphic*> mChildren;
    Graphic* mParent = nullptr;
    RenderQueue* mRenderQueue;
    Mesh mMesh;
    ShaderHandle mShader;
    MaterialHandle mMaterial;
    AnimationHandle mAnimation;
    uint32 mRenderFlags = kRenderCastsShadows | kRenderInEnvironment;
    bool mVisible = true;
};

} // namespace Kelvane::Graphics
