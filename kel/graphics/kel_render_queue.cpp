/*
 * Keeps the graphics registered for drawing and draws them each frame in a fixed order. Render
 * sorts the graphics that carry the required flags by view-space depth into opaque and transparent
 * lists, and moves background graphics out of the opaque list. Opaque graphics are then drawn
 * either one at a time, or, with instancing on, grouped into clusters that share a mesh, material
 * and shader and drawn in batches whose transforms go through one uniform buffer. After that come
 * the background (unless it went first), the caller's task, decals and the transparent graphics.
 * CreateGraphicsContext must make that buffer before Render runs, and DestroyGraphicsContext
 * releases it.
 */
#include "kel/graphics/kel_render_queue.h"

#include "grellwick/core/gw_error.h"
#include "grellwick/graphics/gw_renderer.h"
#include "kel/graphics/implementation/kely_instance_buffer.h"
#include "kel/graphics/kel_decal.h"
#include "kel/graphics/kel_internal_shaders.h"
#include "kel/graphics/kel_renderer.h"

#include <GL/glew.h>

#include <algorithm>
#include <cmath>
#include <tuple>

namespace Kelvane::Graphics {

namespace {

using Grellwick::Core::Error::TriggerError;
using Grellwick::Math::Matrix4;
namespace Renderer = Grellwick::gwImplementation::Renderer;

constexpr const char* kTransformBlockName = "ubInstancedObjectTransforms";

// Working storage kept from frame to frame, so that a frame allocates nothing
// once the lists have grown.
struct RenderLists {
    std::vector<DepthEntry> opaque;
    std::vector<DepthEntry> transparent;
    std::vector<Graphic*> background;
    std::vector<Graphic*> drawnAlone;
    std::vector<ClusterEntry> clusters;
};

// One instance for the whole program, reused by every Render call; each sort or grouping step
// clears the list it fills before filling it.
RenderLists& Lists()
{
    static RenderLists lists;
    return lists;
}

void SetInstancedRendering(ShaderHandle shader, int value)
{
    // An invalid handle (no program bound) is skipped rather than given a uniform.
    if (shader.IsValid()) {
        theShaderManager.SetShaderUniform(shader, "uInstancedRendering", value);
    }
}

// Shaders multiply row vectors, so each matrix goes in transposed.
void WriteTransposed(const Matrix4& matrix, float* slot)
{
    for (int row = 0; row < 4; ++row) {
        for (int column = 0; column < 4; ++column) {
            // Row and column swap places, so elements[3] (row 0, column 3) lands in slot[12].
            slot[column * 4 + row] = matrix.elements[row * 4 + column];
        }
    }
}

// Turns culling off for a double-sided surface and back to what it was.
class CullingForMaterial {
public:
    // Culling is turned off only when the surface is double-sided and culling is on now; the
    // destructor turns it back on only in that case, so a state that was already off stays off.
    explicit CullingForMaterial(bool doubleSided)
        : mChanged(doubleSided && glIsEnabled(GL_CULL_FACE) == GL_TRUE)
    {
        if (mChanged) {
            glDisable(GL_CULL_FACE);
        }
    }
    ~CullingForMaterial()
    {
        if (mChanged) {
            glEnable(GL_CULL_FACE);
        }
    }
    CullingForMaterial(const CullingForMaterial&) = delete;
    CullingForMaterial& operator=(const CullingForMaterial&) = delete;

private:
    bool mChanged;
};

// The task may bind other framebuffers (making render targets does).
void RunWhileDrawing(const std::function<void()>& task)
{
    GLint framebuffer = 0;
    glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &framebuffer);
    task();
    // Rebinds the draw framebuffer that was bound before the task, to both the read and the draw
    // targets, so later drawing lands where it did before.
    glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(framebuffer));
}

// Background graphics leave the opaque list for a list of their own, in order.
void SplitOffBackground(std::vector<DepthEntry>& opaque, std::vector<Graphic*>& background)
{
    background.clear();
    for (const DepthEntry& entry : opaque) {
        if (entry.graphic->HasRenderFlags(kRenderBackground)) {
            background.push_back(entry.graphic);
        }
    }
    if (!background.empty()) {
        // erase_if keeps the order of the remaining entries, so the opaque list stays sorted by
        // depth; it is skipped when nothing was moved.
        std::erase_if(opaque, [](const DepthEntry& entry) { return entry.graphic->HasRenderFlags(kRenderBackground); });
    }
}

bool DrawsAlone(const Graphic& graphic, bool useGraphicShaders)
{
    // Animated graphics, and, when graphic shaders are in use, graphics whose shader carries
    // uniforms of their own, need per-graphic state that a shared cluster cannot carry.
    return graphic.GetAnimationHandle().IsValid() ||
        (useGraphicShaders && graphic.GetEffectiveShader().IsValid() && graphic.HasUniforms());
}

} // namespace

ClusterKey MakeClusterKey(MeshHandle mesh, MaterialHandle material, ShaderHandle shader)
{
    // A missing material counts as not transparent.
    return {mesh, material, shader, material.IsValid() && GetMaterialData(material).IsTransparent()};
}

bool ClusterKey::operator<(const ClusterKey& other) const
{
    // transparentMaterial is compared first, so every cluster with an opaque material sorts before
    // any cluster with a transparent one (false < true); mesh, material and shader values break
    // ties.
    return std::tuple(transparentMaterial, mesh.GetValue(), material.GetValue(), shader.GetValue()) <
        std::tuple(other.transparentMaterial, other.mesh.GetValue(), other.material.GetValue(), other.shader.GetValue());
}

float GetViewDepth(const Graphic& graphic, const Matrix4& worldToView)
{
    const Matrix4& world = graphic.GetObjectToWorld();
    // Takes the translation part of object-to-world (elements 12 to 14), so depth is measured at
    // the object's origin, not at its bounds.
    return Grellwick::Math::TransformPoint(worldToView, Grellwick::Math::Vector3{world[12], world[13], world[14]}).z;
}

void SortByDepth(const std::vector<Graphic*>& graphics, const Matrix4& worldToView, uint32 requiredFlags,
    std::vector<DepthEntry>& opaque, std::vector<DepthEntry>& transparent)
{
    opaque.clear();
    transparent.clear();
    for (Graphic* graphic : graphics) {
        if (graphic->HasRenderFlags(requiredFlags)) {
            std::vector<DepthEntry>& list = graphic->HasRenderFlags(kRenderTransparent) ? transparent : opaque;
            list.push_back({GetViewDepth(*graphic, worldToView), graphic});
        }
    }
    // A depth that is not a number (a graphic moved to NaN) compares false
    // either way and would break the sort's ordering: those graphics go last.
    std::sort(opaque.begin(), opaque.end(), [](const DepthEntry& a, const DepthEntry& b) {
        // A NaN depth is never ordered before anything, and anything real is ordered before it:
        // depths {2, NaN, 5} come out as 5, 2, NaN. Opaque entries run from larger z to smaller.
        return !std::isnan(a.depth) && (std::isnan(b.depth) || a.depth > b.depth);
    });
    std::sort(transparent.begin(), transparent.end(), [](const DepthEntry& a, const DepthEntry& b) {
        // The same NaN rule with z increasing, so transparent entries run from smaller z to
        // larger.
        return !std::isnan(a.depth) && (std::isnan(b.depth) || a.depth < b.depth);
    });
}

void GroupIntoClusters(const std::vector<DepthEntry>& opaque, bool useGraphicShaders, std::vector<Graphic*>& drawnAlone,
    std::vector<ClusterEntry>& clusters)
{
    drawnAlone.clear();
    clusters.clear();
    for (const DepthEntry& entry : opaque) {
        const Graphic& graphic = *entry.graphic;
        if (DrawsAlone(graphic, useGraphicShaders)) {
            drawnAlone.push_back(entry.graphic);
        }
        else {
            const ClusterKey key =
                MakeClusterKey(graphic.GetMeshHandle(), graphic.GetMaterial(), graphic.GetEffectiveShader());
            // depthOrder is the entry's position among the clustered entries, which arrive in
            // depth order; sorting by it within equal keys keeps that order inside each cluster.
            clusters.push_back({key, static_cast<uint32>(clusters.size()), &graphic.GetObjectToWorld()});
        }
    }
    std::sort(clusters.begin(), clusters.end(), [](const ClusterEntry& a, const ClusterEntry& b) {
        return a.key < b.key || (a.key == b.key && a.depthOrder < b.depthOrder);
    });
}

RenderQueue& TheRenderQueue()
{
    static RenderQueue queue;
    return queue;
}

void RenderQueue::AddGraphic(Graphic* graphic) { mGraphics.push_back(graphic); }

void RenderQueue::RemoveGraphic(Graphic* graphic)
{
    // Each match is swapped with the last entry and popped without moving the index, so the entry
    // swapped in is checked too. Every copy is removed, and the order of the rest is not kept.
    for (size_t index = 0; index < mGraphics.size();) {
        if (mGraphics[index] == graphic) {
            mGraphics[index] = mGraphics.back();
            mGraphics.pop_back();
        }
        else {
            ++index;
        }
    }
}

void RenderQueue::CreateGraphicsContext()
{
    if (!Renderer::IsContextAvailable()) {
        TriggerError(__FILE__, __LINE__, "kelError: Expected the renderer to be available when creating RenderQueue().");
        return;
    }
    GLint maximumUniformBytes = 0;
    glGetIntegerv(GL_MAX_UNIFORM_BLOCK_SIZE, &maximumUniformBytes);
    if (maximumUniformBytes <= 0) {
        TriggerError(__FILE__, __LINE__, "kelError: maximumUniformBytes is <= 0, failing assumptions.");
    }
    else if (static_cast<uint32>(maximumUniformBytes) < kTransformBufferBytes) {
        TriggerError(__FILE__, __LINE__,
            "kelError: This GPU does not have a large enough block size available for batch renderering.");
    }
    if (mTransformBuffer != 0) {
        TriggerError(__FILE__, __LINE__, "kelInternalError: Expected instanced uniform buffer to be 0.");
    }
    glGenBuffers(1, &mTransformBuffer);
    glBindBuffer(GL_UNIFORM_BUFFER, mTransformBuffer);
    // Storage only, with no contents; RenderInstanced overwrites it for each batch.
    glBufferData(GL_UNIFORM_BUFFER, kTransformBufferBytes, nullptr, GL_DYNAMIC_DRAW);
    glBindBuffer(GL_UNIFORM_BUFFER, 0);
}

void RenderQueue::DestroyGraphicsContext()
{
    ReleaseDecalDepthCopy();
    if (Renderer::IsContextAvailable()) {
        // Without a context the buffer is gone with it; the handle is zeroed either way so the
        // next CreateGraphicsContext passes its check.
        glDeleteBuffers(1, &mTransformBuffer);
    }
    mTransformBuffer = 0;
}

void RenderQueue::Render(const Matrix4& worldToView, const Grellwick::Graphics::RenderTarget* depthSource,
    uint32 requiredFlags, int32 instancesPerDrawCall, const std::function<void()>& whileOpaqueDrawn)
{
    if (mTransformBuffer == 0) {
        TriggerError(__FILE__, __LINE__, "kelError: Expected CreateGraphicsContext() to have been called.");
    }
    // Kept in a member so that RenderGraphic, RenderGraphicsCluster and RenderInstanced all
    // multiply by the same count.
    instancesPerDraw = instancesPerDrawCall;
    PushRendererState();
    SetViewMatrix(worldToView);

    RenderLists& lists = Lists();
    SortByDepth(mGraphics, worldToView, requiredFlags, lists.opaque, lists.transparent);
    SplitOffBackground(lists.opaque, lists.background);
    if (backgroundFirst) {
        RenderBackground(lists.background);
    }
    if (instancingEnabled) {
        GroupIntoClusters(lists.opaque, useGraphicShaders, lists.drawnAlone, lists.clusters);
        // Graphics drawn alone go before every cluster, so opaque depth order holds only within
        // each group, not across them.
        for (const Graphic* graphic : lists.drawnAlone) {
            RenderGraphic(*graphic);
        }
        for (size_t first = 0; first < lists.clusters.size();) {
            size_t end = first + 1;
            // Sorted clusters keep equal keys next to each other, so keys A, A, B give the spans
            // [0, 2) and [2, 3).
            while (end < lists.clusters.size() && lists.clusters[end].key == lists.clusters[first].key) {
                ++end;
            }
            RenderGraphicsCluster(std::span(lists.clusters).subspan(first, end - first));
            first = end;
        }
    }
    else {
        for (const DepthEntry& entry : lists.opaque) {
            RenderGraphic(*entry.graphic);
        }
    }

    if (!backgroundFirst) {
        RenderBackground(lists.background);
    }
    // Runs after all opaque and background drawing and before decals, which read depth from
    // depthSource.
    if (whileOpaqueDrawn) {
        RunWhileDrawing(whileOpaqueDrawn);
    }
    RenderDecals(depthSource);
    RenderTransparent(lists.transparent);
    PopRendererState();
}

// Each with its own program when that is a built-in one (the sky's), in
// every pass.
void RenderQueue::RenderBackground(const std::vector<Graphic*>& background)
{
    for (const Graphic* graphic : background) {
        RenderGraphic(*graphic);
    }
}

void RenderQueue::RenderTransparent(const std::vector<DepthEntry>& transparent)
{
    // Each graphic is drawn twice, its back faces first, so that its near side
    // blends over its far side; the cull state is set here and put back after.
    const bool wasCulling = glIsEnabled(GL_CULL_FACE) == GL_TRUE;
    GLint cullMode = GL_BACK;
    glGetIntegerv(GL_CULL_FACE_MODE, &cullMode);
    glEnable(GL_BLEND);
    glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    // Culling is forced on only when something will be drawn; the cull-face calls in the loop need
    // it.
    if (!transparent.empty()) {
        glEnable(GL_CULL_FACE);
    }
    for (const DepthEntry& entry : transparent) {
        // Culling front faces first draws the far side; the second pass draws the near side over
        // it.
        glCullFace(GL_FRONT);
        RenderGraphic(*entry.graphic);
        glCullFace(GL_BACK);
        RenderGraphic(*entry.graphic);
    }
    glDisable(GL_BLEND);
    // Blending is left off here even when it was on before this call.
    glCullFace(static_cast<GLenum>(cullMode));
    if (!wasCulling) {
        glDisable(GL_CULL_FACE);
    }
}

void RenderQueue::BindTransformBlock(ShaderHandle shader) const
{
    kelImplementation::BindUniformBlock(theShaderManager.GetShaderProgram(shader), kTransformBlockName,
        mTransformBuffer);
}

void RenderQueue::UnbindTransformBlock() const { kelImplementation::UnbindUniformBlock(); }

bool RenderQueue::ApplyMaterial(MaterialHandle handle) const
{
    const MaterialData& material = GetMaterialData(handle);
    if (!ignoreMaterials) {
        BindMaterial(material, 0);
    }
    return material.IsDoubleSided();
}

void RenderQueue::RenderGraphic(const Graphic& graphic)
{
    if (!graphic.GetMeshHandle().IsValid()) {
        return;
    }
    ShaderHandle shader = theShaderManager.GetBoundShader();
    const ShaderHandle own = graphic.GetEffectiveShader();
    // A graphic's own shader is used when graphic shaders are enabled, and always when it is a
    // built-in one, such as the sky's.
    const bool pushed = own.IsValid() && (useGraphicShaders || IsInternalShader(own));
    if (pushed) {
        theShaderManager.PushShader(own);
        shader = own;
        graphic.ApplyShaderUniforms(own);
    }
    // Set on the program that draws, which may never have drawn a batch.
    SetInstancedRendering(shader, 0);
    BindTransformBlock(shader);

    const AnimationHandle animation = graphic.GetAnimationHandle();
    if (animation.IsValid()) {
        if (shader != AnimationShader) {
            // A mismatch is reported, and the transforms are still bound to the program in use.
            TriggerError(__FILE__, __LINE__, "kelInternalError: This expected animation shader.");
        }
        BindAnimationTransforms(animation, shader);
    }
    {
        // The object leaves this scope before PopShader, so culling is restored while the
        // graphic's program is still bound.
        const CullingForMaterial culling(ApplyMaterial(graphic.GetMaterial()));
        PushRendererState();
        MultiplyObjectMatrix(graphic.GetObjectToWorld());
        graphic.GetMesh().Render(instancesPerDraw);
        PopRendererState();
        if (animation.IsValid()) {
            UnbindAnimationTransforms();
        }
    }
    if (pushed) {
        theShaderManager.PopShader();
    }
    UnbindTransformBlock();
}

void RenderQueue::RenderGraphicsCluster(std::span<const ClusterEntry> cluster)
{
    const ClusterKey& key = cluster.front().key;
    if (!key.mesh.IsValid()) {
        return;
    }
    // Without a program of its own, or with graphic shaders off, the cluster is drawn in batches
    // with whatever program is bound.
    if (!key.shader.IsValid() || !useGraphicShaders) {
        const CullingForMaterial culling(ApplyMaterial(key.material));
        RenderInstanced(key.mesh, cluster);
        return;
    }
    // The material's values belong to the program that draws with them.
    theShaderManager.PushShader(key.shader);
    const CullingForMaterial culling(ApplyMaterial(key.material));
    SetInstancedRendering(key.shader, 0);
    // With its own program, each entry is drawn separately through its own object matrix, with no
    // transform buffer.
    for (const ClusterEntry& entry : cluster) {
        PushRendererState();
        MultiplyObjectMatrix(*entry.transform);
        RenderVisualMesh(key.mesh, instancesPerDraw);
        PopRendererState();
    }
    theShaderManager.PopShader();
}

// With the bound program, batches of up to 256 transforms through the
// uniform block, each batch one draw of batch size x instancesPerDraw.
void RenderQueue::RenderInstanced(MeshHandle mesh, std::span<const ClusterEntry> cluster)
{
    const ShaderHandle shader = theShaderManager.GetBoundShader();
    SetInstancedRendering(shader, 1);
    SetStandardTransformUniforms(Matrix4());
    BindTransformBlock(shader);
    // For example, 600 entries give batches of 256, 256 and 88; with instancesPerDraw at 2 the
    // last batch draws 176 instances.
    for (size_t first = 0; first < cluster.size(); first += kInstancesPerBatch) {
        const size_t count = std::min<size_t>(kInstancesPerBatch, cluster.size() - first);
        // Invalidating the whole buffer on each map means no batch has to wait for the previous
        // draw to finish reading it.
        auto* slots = static_cast<float*>(glMapBufferRange(GL_UNIFORM_BUFFER, 0, kTransformBufferBytes,
            GL_MAP_WRITE_BIT | GL_MAP_INVALIDATE_BUFFER_BIT));
        if (slots == nullptr) {
            // No buffer to carry the transforms (reported when rendering began).
            break;
        }
        for (size_t index = 0; index < count; ++index) {
            WriteTransposed(*cluster[first + index].transform, slots + index * 16);
        }
        glUnmapBuffer(GL_UNIFORM_BUFFER);
        RenderVisualMesh(mesh, static_cast<int32>(count) * instancesPerDraw);
    }
    UnbindTransformBlock();
    SetInstancedRendering(shader, 0);
}

} // namespace Kelvane::Graphics
