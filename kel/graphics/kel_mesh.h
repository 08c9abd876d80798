#pragma once
// Visual meshes: the GPU copy of a cached mesh (a vertex array, a vertex
// buffer and an index buffer) kept in a registry keyed by MeshHandle, with a
// registration count of its own. Records outlive the graphics context: their
// GPU objects are released before it goes and rebuilt from the current mesh
// data when it returns. `Mesh` is the small value a graphic holds: one mesh
// reference and one registration, and the draw call. Main thread only.

#include "kel/core/kel_mesh_manager.h"

#include <vector>

namespace Kelvane::Graphics {

using Kelvane::Core::MeshHandle;

struct VisualMesh {
    bool built = false;
    uint32 vertexArray = 0;
    uint32 vertexBuffer = 0;
    uint32 indexBuffer = 0;
    std::vector<Kelvane::Core::MeshData::Vertex> vertices;
    // Its size is the draw count.
    std::vector<uint32> indices;
    uint8 meshType = 0;
    // The vertex buffer's contents: the vertices, then the bone records when
    // the mesh has bone data.
    std::vector<uint8> uploadBuffer;
    std::vector<Kelvane::Core::MeshData::BoneData> boneData;
    int32 registrationCount = 0;
};

// The first registration builds the GPU copy (once a graphics context
// exists); later ones only count.
void RegisterVisualMesh(MeshHandle handle);
// The last unregistration releases the GPU copy and forgets the record.
void UnregisterVisualMesh(MeshHandle handle);
bool IsVisualMeshRegistered(MeshHandle handle);
// Null after a report for the invalid handle or an unregistered one.
const VisualMesh* GetVisualMesh(MeshHandle handle);
// Draws the mesh with the bound program; nothing for the invalid handle or a
// record without GPU objects.
void RenderVisualMesh(MeshHandle handle, int32 instanceCount = 1);

// Rebuilds every record from its current mesh data; the first of the 3D
// engine's context hooks.
void CreateGraphicsContext();
// Releases every record's GPU objects (records stay) and the two built-in
// meshes, which are made again on next use.
void DestroyGraphicsContext();

// Two triangles over clip space: (-1,-1) to (1,1) at z = 0, facing +z.
MeshHandle GetFullScreenQuadMesh();
// x and y from -0.5 to 0.5, z from 0 to 0.5: the box a decal projects through.
MeshHandle GetBoxMesh();

class Mesh {
public:
    Mesh() = default;
    explicit Mesh(MeshHandle handle);
    // Empty when the file gives no mesh.
    explicit Mesh(const std::string& path);
    Mesh(const Mesh& other);
    Mesh(Mesh&& other) noexcept;
    Mesh& operator=(const Mesh& other);
    Mesh& operator=(Mesh&& other) noexcept;
    ~Mesh();

    // Takes a reference and a registration of the new handle, then drops
    // those of the old one (so setting the held handle again keeps it).
    void SetMeshHandle(MeshHandle handle);
    void Swap(Mesh& other) noexcept;
    MeshHandle GetMeshHandle() const { return mHandle; }

    // Draws the mesh instanceCount times with the bound program; nothing when empty.
    void Render(int32 instanceCount) const;

private:
    MeshHandle mHandle;
};

} // namespace Kelvane::Graphics
