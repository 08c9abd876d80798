/*
 * Keeps billboard records grouped by texture and draws them as instanced quads over the scene.
 * Records are added and removed at any time; drawing also needs a context made by
 * CreateBillboardsContext, which holds the instance buffer and a four-vertex quad mesh.
 * RenderBillboards binds the buffer to the program's "Billboards" block and walks the textures in
 * ascending handle order. For each texture it binds the texture, gathers the visible records that
 * have a reference, and streams their 64-byte records through the buffer, drawing the quad once
 * per chunk.
 */
#include "kel/graphics/kel_billboards.h"

#include "grellwick/core/gw_error.h"
#include "kel/graphics/implementation/kely_instance_buffer.h"
#include "kel/graphics/kel_internal_shaders.h"
#include "kel/graphics/kel_mesh.h"

#include <GL/glew.h>

#include <cstring>
#include <map>
#include <vector>

namespace Kelvane::Graphics {

namespace {

using Grellwick::Graphics::TextureHandle;

// 16384 / 64 gives 256 instance records per block, hence one draw per 256 billboards.
constexpr uint32 kBlockBytes = 16384;
constexpr uint32 kInstanceBytes = 64;

using BillboardStore = std::map<uint32, std::vector<Billboard>>;

// Billboards by texture handle, ascending.
BillboardStore& Store()
{
    static BillboardStore store;
    return store;
}

struct BillboardContext {
    kelImplementation::InstanceBuffer instances{kBlockBytes};
    // Four corners placed by the program from the vertex index.
    Mesh quad;
};

// Owned; null outside a graphics context. Never freed at exit, so that its
// mesh does not outlive the mesh registry.
BillboardContext* sContext = nullptr;

// The four vertices are identical and white. The indices 0,1,2 and 1,3,2 make two triangles, and
// the program places the corners from the vertex index.
Mesh MakeQuadMesh()
{
    Kelvane::Core::MeshData::Vertex corner;
    corner.color = 0xFFFFFFFF;
    const MeshHandle handle = Kelvane::Core::MeshManager::CreateMeshFromData(
        std::vector<Kelvane::Core::MeshData::Vertex>(4, corner), {0, 1, 2, 1, 3, 2},
        Kelvane::Core::MeshData::kDefaultMeshType);
    Mesh quad(handle);
    // The mesh's own reference passes to the quad.
    Kelvane::Core::MeshManager::DestroyMesh(handle);
    return quad;
}

// The 64-byte record of the "Billboards" block: position, size and the two
// constraints, the texture rectangle, and a white colour.
void WriteInstanceRecord(const Billboard& billboard, uint8* record)
{
    const Grellwick::Math::Vector4& uvs = billboard.textureRectangle;
    // Four vec4s: position with w = 1; size with the two flags as 1.0 or 0.0; the texture
    // rectangle; and an opaque white colour.
    const float values[16] = {billboard.position.x, billboard.position.y, billboard.position.z, 1.0f,
        billboard.size.x, billboard.size.y, billboard.constrainedSize ? 1.0f : 0.0f,
        billboard.constrainedY ? 1.0f : 0.0f, uvs.x, uvs.y, uvs.z, uvs.w, 1.0f, 1.0f, 1.0f, 1.0f};
    static_assert(sizeof(values) == kInstanceBytes);
    std::memcpy(record, values, sizeof(values));
}

} // namespace

void AddBillboard(TextureHandle texture, const Billboard& billboard)
{
    // A new texture gets its list here. Identifiers are not checked, so duplicates are kept.
    Store()[texture.GetValue()].push_back(billboard);
}

void RemoveBillboard(TextureHandle texture, int32 identifier)
{
    const auto found = Store().find(texture.GetValue());
    if (found == Store().end()) {
        return;
    }
    // Every record with the identifier goes, duplicates included.
    std::erase_if(found->second, [&](const Billboard& billboard) { return billboard.identifier == identifier; });
    // Dropping an emptied texture lets RenderBillboards skip all GL work once the last record is
    // gone.
    if (found->second.empty()) {
        Store().erase(found);
    }
}

void CreateBillboardsContext()
{
    // Destroying first makes a second call replace the context instead of keeping the old one
    // alive.
    DestroyBillboardsContext();
    sContext = new BillboardContext;
    sContext->instances.Create();
    sContext->quad = MakeQuadMesh();
}

void DestroyBillboardsContext()
{
    // Without a context this deletes null, which does nothing.
    delete sContext;
    sContext = nullptr;
}

void RenderBillboards()
{
    // An empty store returns before any GL state is touched.
    if (Store().empty()) {
        return;
    }
    if (sContext == nullptr || !sContext->instances.Exists()) {
        Grellwick::Core::Error::TriggerError(__FILE__, __LINE__,
            "CreateGraphicsContext was never called before RenderBillboards.");
        return;
    }
    // Depth testing and depth writes are both off, so billboards always cover the scene. Both are
    // turned back on at the end.
    glDisable(GL_DEPTH_TEST);
    GLint viewport[4] = {};
    glGetIntegerv(GL_VIEWPORT, viewport);
    // The program gets the viewport's width and height in pixels, which pixel-sized billboards
    // need.
    theShaderManager.SetShaderUniform(BillboardShader, "uViewportSize",
        Grellwick::Math::Vector2{static_cast<float>(viewport[2]), static_cast<float>(viewport[3])});
    glDepthMask(GL_FALSE);
    const kelImplementation::InstanceBuffer& instances = sContext->instances;
    // The block is looked up on the program bound now, so the billboard program must already be
    // bound.
    instances.Bind(theShaderManager.GetBoundProgram(), "Billboards");
    // One scratch vector is reused for every texture. The records are copied into it.
    std::vector<Billboard> shown;
    for (const auto& [texture, billboards] : Store()) {
        Grellwick::Graphics::theTextureManager.BindTexture(TextureHandle(texture));
        shown.clear();
        for (const Billboard& billboard : billboards) {
            if (billboard.reference != nullptr && billboard.visible) {
                shown.push_back(billboard);
            }
        }
        // The writer fills one record per shown billboard. The draw callback gets each chunk's
        // record count as the instance count, so 600 shown billboards make three draws.
        instances.Stream(
            shown.size(), [&](size_t index, uint8* record) { WriteInstanceRecord(shown[index], record); },
            [&](int32 records) { sContext->quad.Render(records); });
    }
    instances.Unbind();
    glDepthMask(GL_TRUE);
    glEnable(GL_DEPTH_TEST);
}

} // namespace Kelvane::Graphics
