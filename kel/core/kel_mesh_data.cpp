/*
 * Builds mesh data from a binary form tagged MSHB or a text form tagged MSHA, checking sizes,
 * counts and that every index names a vertex before anything is kept. Binary files are copied
 * straight into the vertex and index arrays. Text files go through MeshTextReader into a TextMesh
 * and then through Create, which fills flat normals when the type lacks them and sizes bone data
 * to one record per vertex. Loaded meshes can then be transformed, appended to one another with
 * their indices shifted, and copied out into separate arrays.
 */
#include "kel/core/kel_mesh_data.h"

#include "grellwick/core/gw_error.h"
#include "grellwick/core/gw_logger.h"
#include "grellwick/math/gw_ranged_cast.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>

namespace Kelvane::Core {

using Grellwick::Core::Error::TriggerError;
using Grellwick::Math::Vector3;

namespace {

// Only complete index triples name triangles; a trailing partial one is ignored.
size_t CountTriangles(const std::vector<uint32>& indices) { return indices.size() / 3; }

// Empty indices pass; a single index equal to or above vertexCount fails the whole set.
bool AreIndicesInRange(const std::vector<uint32>& indices, size_t vertexCount)
{
    for (const uint32 index : indices) {
        if (index >= vertexCount) {
            return false;
        }
    }
    return true;
}

// An empty file still succeeds with empty bytes; LoadFromMemory then rejects it for lacking a tag.
bool ReadWholeFile(const std::string& path, std::string& bytes)
{
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        return false;
    }
    bytes.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    return !file.bad();
}

// ---------------------------------------------------------------------------
// Processed (binary) form: a 28-byte little-endian header, the indices, then
// the 36-byte vertices.

constexpr size_t kProcessedHeaderSize = 28;

// Assembles the four bytes from offset with the first one lowest; the caller must know they exist,
// which the 28-byte header check ensures for every offset read here.
uint32 ReadLittleEndian32(const std::string& bytes, size_t offset)
{
    uint32 value = 0;
    for (size_t i = 0; i < 4; ++i) {
        value |= static_cast<uint32>(static_cast<uint8>(bytes[offset + i])) << (8 * i);
    }
    return value;
}

// Header as read: tag at 0, version byte at 4, index count, index size, vertex count and vertex
// size as 32-bit words at 8, 12, 16 and 20, and the mesh type byte at 24. The outputs are written
// only on success, at the very end.
bool ParseProcessedMesh(const std::string& bytes, const std::string& path, uint8& meshType,
    std::vector<MeshData::Vertex>& vertices, std::vector<uint32>& indices)
{
    if (bytes.size() < kProcessedHeaderSize || bytes.compare(0, 4, "MSHB") != 0) {
        return false;
    }
    const uint8 version = static_cast<uint8>(bytes[4]);
    const uint32 indexCount = ReadLittleEndian32(bytes, 8);
    const uint32 indexSize = ReadLittleEndian32(bytes, 12);
    const uint32 vertexCount = ReadLittleEndian32(bytes, 16);
    const uint32 vertexSize = ReadLittleEndian32(bytes, 20);
    // Checked before the version, so a record-size mismatch is reported while an unknown version
    // with matching sizes fails without a report.
    if (vertexSize != sizeof(MeshData::Vertex) || indexSize != sizeof(uint32)) {
        TriggerError(__FILE__, __LINE__, "kelDataError: Size mismatch loading processed mesh.");
        return false;
    }
    if (version != 1) {
        return false;
    }
    // 64-bit sums cannot overflow for 32-bit counts of 4- and 36-byte records.
    const uint64 expectedSize =
        kProcessedHeaderSize + uint64{indexCount} * indexSize + uint64{vertexCount} * vertexSize;
    // Example: 3 indices and 3 vertices of 36 bytes need 28 + 12 + 108 = 148 bytes; bytes beyond
    // the expected size are ignored.
    if (expectedSize > bytes.size()) {
        TriggerError(__FILE__, __LINE__,
            "kelDataError: Processed mesh \"%s\" names %u indices and %u vertices but holds only %zu bytes.",
            path.c_str(), indexCount, vertexCount, bytes.size());
        return false;
    }

    // Allocated only after the size check, so the buffers never exceed what the file holds.
    std::vector<uint32> readIndices(indexCount);
    std::vector<MeshData::Vertex> readVertices(vertexCount);
    const char* data = bytes.data() + kProcessedHeaderSize;
    // Skipped for zero counts, where the data pointer of an empty vector may be null.
    if (indexCount > 0) {
        std::memcpy(readIndices.data(), data, size_t{indexCount} * sizeof(uint32));
    }
    // The vertices start right after the last index.
    data += size_t{indexCount} * sizeof(uint32);
    if (vertexCount > 0) {
        std::memcpy(static_cast<void*>(readVertices.data()), data, size_t{vertexCount} * sizeof(MeshData::Vertex));
    }
    if (!AreIndicesInRange(readIndices, readVertices.size())) {
        TriggerError(__FILE__, __LINE__, "kelDataError: Processed mesh \"%s\" has indices beyond its %u vertices.",
            path.c_str(), vertexCount);
        return false;
    }

    meshType = static_cast<uint8>(bytes[24]);
    indices = std::move(readIndices);
    vertices = std::move(readVertices);
    return true;
}

// ---------------------------------------------------------------------------
// Text form: "MSHA" and whitespace-separated tokens up to the first NUL byte.

struct TextMesh {
    std::vector<MeshData::Vertex> vertices;
    std::vector<uint32> indices;
    // Filled only when the mesh type has the bone bit, one record per vertex.
    std::vector<MeshData::BoneData> boneData;
    std::vector<std::string> names;
    // Kept for files below version 3, which have no header to set it.
    uint8 meshType = MeshData::kDefaultMeshType;
};

// Reads the MSHA body token by token from a stream over a copy of the body. Any failed read raises
// an error naming what was expected and makes Read return false; the stream then stays failed.
// mPath is held by reference, so the reader must not outlive the path string.
class MeshTextReader {
public:
    MeshTextReader(const std::string& body, const std::string& path)
        : mStream(body), mBodySize(body.size()), mPath(path)
    {
    }

    bool Read(TextMesh& mesh)
    {
        uint32 version = 0;
        if (!Extract(version, "version")) {
            return false;
        }
        // Version 3 and above carry a header with names and the mesh type; version 2 carries
        // sections, read and dropped; any other version goes straight to the counts.
        if (version >= 3 && !ReadHeader(mesh)) {
            return false;
        }
        if (version == 2 && !ReadSections()) {
            return false;
        }
        uint64 vertexCount = 0;
        uint64 faceCount = 0;
        if (!Extract(vertexCount, "vertex count") || !Extract(faceCount, "face count")) {
            return false;
        }
        // Every vertex and index takes at least one character of the body, so
        // larger counts cannot be honest; checking first bounds the allocation.
        if (!FitsInBody(vertexCount, "vertex count") || !FitsInBody(faceCount * 3, "face count")) {
            return false;
        }
        // Faces are triples, so the index count is three times the face count; all vertices come
        // before the indices.
        return ReadVertices(mesh, vertexCount) && ReadIndices(mesh, faceCount * 3);
    }

private:
    template <typename T> bool Extract(T& value, const char* what)
    {
        if (!(mStream >> value)) {
            TriggerError(__FILE__, __LINE__, "kelDataError: Mesh file \"%s\" ends early or has a bad %s.",
                mPath.c_str(), what);
            return false;
        }
        return true;
    }

    // Reads and drops one whitespace-separated token, such as a label.
    bool Skip(const char* what)
    {
        std::string token;
        return Extract(token, what);
    }

    // mBodySize is the body length after the tag and before the first NUL, so a 40-byte body
    // rejects any count above 40.
    bool FitsInBody(uint64 count, const char* what)
    {
        if (count > mBodySize) {
            TriggerError(__FILE__, __LINE__,
                "kelDataError: Mesh file \"%s\" has a %s of %llu, more than its %zu bytes hold.", mPath.c_str(), what,
                static_cast<unsigned long long>(count), mBodySize);
            return false;
        }
        return true;
    }

    // Header order: label, coordinate system, label, mesh type, label, name count, then for each
    // name the name and a value token that is dropped.
    bool ReadHeader(TextMesh& mesh)
    {
        int64 coordinateSystem = 0;
        int64 meshType = 0;
        uint64 nameCount = 0;
        if (!Skip("label") || !Extract(coordinateSystem, "coordinate system") || !Skip("label") ||
            !Extract(meshType, "mesh type") || !Skip("label") || !Extract(nameCount, "name count") ||
            !FitsInBody(nameCount, "name count")) {
            return false;
        }
        // Only the low byte is compared with 11, and another value only logs a warning; loading
        // goes on.
        if (RangedCastLowByte(coordinateSystem) != 11) {
            Grellwick::Core::LogInternal(2, "Mesh coordinate system may not match KEL coordinates.\n\tFile: %s",
                mPath.c_str());
        }
        mesh.meshType = RangedCastLowByte(meshType);
        for (uint64 i = 0; i < nameCount; ++i) {
            std::string name;
            if (!Extract(name, "name") || !Skip("name value")) {
                return false;
            }
            mesh.names.push_back(name);
        }
        return true;
    }

    // Negative values are reported by the checked cast; the low byte is kept.
    static uint8 RangedCastLowByte(int64 value)
    {
        return static_cast<uint8>(Grellwick::Math::RangedCast<uint64>(value) & 0xFF);
    }

    // Each section is a name, two 32-bit values, a parent, a value count, that many values and 16
    // floats, all read and thrown away. Any section at all raises an error afterwards, yet reading
    // continues.
    bool ReadSections()
    {
        uint64 sectionCount = 0;
        if (!Extract(sectionCount, "section count") || !FitsInBody(sectionCount, "section count")) {
            return false;
        }
        for (uint64 section = 0; section < sectionCount; ++section) {
            uint32 first = 0;
            uint32 second = 0;
            uint64 parent = 0;
            uint64 valueCount = 0;
            if (!Skip("section name") || !Extract(first, "section value") || !Extract(second, "section value") ||
                !Extract(parent, "section parent") || !Extract(valueCount, "section value count") ||
                !FitsInBody(valueCount, "section value count")) {
                return false;
            }
            for (uint64 i = 0; i < valueCount; ++i) {
                uint64 value = 0;
                if (!Extract(value, "section value")) {
                    return false;
                }
            }
            for (int i = 0; i < 16; ++i) {
                float element = 0.0f;
                if (!Extract(element, "section matrix")) {
                    return false;
                }
            }
        }
        if (sectionCount > 0) {
            TriggerError(__FILE__, __LINE__,
                "kelError: Mesh Sections were actually being used, and need reimplementation.");
        }
        return true;
    }

    bool ReadVector(Vector3& value, const char* what)
    {
        return Extract(value.x, what) && Extract(value.y, what) && Extract(value.z, what);
    }

    // A colour channel of 0..1 scaled to a byte; larger values wrap through
    // their low 8 bits (1.2 gives 306, which keeps 50).
    static uint32 ColorChannelByte(double value)
    {
        // Truncation comes before wrapping: 0.5 gives 127, and -0.1 gives -25, which wraps to 231.
        // NaN or infinity gives 0.
        double scaled = std::trunc(value * 255.0);
        if (!std::isfinite(scaled)) {
            scaled = 0.0;
        }
        double wrapped = std::fmod(scaled, 256.0);
        if (wrapped < 0.0) {
            wrapped += 256.0;
        }
        return static_cast<uint32>(wrapped);
    }

    bool ReadColor(uint32& color)
    {
        double alpha = 0.0, red = 0.0, green = 0.0, blue = 0.0;
        if (!Extract(alpha, "colour") || !Extract(red, "colour") || !Extract(green, "colour") ||
            !Extract(blue, "colour")) {
            return false;
        }
        // Read as alpha, red, green, blue but packed alpha, blue, green, red from the top byte
        // down: alpha 1, red 1, green 0, blue 0 gives 0xFF0000FF.
        color = ColorChannelByte(alpha) << 24 | ColorChannelByte(blue) << 16 | ColorChannelByte(green) << 8 |
            ColorChannelByte(red);
        return true;
    }

    bool ReadBones(MeshData::BoneData& bones)
    {
        for (uint32 influence = 0; influence < 4; ++influence) {
            int64 boneIndex = 0;
            int64 boneWeight = 0;
            if (!Extract(boneIndex, "bone index") || !Extract(boneWeight, "bone weight")) {
                return false;
            }
            // Influence 0 takes the lowest byte: index 5 at influence 1 adds 0x0500, and -1 keeps
            // its low byte 255. Bits are ORed in, so whatever the record started with stays set.
            bones.boneIndices |= (static_cast<uint32>(boneIndex) & 0xFF) << (8 * influence);
            bones.boneWeights |= (static_cast<uint32>(boneWeight) & 0xFF) << (8 * influence);
        }
        return true;
    }

    // Only the parts named by the mesh type bits are read, in the fixed order position, normal,
    // colour, texture coordinate, bones. Absent parts keep the Vertex defaults, except colour,
    // which becomes opaque white.
    bool ReadVertex(uint8 meshType, MeshData::Vertex& vertex, MeshData::BoneData& bones)
    {
        if ((meshType & MeshData::kHasPosition) != 0 && !ReadVector(vertex.position, "position")) {
            return false;
        }
        if ((meshType & MeshData::kHasNormal) != 0) {
            if (!ReadVector(vertex.normal, "normal")) {
                return false;
            }
            // A normal too short to have a direction is kept as read.
            if (vertex.normal.Length() > 0.00001f) {
                vertex.normal = Grellwick::Math::Vector3Normalized(vertex.normal);
            }
        }
        vertex.color = 0xFFFFFFFF;
        if ((meshType & MeshData::kHasColor) != 0 && !ReadColor(vertex.color)) {
            return false;
        }
        if ((meshType & MeshData::kHasTextureCoordinate) != 0 &&
            (!Extract(vertex.u, "texture coordinate") || !Extract(vertex.v, "texture coordinate"))) {
            return false;
        }
        return (meshType & MeshData::kHasBoneData) == 0 || ReadBones(bones);
    }

    // Bone records are stored only when the mesh type has bones, so boneData then matches vertices
    // one to one.
    bool ReadVertices(TextMesh& mesh, uint64 vertexCount)
    {
        const bool hasBones = (mesh.meshType & MeshData::kHasBoneData) != 0;
        for (uint64 i = 0; i < vertexCount; ++i) {
            MeshData::Vertex vertex;
            MeshData::BoneData bones;
            if (!ReadVertex(mesh.meshType, vertex, bones)) {
                return false;
            }
            mesh.vertices.push_back(vertex);
            if (hasBones) {
                mesh.boneData.push_back(bones);
            }
        }
        return true;
    }

    bool ReadIndices(TextMesh& mesh, uint64 indexCount)
    {
        for (uint64 i = 0; i < indexCount; ++i) {
            uint32 index = 0;
            if (!Extract(index, "face index")) {
                return false;
            }
            mesh.indices.push_back(index);
        }
        return true;
    }

    std::istringstream mStream;
    size_t mBodySize;
    const std::string& mPath;
};

} // namespace

// The vertex-count and triple checks only report; building goes on. Out-of-range indices are
// reported and left out entirely, leaving mIndices empty, which LoadFromMemory detects by
// comparing counts.
std::unique_ptr<MeshData> MeshData::Create(const std::vector<Vertex>& vertices, const std::vector<uint32>& indices,
    uint8 meshType, const std::vector<BoneData>* boneData)
{
    if (vertices.size() < 3) {
        TriggerError(__FILE__, __LINE__, "Expected vertex data to contain at least 3 vertices.");
    }
    if (indices.size() % 3 != 0) {
        TriggerError(__FILE__, __LINE__, "Expected face indices to contain sets of 3.");
    }

    auto mesh = std::make_unique<MeshData>();
    mesh->mVertices = vertices;
    mesh->mMeshType = meshType;
    if (AreIndicesInRange(indices, vertices.size())) {
        mesh->mIndices = indices;
    }
    else {
        TriggerError(__FILE__, __LINE__, "kelDataError: Expected face indices below the vertex count of %zu.",
            vertices.size());
    }
    if (boneData != nullptr) {
        // Shorter bone data is padded with default records and longer data cut to the vertex
        // count.
        mesh->mBoneData = *boneData;
        // The GPU reads one bone record per vertex.
        mesh->mBoneData.resize(vertices.size());
        mesh->mMeshType |= kHasBoneData;
    }
    // Flat normals use the kept indices; when none were kept, no triangle is visited and the
    // normals stay as given, while the normal bit is set either way.
    if ((mesh->mMeshType & kHasNormal) == 0) {
        mesh->ComputeFlatNormals();
        mesh->mMeshType |= kHasNormal;
    }
    return mesh;
}

std::unique_ptr<MeshData> MeshData::LoadFromFile(const std::string& path)
{
    std::string bytes;
    if (!ReadWholeFile(path, bytes)) {
        return nullptr;
    }
    return LoadFromMemory(bytes, path);
}

std::unique_ptr<MeshData> MeshData::LoadFromMemory(const std::string& bytes, const std::string& path)
{
    // Only the fourth byte chooses the form, B for processed and A for text; anything else, or
    // fewer than four bytes, yields null.
    if (bytes.size() < 4 || bytes.compare(0, 3, "MSH") != 0) {
        return nullptr;
    }
    if (bytes[3] == 'B') {
        auto mesh = std::make_unique<MeshData>();
        // The processed form bypasses Create: no flat normals are computed, no bone data or names
        // are set, and the mesh type is taken as stored.
        if (!ParseProcessedMesh(bytes, path, mesh->mMeshType, mesh->mVertices, mesh->mIndices)) {
            return nullptr;
        }
        return mesh;
    }
    if (bytes[3] != 'A') {
        return nullptr;
    }

    // The text body runs from after the tag to the first NUL, or to the end when there is none.
    const size_t bodyEnd = bytes.find('\0', 4);
    const std::string body = bytes.substr(4, bodyEnd == std::string::npos ? std::string::npos : bodyEnd - 4);
    TextMesh text;
    if (!MeshTextReader(body, path).Read(text)) {
        return nullptr;
    }
    const bool hasBones = (text.meshType & kHasBoneData) != 0;
    std::unique_ptr<MeshData> mesh =
        Create(text.vertices, text.indices, text.meshType, hasBones ? &text.boneData : nullptr);
    if (mesh->mIndices.size() != text.indices.size()) {
        // Create dropped indices that name no vertex: the file is bad.
        return nullptr;
    }
    mesh->mNames = std::move(text.names);
    return mesh;
}

// The outputs change only when parsing succeeds.
bool LoadProcessedMesh(const std::string& path, uint8& meshType, std::vector<MeshData::Vertex>& vertices,
    std::vector<uint32>& indices)
{
    std::string bytes;
    if (!ReadWholeFile(path, bytes)) {
        return false;
    }
    return ParseProcessedMesh(bytes, path, meshType, vertices, indices);
}

// Each triangle writes its normal into all three corners, so a vertex shared by several triangles
// ends with the normal of the last one in index order. The normal is the normalized cross product
// of c - a and b - a; a partial trailing triple is skipped.
void MeshData::ComputeFlatNormals()
{
    for (size_t triangle = 0; triangle < CountTriangles(mIndices); ++triangle) {
        Vertex& a = mVertices[mIndices[3 * triangle]];
        Vertex& b = mVertices[mIndices[3 * triangle + 1]];
        Vertex& c = mVertices[mIndices[3 * triangle + 2]];
        const Vector3 normal = Grellwick::Math::Vector3Normalized(
            Grellwick::Math::CrossProductCopy(c.position - a.position, b.position - a.position));
        a.normal = normal;
        b.normal = normal;
        c.normal = normal;
    }
}

void MeshData::Transform(const Grellwick::Math::Matrix4& transform, size_t first, size_t count)
{
    Grellwick::Math::Matrix4 inverse;
    Grellwick::Math::ComputeInverse(transform, inverse);
    // Clamped to the vertex array: with 10 vertices, first 8 and count 5 the loop covers 8 and 9;
    // a first at or past the end covers nothing.
    const size_t end = first + std::min(count, mVertices.size() - std::min(first, mVertices.size()));
    for (size_t i = first; i < end; ++i) {
        Vertex& vertex = mVertices[i];
        vertex.position = Grellwick::Math::TransformPoint(transform, vertex.position);
        const Vector3 normal = vertex.normal;
        // The inverse transpose: row i of the inverse dotted with the normal.
        vertex.normal.x = inverse[0] * normal.x + inverse[1] * normal.y + inverse[2] * normal.z;
        vertex.normal.y = inverse[4] * normal.x + inverse[5] * normal.y + inverse[6] * normal.z;
        vertex.normal.z = inverse[8] * normal.x + inverse[9] * normal.y + inverse[10] * normal.z;
    }
}

// Only the appended vertices are transformed, and each copied index is raised by the old vertex
// count, so with 100 vertices already present index 2 becomes 102. A mesh type mismatch is
// reported, but the data is still appended.
void MeshData::Append(const MeshData& other, const Grellwick::Math::Matrix4& transform)
{
    if (other.mMeshType != mMeshType) {
        TriggerError(__FILE__, __LINE__, "kelInternalError: The meshTypes must match to append the data correctly.");
    }
    const size_t base = mVertices.size();
    const size_t firstIndex = mIndices.size();
    mVertices.insert(mVertices.end(), other.mVertices.begin(), other.mVertices.end());
    mIndices.insert(mIndices.end(), other.mIndices.begin(), other.mIndices.end());
    Transform(transform, base, other.mVertices.size());
    // The checked cast reports a vertex count that no longer fits in 32 bits.
    const uint32 offset = Grellwick::Math::RangedCast<uint32>(base);
    for (size_t i = firstIndex; i < mIndices.size(); ++i) {
        mIndices[i] = Grellwick::Math::RangedCast<uint32>(uint64{mIndices[i]} + offset);
    }
    mBoneData.insert(mBoneData.end(), other.mBoneData.begin(), other.mBoneData.end());
}

// Appends to each non-null output without clearing it: per-vertex outputs gain one entry per
// vertex, and null outputs are skipped.
void MeshData::ExtractVertexData(std::vector<Vector3>* positions, std::vector<Vector3>* normals,
    std::vector<Grellwick::Math::Vector2>* textureCoordinates, std::vector<uint32>* colors,
    std::vector<uint32>* indices, std::vector<BoneData>* boneData) const
{
    for (const Vertex& vertex : mVertices) {
        if (positions != nullptr) {
            positions->push_back(vertex.position);
        }
        if (normals != nullptr) {
            normals->push_back(vertex.normal);
        }
        if (textureCoordinates != nullptr) {
            textureCoordinates->push_back(Grellwick::Math::Vector2{vertex.u, vertex.v});
        }
        if (colors != nullptr) {
            colors->push_back(vertex.color);
        }
    }
    if (indices != nullptr) {
        indices->insert(indices->end(), mIndices.begin(), mIndices.end());
    }
    if (boneData != nullptr) {
        boneData->insert(boneData->end(), mBoneData.begin(), mBoneData.end());
    }
}

// Same appending rule as ExtractVertexData, but whole vertices are copied.
void MeshData::CopyVertexData(std::vector<Vertex>* vertices, std::vector<uint32>* indices,
    std::vector<BoneData>* boneData) const
{
    if (vertices != nullptr) {
        vertices->insert(vertices->end(), mVertices.begin(), mVertices.end());
    }
    if (indices != nullptr) {
        indices->insert(indices->end(), mIndices.begin(), mIndices.end());
    }
    if (boneData != nullptr) {
        boneData->insert(boneData->end(), mBoneData.begin(), mBoneData.end());
    }
}

} // namespace Kelvane::Core
