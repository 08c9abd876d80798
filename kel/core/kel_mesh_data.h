#pragma once
// The CPU-side triangle mesh of the 3D engine: 36-byte vertices, 32-bit
// indices (three a triangle), optional per-vertex bone data and a mesh-type
// bit set. Built from caller data or read from a ".msh" file in its text form
// (magic "MSHA") or its processed binary form (magic "MSHB").

#include "grellwick/core/gw_defines.h"
#include "grellwick/math/gw_matrix.h"
#include "grellwick/math/gw_vector.h"

#include <memory>
#include <string>
#include <vector>

namespace Kelvane::Core {

class MeshData {
public:
    // Also the GPU vertex layout and the record of the processed file.
    struct Vertex {
        Grellwick::Math::Vector3 position;
        Grellwick::Math::Vector3 normal;
        uint32 color = 0; // packed 0xAABBGGRR, red in the lowest byte
        float u = 0.0f;
        float v = 0.0f;
    };

    // Four 8-bit bone indices and their four 8-bit weights (0 to 255);
    // influence k sits in byte k, byte 0 lowest.
    struct BoneData {
        uint32 boneIndices = 0;
        uint32 boneWeights = 0;
    };

    // Bits of the mesh type.
    static constexpr uint8 kHasPosition = 1;
    static constexpr uint8 kHasNormal = 2;
    static constexpr uint8 kHasTextureCoordinate = 4;
    static constexpr uint8 kHasColor = 8;
    static constexpr uint8 kHasBoneData = 16;
    // Text files before version 3 and the engine's built-in meshes.
    static constexpr uint8 kDefaultMeshType = kHasPosition | kHasNormal | kHasTextureCoordinate | kHasColor;

    // Fewer than 3 vertices, an index count that is not a multiple of 3 and
    // indices that name no vertex are reported; the first two are kept, the
    // bad indices are dropped so that nothing reads past the vertices.
    // Flat normals are computed when the type has no normals.
    static std::unique_ptr<MeshData> Create(const std::vector<Vertex>& vertices, const std::vector<uint32>& indices,
        uint8 meshType, const std::vector<BoneData>* boneData = nullptr);

    // Either ".msh" form; null when the file cannot be read or is not a mesh
    // (a bad file is reported saying what was wrong).
    static std::unique_ptr<MeshData> LoadFromFile(const std::string& path);
    // The same on the file's bytes; the path only names the file in messages.
    static std::unique_ptr<MeshData> LoadFromMemory(const std::string& bytes, const std::string& path);

    // Appends another mesh of the same type, transformed by the matrix; its
    // indices are offset by this mesh's old vertex count.
    void Append(const MeshData& other, const Grellwick::Math::Matrix4& transform);
    // Positions by the matrix, normals by its inverse transpose (not
    // renormalised), for vertices [first, first + count).
    void Transform(const Grellwick::Math::Matrix4& transform, size_t first, size_t count);
    void ComputeFlatNormals();

    size_t GetVertexCount() const { return mVertices.size(); }
    uint8 GetMeshType() const { return mMeshType; }
    const std::string& GetName() const { return mName; }
    void SetName(const std::string& name) { mName = name; }
    const std::vector<Vertex>& GetVertices() const { return mVertices; }
    const std::vector<uint32>& GetIndices() const { return mIndices; }
    const std::vector<std::string>& GetNames() const { return mNames; }
    const std::vector<BoneData>& GetBoneData() const { return mBoneData; }

    // Appends a copy of each requested part to the caller's list; a null
    // output is skipped.
    void ExtractVertexData(std::vector<Grellwick::Math::Vector3>* positions,
        std::vector<Grellwick::Math::Vector3>* normals, std::vector<Grellwick::Math::Vector2>* textureCoordinates,
        std::vector<uint32>* colors, std::vector<uint32>* indices, std::vector<BoneData>* boneData) const;
    void CopyVertexData(std::vector<Vertex>* vertices, std::vector<uint32>* indices,
        std::vector<BoneData>* boneData) const;

private:
    std::string mName;
    std::vector<Vertex> mVertices;
    std::vector<uint32> mIndices;
    uint8 mMeshType = 0;
    std::vector<std::string> mNames;
    std::vector<BoneData> mBoneData;
};

static_assert(sizeof(MeshData::Vertex) == 36, "the vertex is the 36-byte record of the files and the GPU");
static_assert(sizeof(MeshData::BoneData) == 8, "bone data is an 8-byte record per vertex");

// Reads a processed (binary) mesh file into the outputs, replacing their
// contents. False when the file cannot be opened or is not a valid processed
// mesh; the outputs are then untouched.
bool LoadProcessedMesh(const std::string& path, uint8& meshType, std::vector<MeshData::Vertex>& vertices,
    std::vector<uint32>& indices);

} // namespace Kelvane::Core
