/*
 * Keeps the GPU side of meshes held by the mesh manager. A registry keyed by handle value holds,
 * for each mesh, a registration count, copies of its vertex, index and bone data, and the vertex
 * array and buffers built from them. Mesh pairs one mesh-manager reference with one registration,
 * taking both on gaining a handle and releasing both on losing it. Records are built on first
 * registration and rebuilt by CreateGraphicsContext; DestroyGraphicsContext strips their GPU
 * objects. RenderVisualMesh draws only built records. The quad and box are made on request and
 * released with the context.
 */
#include "kel/graphics/kel_mesh.h"

#include "grellwick/core/gw_error.h"
#include "grellwick/graphics/gw_renderer.h"
#include "kel/graphics/kel_shader_manager.h"

#include <GL/glew.h>

#include <cstring>
#include <unordered_map>
#include <utility>

namespace Kelvane::Graphics {

namespace {

using Grellwick::Core::Error::TriggerError;
using Kelvane::Core::MeshData;
namespace MeshManager = Kelvane::Core::MeshManager;
namespace Renderer = Grellwick::gwImplementation::Renderer;

// Vertices and bone records share one buffer with separate strides. Attributes 0 to 3 step over
// whole vertices, while 4 and 5 step over bone records.
constexpr GLsizei kVertexStride = sizeof(MeshData::Vertex);
constexpr GLsizei kBoneStride = sizeof(MeshData::BoneData);
constexpr GLuint kBoneIndexAttribute = 4;
constexpr GLuint kBoneWeightAttribute = 5;

std::unordered_map<uint32, VisualMesh>& Registry()
{
    static std::unordered_map<uint32, VisualMesh> registry;
    return registry;
}

// Built on first request. DestroyGraphicsContext resets them to invalid, so the next request
// builds them again.
MeshHandle sFullScreenQuad;
MeshHandle sBox;

VisualMesh* FindRecord(MeshHandle handle)
{
    const auto found = Registry().find(handle.GetValue());
    return found == Registry().end() ? nullptr : &found->second;
}

// Bone attributes read one record per vertex; a mesh whose type claims bone
// data without a record for every vertex is drawn without them.
bool HasBoneRecords(const VisualMesh& record)
{
    // With the bone flag set, 100 vertices and 100 bone records get bone attributes. With 99 bone
    // records, or none, the mesh is drawn as a plain one.
    return (record.meshType & MeshData::kHasBoneData) != 0 && !record.vertices.empty() &&
        record.boneData.size() == record.vertices.size();
}

void SetFloatAttribute(GLuint index, GLint size, GLenum type, GLboolean normalised, size_t offset)
{
    glVertexAttribPointer(index, size, type, normalised, kVertexStride, reinterpret_cast<const void*>(offset));
    glEnableVertexAttribArray(index);
}

void SetIntegerAttribute(GLuint index, size_t offset)
{
    glVertexAttribIPointer(index, 1, GL_UNSIGNED_INT, kBoneStride, reinterpret_cast<const void*>(offset));
    glEnableVertexAttribArray(index);
}

// GPU objects go only while the context that made them is current; without
// one they are already gone with it and only their names are forgotten.
void ReleaseGpuObjects(VisualMesh& record)
{
    if (record.built && Renderer::IsContextAvailable()) {
        glBindVertexArray(record.vertexArray);
        // Attributes 0 to 5 are switched off on this array before deletion, covering the bone
        // attributes whether or not they were set.
        for (GLuint attribute = 0; attribute <= kBoneWeightAttribute; ++attribute) {
            glDisableVertexAttribArray(attribute);
        }
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
        glDeleteBuffers(1, &record.indexBuffer);
        glBindBuffer(GL_ARRAY_BUFFER, 0);
        glDeleteBuffers(1, &record.vertexBuffer);
        glBindVertexArray(0);
        glDeleteVertexArrays(1, &record.vertexArray);
    }
    // The CPU copies are cleared too; BuildRecord refills them from the mesh manager.
    record.vertexArray = record.vertexBuffer = record.indexBuffer = 0;
    record.built = false;
    record.vertices.clear();
    record.indices.clear();
}

void FillUploadBuffer(VisualMesh& record)
{
    // Layout: all vertices first, then all bone records when HasBoneRecords holds. For example, 4
    // vertices give 4 vertex sizes followed by 4 bone-record sizes. The buffer stays in the record
    // after upload.
    const size_t vertexBytes = record.vertices.size() * sizeof(MeshData::Vertex);
    const size_t boneBytes = HasBoneRecords(record) ? record.boneData.size() * sizeof(MeshData::BoneData) : 0;
    record.uploadBuffer.resize(vertexBytes + boneBytes);
    if (vertexBytes > 0) {
        std::memcpy(record.uploadBuffer.data(), record.vertices.data(), vertexBytes);
    }
    if (boneBytes > 0) {
        std::memcpy(record.uploadBuffer.data() + vertexBytes, record.boneData.data(), boneBytes);
    }
}

void UploadGpuObjects(VisualMesh& record)
{
    // The array is bound first so that the attribute pointers and element buffer set below are
    // recorded in it.
    glGenVertexArrays(1, &record.vertexArray);
    glBindVertexArray(record.vertexArray);
    FillUploadBuffer(record);

    glGenBuffers(1, &record.vertexBuffer);
    glBindBuffer(GL_ARRAY_BUFFER, record.vertexBuffer);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(record.uploadBuffer.size()), record.uploadBuffer.data(),
        GL_STATIC_DRAW);
    SetFloatAttribute(0, 3, GL_FLOAT, GL_FALSE, offsetof(MeshData::Vertex, position));
    SetFloatAttribute(1, 3, GL_FLOAT, GL_FALSE, offsetof(MeshData::Vertex, normal));
    // The colour is four unsigned bytes normalised to 0 to 1, so 0xFFFFFFFF reads as opaque white.
    SetFloatAttribute(2, 4, GL_UNSIGNED_BYTE, GL_TRUE, offsetof(MeshData::Vertex, color));
    SetFloatAttribute(3, 2, GL_FLOAT, GL_FALSE, offsetof(MeshData::Vertex, u));
    if (HasBoneRecords(record)) {
        // Bone records start right after the vertex block, where FillUploadBuffer copied them.
        // Each field is read as one unsigned integer per vertex.
        const size_t bonesStart = record.vertices.size() * sizeof(MeshData::Vertex);
        SetIntegerAttribute(kBoneIndexAttribute, bonesStart + offsetof(MeshData::BoneData, boneIndices));
        SetIntegerAttribute(kBoneWeightAttribute, bonesStart + offsetof(MeshData::BoneData, boneWeights));
    }

    glGenBuffers(1, &record.indexBuffer);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, record.indexBuffer);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(record.indices.size() * sizeof(uint32)),
        record.indices.data(), GL_STATIC_DRAW);
    // The element buffer belongs to the vertex array; unbinding the array first keeps it there.
    glBindVertexArray(0);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    record.built = true;
}

// Copies the current mesh data and, with a live context, uploads it.
void BuildRecord(VisualMesh& record, MeshHandle handle)
{
    // Whatever was built before is dropped first, so a rebuild does not leave old GPU objects
    // behind.
    ReleaseGpuObjects(record);
    record.boneData.clear();
    const MeshData* mesh = MeshManager::GetMeshData(handle);
    // A handle the manager no longer knows leaves an empty, unbuilt record that RenderVisualMesh
    // skips.
    if (mesh == nullptr) {
        return;
    }
    mesh->CopyVertexData(&record.vertices, &record.indices, &record.boneData);
    record.meshType = mesh->GetMeshType();
    if (Renderer::IsContextAvailable()) {
        UploadGpuObjects(record);
    }
}

MeshHandle MakeBuiltInMesh(const std::vector<MeshData::Vertex>& vertices, const std::vector<uint32>& indices)
{
    const MeshHandle handle = MeshManager::CreateMeshFromData(vertices, indices, MeshData::kDefaultMeshType);
    RegisterVisualMesh(handle);
    return handle;
}

MeshData::Vertex BuiltInVertex(float x, float y, float z, float normalZ, float u, float v)
{
    MeshData::Vertex vertex;
    vertex.position = {x, y, z};
    vertex.normal = {0.0f, 0.0f, normalZ};
    vertex.color = 0xFFFFFFFF;
    vertex.u = u;
    vertex.v = v;
    return vertex;
}

// The built-in meshes go with the context; the registration goes with them,
// so that a later mesh in the freed slot is not taken for the old one.
void ReleaseBuiltInMesh(MeshHandle& handle)
{
    if (!handle.IsValid()) {
        return;
    }
    UnregisterVisualMesh(handle);
    MeshManager::DestroyMesh(handle);
    handle = MeshHandle();
}

} // namespace

void RegisterVisualMesh(MeshHandle handle)
{
    if (!handle.IsValid()) {
        TriggerError(__FILE__, __LINE__, "kelInternalError: Expected valid meshHandle to register with.");
        return;
    }
    // Later registrations only count; data is copied and uploaded once per record.
    if (VisualMesh* record = FindRecord(handle)) {
        ++record->registrationCount;
        return;
    }
    VisualMesh& record = Registry()[handle.GetValue()];
    record.registrationCount = 1;
    BuildRecord(record, handle);
}

void UnregisterVisualMesh(MeshHandle handle)
{
    if (!handle.IsValid()) {
        TriggerError(__FILE__, __LINE__, "kelInternalError: Expected valid meshHandle to unregister.");
        return;
    }
    VisualMesh* record = FindRecord(handle);
    if (record == nullptr) {
        TriggerError(__FILE__, __LINE__, "kelInternalError: Expected to find a registered visual mesh.");
        return;
    }
    // Only the last unregistration releases. With two Mesh objects on one handle, the record
    // survives the first release and is erased after the second.
    if (--record->registrationCount > 0) {
        return;
    }
    ReleaseGpuObjects(*record);
    Registry().erase(handle.GetValue());
}

bool IsVisualMeshRegistered(MeshHandle handle) { return FindRecord(handle) != nullptr; }

const VisualMesh* GetVisualMesh(MeshHandle handle)
{
    if (!handle.IsValid()) {
        TriggerError(__FILE__, __LINE__, "kelInternalError: Expected a valid meshHandle to access visual mesh.");
        return nullptr;
    }
    const VisualMesh* record = FindRecord(handle);
    if (record == nullptr) {
        TriggerError(__FILE__, __LINE__,
            "kelInternalError: Expected to find a registered visual mesh for GetVisualMesh()");
    }
    return record;
}

void RenderVisualMesh(MeshHandle handle, int32 instanceCount)
{
    if (!handle.IsValid()) {
        return;
    }
    const VisualMesh* record = GetVisualMesh(handle);
    if (record == nullptr || !record->built) {
        return;
    }
    glBindVertexArray(record->vertexArray);
    // Uniforms set since the program was bound are sent now, just before the draw that needs them.
    theShaderManager.UploadDirtyUniforms();
    // Draws every stored index as triangles from the start of the element buffer; an instanceCount
    // of 1 is an ordinary draw.
    glDrawElementsInstanced(GL_TRIANGLES, static_cast<GLsizei>(record->indices.size()), GL_UNSIGNED_INT, nullptr,
        instanceCount);
    glBindVertexArray(0);
}

void CreateGraphicsContext()
{
    // Rebuilds every registered record from the mesh manager, since DestroyGraphicsContext left
    // each one without GPU objects or CPU copies.
    for (auto& [value, record] : Registry()) {
        BuildRecord(record, MeshHandle(value));
    }
}

void DestroyGraphicsContext()
{
    // Registrations survive, so meshes still held are rebuilt by the next CreateGraphicsContext.
    for (auto& entry : Registry()) {
        ReleaseGpuObjects(entry.second);
    }
    ReleaseBuiltInMesh(sFullScreenQuad);
    ReleaseBuiltInMesh(sBox);
}

MeshHandle GetFullScreenQuadMesh()
{
    if (!sFullScreenQuad.IsValid()) {
        // Two triangles, (0,2,1) and (2,3,1), cover clip space from -1 to 1 at z 0. Their texture
        // coordinates run from 0 to 1 with the corners.
        sFullScreenQuad = MakeBuiltInMesh(
            {BuiltInVertex(-1, -1, 0, 1, 0, 0), BuiltInVertex(1, -1, 0, 1, 1, 0), BuiltInVertex(-1, 1, 0, 1, 0, 1),
                BuiltInVertex(1, 1, 0, 1, 1, 1)},
            {0, 2, 1, 2, 3, 1});
    }
    return sFullScreenQuad;
}

MeshHandle GetBoxMesh()
{
    if (!sBox.IsValid()) {
        std::vector<MeshData::Vertex> vertices;
        // Two layers of four corners, 1 by 1 and centred on the z axis: the lower at z 0 with
        // normal z -1, the upper at z 0.5 with normal z 1.
        for (const auto& [z, normalZ] : {std::pair{0.0f, -1.0f}, std::pair{0.5f, 1.0f}}) {
            vertices.push_back(BuiltInVertex(-0.5f, -0.5f, z, normalZ, 0, 0));
            vertices.push_back(BuiltInVertex(0.5f, -0.5f, z, normalZ, 1, 0));
            vertices.push_back(BuiltInVertex(-0.5f, 0.5f, z, normalZ, 0, 1));
            vertices.push_back(BuiltInVertex(0.5f, 0.5f, z, normalZ, 1, 1));
        }
        // Twelve triangles: the first six indices close the lower layer, the next six the upper,
        // and the remaining four pairs join the layers into sides.
        sBox = MakeBuiltInMesh(vertices, {0, 1, 2, 2, 1, 3, 4, 6, 5, 6, 7, 5, 0, 2, 4, 4, 2, 6, 1, 5, 3, 5, 7, 3, 0,
                                             4, 1, 4, 5, 1, 2, 3, 6, 6, 3, 7});
    }
    return sBox;
}

Mesh::Mesh(MeshHandle handle) { SetMeshHandle(handle); }

Mesh::Mesh(const std::string& path)
{
    const MeshHandle handle = MeshManager::CreateMeshFromFile(path);
    if (handle.IsValid()) {
        // The file's reference becomes this mesh's.
        mHandle = handle;
        RegisterVisualMesh(handle);
    }
}

Mesh::Mesh(const Mesh& other) { SetMeshHandle(other.mHandle); }

// Moving transfers the handle without touching any count, and the source ends empty, so its
// destructor releases nothing.
Mesh::Mesh(Mesh&& other) noexcept : mHandle(std::exchange(other.mHandle, MeshHandle())) {}

Mesh& Mesh::operator=(const Mesh& other)
{
    SetMeshHandle(other.mHandle);
    return *this;
}

Mesh& Mesh::operator=(Mesh&& other) noexcept
{
    // The old handle leaves with taken and is released by its destructor. A self-move ends where
    // it began, because taken steals the handle and the swap gives it back.
    Mesh taken(std::move(other));
    Swap(taken);
    return *this;
}

Mesh::~Mesh() { SetMeshHandle(MeshHandle()); }

void Mesh::SetMeshHandle(MeshHandle handle)
{
    // The new handle is taken before the old is released. With the same handle in both, as in
    // self-assignment, releasing first could drop the counts to zero and free the mesh.
    if (handle.IsValid()) {
        MeshManager::CreateMeshReference(handle);
        RegisterVisualMesh(handle);
    }
    const MeshHandle old = std::exchange(mHandle, handle);
    if (old.IsValid()) {
        UnregisterVisualMesh(old);
        MeshManager::DestroyMesh(old);
    }
}

void Mesh::Swap(Mesh& other) noexcept { std::swap(mHandle, other.mHandle); }

void Mesh::Render(int32 instanceCount) const
{
    if (mHandle.IsValid()) {
        RenderVisualMesh(mHandle, instanceCount);
    }
}

} // namespace Kelvane::Graphics
