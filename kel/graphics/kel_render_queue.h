#pragma once
// The one list of every visible 3D graphic, and the drawing of that list for
// one view: opaque graphics sorted front to back and batched by mesh,
// material and program into instanced draws (256 transforms a draw through
// the uniform block "ubInstancedObjectTransforms"), then the background
// graphics (the sky) where nothing opaque was drawn, then the decals, then
// transparent graphics back to front, each drawn twice (back faces, then
// front faces). Main thread only, with the graphics context current.

#include "grellwick/core/gw_defines.h"
#include "grellwick/graphics/gw_render_target.h"
#include "grellwick/math/gw_matrix.h"
#include "kel/graphics/kel_graphic.h"

#include <functional>
#include <span>
#include <vector>

namespace Kelvane::Graphics {

// Graphics that share mesh, material and program draw as one batch.
struct ClusterKey {
    MeshHandle mesh;
    MaterialHandle material;
    ShaderHandle shader;
    // Looked up once when the key is made: sorting compares keys often.
    bool transparentMaterial = false;

    bool operator==(const ClusterKey& other) const = default;
    // Keys of transparent materials sort after all others; otherwise by mesh,
    // material, then program.
    bool operator<(const ClusterKey& other) const;
};

ClusterKey MakeClusterKey(MeshHandle mesh, MaterialHandle material, ShaderHandle shader);

// Working records of a Render call: a graphic with its view depth, and a
// batched graphic's transform under its key (with its place in depth order,
// which it keeps within the batch).
struct DepthEntry {
    float depth;
    Graphic* graphic;
};
struct ClusterEntry {
    ClusterKey key;
    uint32 depthOrder;
    const Grellwick::Math::Matrix4* transform;
};

// A graphic's place in the draw order: the view-space z of its position
// (larger is nearer; the camera looks down -z).
float GetViewDepth(const Graphic& graphic, const Grellwick::Math::Matrix4& worldToView);

// The graphics that have all of requiredFlags, split into opaque ones sorted
// nearest first and transparent ones sorted farthest first; in both, the
// graphics whose depth is not a number come last. The lists are emptied first.
void SortByDepth(const std::vector<Graphic*>& graphics, const Grellwick::Math::Matrix4& worldToView,
    uint32 requiredFlags, std::vector<DepthEntry>& opaque, std::vector<DepthEntry>& transparent);

// Splits sorted opaque graphics into those drawn on their own (animated ones,
// and with useGraphicShaders those with a program and values of their own),
// in order, and batch entries sorted by key, each key's graphics in order.
// The lists are emptied first.
void GroupIntoClusters(const std::vector<DepthEntry>& opaque, bool useGraphicShaders,
    std::vector<Graphic*>& drawnAlone, std::vector<ClusterEntry>& clusters);

class RenderQueue : public Grellwick::Core::Noncopyable {
public:
    using Matrix4 = Grellwick::Math::Matrix4;

    // Transforms one instanced draw carries.
    static constexpr uint32 kInstancesPerBatch = 256;
    static constexpr uint32 kTransformBufferBytes = kInstancesPerBatch * sizeof(Matrix4);

    // No duplicate check: a graphic adds itself only when it turns visible.
    void AddGraphic(Graphic* graphic);
    // Every entry of the graphic is replaced by the last one.
    void RemoveGraphic(Graphic* graphic);
    const std::vector<Graphic*>& GetGraphics() const { return mGraphics; }

    void CreateGraphicsContext();
    void DestroyGraphicsContext();
    bool HasTransformBuffer() const { return mTransformBuffer != 0; }

    // Draws every queued graphic that has all of requiredFlags, viewed through
    // worldToView, with the bound program for graphics without their own. The
    // view matrix stays set afterwards. Decals read depthSource's depth (none
    // without it). Each draw carries instancesPerDraw instances per transform.
    // whileOpaqueDrawn runs once the opaque and background graphics are
    // queued, before the decals read their depth: a software renderer draws
    // them on threads of its own while the task runs, from the first render
    // target the task makes (a new target hands queued drawing to the driver
    // first). The framebuffer drawn into is bound again after it.
    void Render(const Matrix4& worldToView, const Grellwick::Graphics::RenderTarget* depthSource,
        uint32 requiredFlags, int32 instancesPerDraw, const std::function<void()>& whileOpaqueDrawn = {});

    int32 instancesPerDraw = 1;
    // No material is bound while drawing.
    bool ignoreMaterials = false;
    // Off: every opaque graphic is drawn on its own, in depth order.
    bool instancingEnabled = true;
    // Off (shadow and environment passes): only built-in programs of graphics
    // are bound; everything else draws with the caller's program.
    bool useGraphicShaders = true;
    // On (passes into targets without depth, such as the environment cubes):
    // background graphics are drawn before the opaque ones instead of after,
    // as no depth test would keep them behind.
    bool backgroundFirst = false;

private:
    void RenderGraphic(const Graphic& graphic);
    // The entries share one key.
    void RenderGraphicsCluster(std::span<const ClusterEntry> cluster);
    void RenderInstanced(MeshHandle mesh, std::span<const ClusterEntry> cluster);
    void BindTransformBlock(ShaderHandle shader) const;
    void UnbindTransformBlock() const;
    // Binds the material (unless materials are ignored); true when it is
    // double-sided, so culling is off until the caller turns it back on.
    bool ApplyMaterial(MaterialHandle handle) const;
    void RenderBackground(const std::vector<Graphic*>& background);
    void RenderTransparent(const std::vector<DepthEntry>& transparent);

    std::vector<Graphic*> mGraphics;
    uint32 mTransformBuffer = 0;
};

// The single queue, made on first use.
RenderQueue& TheRenderQueue();

} // namespace Kelvane::Graphics
