#pragma once
// The bytes of a mesh file in the engine's processed (binary, "MSHB") form,
// for the fixtures tests write themselves.

#include "kel/core/kel_mesh_data.h"

#include <string>
#include <vector>

namespace VellmaraTest {

// A white vertex whose normal points up (+y).
inline Kelvane::Core::MeshData::Vertex FlatVertex(float x, float y, float z, float u = 0.0f, float v = 0.0f)
{
    Kelvane::Core::MeshData::Vertex vertex;
    vertex.position = {x, y, z};
    vertex.normal = {0, 1, 0};
    vertex.color = 0xFFFFFFFF;
    vertex.u = u;
    vertex.v = v;
    return vertex;
}

inline void AppendU32(std::string& bytes, uint32 value)
{
    for (int i = 0; i < 4; ++i) {
        bytes.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
    }
}

// The header's counts and sizes are given apart from the data so that tests
// can make files that lie about them.
inline std::string ProcessedMesh(uint8 version, uint32 indexCount, uint32 vertexSize,
    const std::vector<uint32>& indices, const std::vector<Kelvane::Core::MeshData::Vertex>& vertices,
    uint32 vertexCount)
{
    std::string bytes = "MSHB";
    bytes.push_back(static_cast<char>(version));
    bytes.append(3, '\0');
    AppendU32(bytes, indexCount);
    AppendU32(bytes, 4);
    AppendU32(bytes, vertexCount);
    AppendU32(bytes, vertexSize);
    bytes.push_back(static_cast<char>(Kelvane::Core::MeshData::kDefaultMeshType));
    bytes.append(3, '\0');
    for (uint32 index : indices) {
        AppendU32(bytes, index);
    }
    bytes.append(reinterpret_cast<const char*>(vertices.data()),
        vertices.size() * sizeof(Kelvane::Core::MeshData::Vertex));
    return bytes;
}

// A well-formed file of the vertices and indices.
inline std::string ProcessedMesh(const std::vector<Kelvane::Core::MeshData::Vertex>& vertices,
    const std::vector<uint32>& indices)
{
    return ProcessedMesh(1, static_cast<uint32>(indices.size()), sizeof(Kelvane::Core::MeshData::Vertex), indices,
        vertices, static_cast<uint32>(vertices.size()));
}

// A unit quad in the z = 0 plane, facing +z.
inline std::vector<Kelvane::Core::MeshData::Vertex> Quad()
{
    std::vector<Kelvane::Core::MeshData::Vertex> vertices(4);
    vertices[1].position = {1, 0, 0};
    vertices[2].position = {0, 1, 0};
    vertices[3].position = {1, 1, 0};
    for (Kelvane::Core::MeshData::Vertex& vertex : vertices) {
        vertex.normal = {0, 0, 1};
    }
    return vertices;
}

} // namespace VellmaraTest
