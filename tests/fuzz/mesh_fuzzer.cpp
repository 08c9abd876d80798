// Mesh files in either form ("MSHA" text, "MSHB" processed), read as the 3D
// engine reads a ".msh" file, then walked as the renderer walks a mesh:
// every triangle's three vertices, the vertex records and the bone records.
#include "fuzz_support.h"

#include "kel/core/kel_mesh_data.h"

using Kelvane::Core::MeshData;

namespace {

// What the walk read goes here, so that the reads are not left out.
volatile float gWalked = 0.0f;

void WalkMesh(const MeshData& mesh)
{
    const std::vector<MeshData::Vertex>& vertices = mesh.GetVertices();
    const std::vector<uint32>& indices = mesh.GetIndices();
    float sum = 0.0f;
    for (const uint32 index : indices) {
        VellmaraFuzz::Require(index < vertices.size(), "every index of a loaded mesh names a vertex");
        sum += vertices[index].position.x + vertices[index].normal.y + vertices[index].u;
    }
    const size_t boneRecords = mesh.GetBoneData().size();
    VellmaraFuzz::Require(boneRecords == 0 || boneRecords == vertices.size(),
        "a loaded mesh has no bone records or one per vertex");
    std::vector<MeshData::Vertex> copiedVertices;
    std::vector<uint32> copiedIndices;
    std::vector<MeshData::BoneData> copiedBones;
    mesh.CopyVertexData(&copiedVertices, &copiedIndices, &copiedBones);
    VellmaraFuzz::Require(copiedVertices.size() == vertices.size() && copiedIndices.size() == indices.size(),
        "a copy of a mesh's data holds all of it");
    gWalked = sum;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::unique_ptr<MeshData> mesh = MeshData::LoadFromMemory(VellmaraFuzz::Bytes(data, size), "fuzz.msh");
    if (mesh) {
        WalkMesh(*mesh);
    }
    return 0;
}
