// GPU copies of cached meshes: shared registrations, bone attributes, the
// graphics context going and coming back, the built-in meshes and reloads.
#include "scene_fixture.h"

#include "draw_recorder.h"

#include <chrono>
#include <filesystem>

using namespace Kelvane::Graphics;
using Kelvane::Core::MeshData;
namespace MeshManager = Kelvane::Core::MeshManager;
using VellmaraTest::DrawRecorder;
using VellmaraTest::ErrorRecorder;

namespace {

std::vector<MeshData::Vertex> Triangle()
{
    // Three vertices with default fields; only the positions of vertices 1 and 2 are set, vertex 0
    // keeps its default.
    std::vector<MeshData::Vertex> vertices(3);
    vertices[1].position = {1, 0, 0};
    vertices[2].position = {0, 1, 0};
    return vertices;
}

GLint VertexBufferSize(const VisualMesh& record)
{
    GLint size = 0;
    glBindBuffer(GL_ARRAY_BUFFER, record.vertexBuffer);
    glGetBufferParameteriv(GL_ARRAY_BUFFER, GL_BUFFER_SIZE, &size);
    // Leaves the array buffer binding at 0 afterwards, not at what was bound before.
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    return size;
}

// Whether the attribute is enabled in the record's vertex array, and as an integer attribute.
std::pair<bool, bool> AttributeState(const VisualMesh& record, GLuint attribute)
{
    GLint enabled = 0;
    GLint integer = 0;
    // Attribute state belongs to the vertex array, so it is bound for the queries and unbound
    // after.
    glBindVertexArray(record.vertexArray);
    glGetVertexAttribiv(attribute, GL_VERTEX_ATTRIB_ARRAY_ENABLED, &enabled);
    glGetVertexAttribiv(attribute, GL_VERTEX_ATTRIB_ARRAY_INTEGER, &integer);
    glBindVertexArray(0);
    return {enabled != 0, integer != 0};
}

// How many draw calls drawing the mesh once makes.
size_t DrawCallsOf(MeshHandle handle)
{
    // Counts the draw calls made while it lives, so only RenderVisualMesh's are counted.
    DrawRecorder recorder;
    RenderVisualMesh(handle);
    return recorder.Calls().size();
}

using VisualMeshTest = VellmaraTest::SceneTest;

} // namespace

TEST_F(VisualMeshTest, RegistrationsShareOneGpuCopyThatGoesWithTheLast)
{
    OpenWithTarget();
    ErrorRecorder errors;
    const MeshHandle handle = MeshManager::CreateMeshFromData(Triangle(), {0, 1, 2}, MeshData::kDefaultMeshType);
    RegisterVisualMesh(handle);
    RegisterVisualMesh(handle);
    // A copy, so the buffer names stay readable after the record is gone.
    const VisualMesh record = *GetVisualMesh(handle);
    ASSERT_TRUE(record.built);
    // 36 bytes per vertex without bone data.
    EXPECT_EQ(VertexBufferSize(record), 3 * 36);
    EXPECT_EQ(record.indices.size(), 3u);
    UnregisterVisualMesh(handle);
    // One registration remains, so the buffers live on.
    EXPECT_TRUE(glIsBuffer(record.vertexBuffer));
    UnregisterVisualMesh(handle);
    EXPECT_FALSE(glIsBuffer(record.vertexBuffer));
    EXPECT_FALSE(glIsBuffer(record.indexBuffer));
    EXPECT_FALSE(IsVisualMeshRegistered(handle));
    EXPECT_TRUE(errors.Empty());

    // A third unregistration finds nothing and reports it.
    UnregisterVisualMesh(handle);
    EXPECT_TRUE(errors.Contains("kelInternalError: Expected to find a registered visual mesh."));
    RegisterVisualMesh(MeshHandle());
    EXPECT_TRUE(errors.Contains("kelInternalError: Expected valid meshHandle to register with."));
    // The visual registration and the cached mesh are given back separately.
    MeshManager::DestroyMesh(handle);
}

TEST_F(VisualMeshTest, BoneRecordsFollowTheVerticesAsIntegerAttributes)
{
    OpenWithTarget();
    ErrorRecorder errors;
    // One bone record for each of the three vertices.
    const std::vector<MeshData::BoneData> bones(3, MeshData::BoneData{0x00000102, 0x000000FF});
    const MeshHandle skinned =
        MeshManager::AddMeshData(MeshData::Create(Triangle(), {0, 1, 2}, MeshData::kDefaultMeshType, &bones));
    // A type that claims bone data without any record gets no bone attributes.
    const MeshHandle claimed = MeshManager::CreateMeshFromData(Triangle(), {0, 1, 2},
        MeshData::kDefaultMeshType | MeshData::kHasBoneData);
    RegisterVisualMesh(skinned);
    RegisterVisualMesh(claimed);

    const VisualMesh& withBones = *GetVisualMesh(skinned);
    // 44 bytes per vertex: 8 more than the plain 36, for the bone record.
    EXPECT_EQ(VertexBufferSize(withBones), 3 * 44);
    EXPECT_EQ(AttributeState(withBones, 4), std::pair(true, true));
    EXPECT_EQ(AttributeState(withBones, 5), std::pair(true, true));
    // Attribute 3 stays a float attribute.
    EXPECT_EQ(AttributeState(withBones, 3), std::pair(true, false));
    const VisualMesh& withoutBones = *GetVisualMesh(claimed);
    EXPECT_EQ(VertexBufferSize(withoutBones), 3 * 36);
    EXPECT_EQ(AttributeState(withoutBones, 4), std::pair(false, false));

    for (const MeshHandle handle : {skinned, claimed}) {
        UnregisterVisualMesh(handle);
        MeshManager::DestroyMesh(handle);
    }
    EXPECT_TRUE(errors.Empty());
}

TEST_F(VisualMeshTest, RecordsOutliveTheContextAndBuiltInMeshesGoWithIt)
{
    OpenWithTarget();
    ErrorRecorder errors;
    const MeshHandle handle = MeshManager::CreateMeshFromData(Triangle(), {0, 1, 2}, MeshData::kDefaultMeshType);
    RegisterVisualMesh(handle);
    const MeshHandle box = GetBoxMesh();
    EXPECT_EQ(GetBoxMesh(), box);
    // 36 indices: 6 faces of 2 triangles of 3 corners.
    EXPECT_EQ(GetVisualMesh(box)->indices.size(), 36u);

    DestroyGraphicsContext();
    ASSERT_TRUE(IsVisualMeshRegistered(handle));
    // The record outlives the context but is no longer built, so drawing it makes no call.
    EXPECT_FALSE(GetVisualMesh(handle)->built);
    EXPECT_EQ(DrawCallsOf(handle), 0u);
    // The box is gone, registration and all: a mesh that takes its slot is
    // not taken for it.
    EXPECT_FALSE(IsVisualMeshRegistered(box));
    const MeshHandle reused = MeshManager::CreateMeshFromData(Triangle(), {0, 1, 2}, MeshData::kDefaultMeshType);
    // The new mesh takes the freed slot, so its handle equals the old box handle.
    EXPECT_EQ(reused, box);
    EXPECT_FALSE(IsVisualMeshRegistered(reused));
    MeshManager::DestroyMesh(reused);

    CreateGraphicsContext();
    // A new context rebuilds every kept record.
    EXPECT_TRUE(GetVisualMesh(handle)->built);
    EXPECT_EQ(DrawCallsOf(handle), 1u);
    // The box is made anew for the new context, not taken from the old one.
    const MeshHandle newBox = GetBoxMesh();
    EXPECT_TRUE(GetVisualMesh(newBox)->built);
    UnregisterVisualMesh(handle);
    MeshManager::DestroyMesh(handle);
    EXPECT_TRUE(errors.Empty());
}

TEST_F(VisualMeshTest, AReloadedMeshFileRebuildsItsGpuCopy)
{
    OpenWithTarget();
    ErrorRecorder errors;
    VellmaraTest::WriteWholeFile("changing.msh", "MSHA 1 3 1\n0 0 0 0 0 1 1 1 1 1 0 0\n1 0 0 0 0 1 1 1 1 1 0 0\n"
                                                 "0 1 0 0 0 1 1 1 1 1 0 0\n0 1 2\n");
    const Mesh mesh("changing.msh");
    MeshManager::ReloadChangedMeshes();
    ASSERT_EQ(GetVisualMesh(mesh.GetMeshHandle())->indices.size(), 3u);

    VellmaraTest::WriteWholeFile("changing.msh", "MSHA 1 3 2\n0 0 0 0 0 1 1 1 1 1 0 0\n1 0 0 0 0 1 1 1 1 1 0 0\n"
                                                 "0 1 0 0 0 1 1 1 1 1 0 0\n0 1 2 0 2 1\n");
    std::filesystem::last_write_time("changing.msh",
        std::filesystem::last_write_time("changing.msh") + std::chrono::seconds(1));
    // Each reloaded mesh that is registered has one registration dropped and taken back, which
    // rebuilds its GPU copy from the new data.
    for (const MeshHandle reloaded : MeshManager::ReloadChangedMeshes()) {
        if (IsVisualMeshRegistered(reloaded)) {
            UnregisterVisualMesh(reloaded);
            RegisterVisualMesh(reloaded);
        }
    }
    // Six indices show the copy holds the file's second version.
    EXPECT_EQ(GetVisualMesh(mesh.GetMeshHandle())->indices.size(), 6u);
    EXPECT_TRUE(GetVisualMesh(mesh.GetMeshHandle())->built);
    EXPECT_TRUE(errors.Empty());
}
