/*
 * Exercises the global mesh cache through its free functions. Loading one path twice shares a
 * single reference-counted slot, while meshes built from data get slots of their own. A freed slot
 * is handed to the next mesh. Bad handles and unreadable files are reported without changing
 * anything, and changed files are re-read in place. Cache state and the files written to the
 * working directory persist between tests, so each test releases every reference it takes.
 */
#include "kel/core/kel_mesh_manager.h"
#include "kel/physics/kel_collision.h"

#include "support/test_support.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

using Kelvane::Core::MeshData;
using Kelvane::Core::MeshHandle;
namespace MeshManager = Kelvane::Core::MeshManager;

namespace {

// A version-1 text mesh of `triangles` separate triangles.
std::string TextMeshFile(int triangles)
{
    // The header gives the vertex count before the triangle count, so TextMeshFile(2) starts with
    // "MSHA 1 6 2".
    std::string text = "MSHA 1 " + std::to_string(3 * triangles) + " " + std::to_string(triangles) + "\n";
    for (int i = 0; i < 3 * triangles; ++i) {
        // Each vertex row starts with its own index, so no two rows are alike; the other columns
        // are the same on every row.
        text += std::to_string(i) + " 0 0  0 0 1  1 1 1 1  0 0\n";
    }
    // Indices run 0 to 3n-1, so each triangle uses its own three vertices; for two triangles the
    // row is "0 1 2 3 4 5 ".
    for (int i = 0; i < 3 * triangles; ++i) {
        text += std::to_string(i) + " ";
    }
    return text + "\n";
}

// Writes the file with a last-write time a second later than before, so the
// file watcher sees the change however fast the test runs.
void RewriteFile(const std::string& path, const std::string& contents)
{
    // std::filesystem::last_write_time throws if the file is absent, so the path must already
    // exist before it is rewritten.
    const auto before = std::filesystem::last_write_time(path);
    VellmaraTest::WriteWholeFile(path, contents);
    std::filesystem::last_write_time(path, before + std::chrono::seconds(1));
}

std::vector<MeshData::Vertex> Triangle()
{
    // Vertex 0 keeps the default Vertex value; only vertices 1 and 2 are placed, and the collision
    // test below reads positions[1].x as 1.
    std::vector<MeshData::Vertex> vertices(3);
    vertices[1].position = {1, 0, 0};
    vertices[2].position = {0, 1, 0};
    return vertices;
}

} // namespace

TEST(MeshManager, FileMeshesAreSharedByPathAndFreedWithTheLastReference)
{
    VellmaraTest::WriteWholeFile("shared.msh", TextMeshFile(1));
    const MeshHandle first = MeshManager::CreateMeshFromFile("shared.msh");
    const MeshHandle second = MeshManager::CreateMeshFromFile("shared.msh");
    ASSERT_TRUE(first.IsValid());
    // A second load of the same path returns the cached handle and counts one more reference
    // instead of reading the file again.
    EXPECT_EQ(first, second);
    EXPECT_EQ(MeshManager::GetReferenceCount(first), 2);
    EXPECT_EQ(MeshManager::GetMeshData(first)->GetName(), "shared.msh");
    EXPECT_EQ(MeshManager::CreateMeshReference(first), first);
    EXPECT_EQ(MeshManager::GetReferenceCount(first), 3);

    // Three destroys balance the two loads and the explicit reference, which brings the count to
    // zero and frees the slot.
    for (int i = 0; i < 3; ++i) {
        MeshManager::DestroyMesh(first);
    }
    EXPECT_EQ(MeshManager::GetReferenceCount(first), 0);

    // The freed slot is the lowest free one, so the next mesh takes it; its
    // old name no longer leads there.
    const MeshHandle fromData = MeshManager::CreateMeshFromData(Triangle(), {0, 1, 2}, MeshData::kDefaultMeshType);
    EXPECT_EQ(fromData, first);
    EXPECT_EQ(MeshManager::GetMeshData(fromData)->GetName(), "");
    // The path is read afresh into another slot, which leaves the data mesh's single reference
    // alone.
    const MeshHandle reloaded = MeshManager::CreateMeshFromFile("shared.msh");
    EXPECT_NE(reloaded, fromData);
    EXPECT_EQ(MeshManager::GetReferenceCount(fromData), 1);
    MeshManager::DestroyMesh(reloaded);
    MeshManager::DestroyMesh(fromData);
}

TEST(MeshManager, MeshesFromDataNeverShareASlot)
{
    // Only positions are supplied, so the type reported below shows what the manager added.
    const MeshHandle first = MeshManager::CreateMeshFromData(Triangle(), {0, 1, 2}, MeshData::kHasPosition);
    const MeshHandle second = MeshManager::CreateMeshFromData(Triangle(), {0, 1, 2}, MeshData::kHasPosition);
    EXPECT_NE(first, second);
    EXPECT_EQ(MeshManager::GetReferenceCount(first), 1);
    // Built without normals: flat ones were computed.
    EXPECT_EQ(MeshManager::GetMeshData(second)->GetMeshType(), MeshData::kHasPosition | MeshData::kHasNormal);
    MeshManager::DestroyMesh(first);
    MeshManager::DestroyMesh(second);
}

TEST(MeshManager, AddingMeshDataUnderACachedNameAddsAReference)
{
    VellmaraTest::WriteWholeFile("named.msh", TextMeshFile(1));
    const MeshHandle loaded = MeshManager::CreateMeshFromFile("named.msh");
    auto same = MeshData::Create(Triangle(), {0, 1, 2}, MeshData::kDefaultMeshType);
    same->SetName("named.msh");
    // A name already in the cache makes AddMeshData return the cached handle with one more
    // reference rather than a new slot.
    EXPECT_EQ(MeshManager::AddMeshData(std::move(same)), loaded);
    EXPECT_EQ(MeshManager::GetReferenceCount(loaded), 2);
    EXPECT_EQ(MeshManager::GetMeshData(loaded)->GetVertexCount(), 3u);
    // Two destroys match the load and the reference added by AddMeshData.
    MeshManager::DestroyMesh(loaded);
    MeshManager::DestroyMesh(loaded);
}

TEST(MeshManager, BadHandlesAreReportedAndChangeNothing)
{
    VellmaraTest::ErrorRecorder errors;
    const MeshHandle handle = MeshManager::CreateMeshFromData(Triangle(), {0, 1, 2}, MeshData::kDefaultMeshType);
    MeshManager::DestroyMesh(handle);
    ASSERT_TRUE(errors.Empty());

    // The three cases are a default handle, an index far past any slot, and a handle whose mesh
    // was just freed.
    for (const MeshHandle bad : {MeshHandle(), MeshHandle(100000), handle}) {
        errors.Clear();
        EXPECT_EQ(MeshManager::GetMeshData(bad), nullptr);
        MeshManager::DestroyMesh(bad);
        // One report from GetMeshData and one from DestroyMesh, with the same message.
        EXPECT_EQ(errors.Count(), 2u);
        EXPECT_TRUE(errors.Contains("kelError: Attempting to get a mesh that does not exist! Invalid Handle."));
        errors.Clear();
        // The bad handle comes back unchanged, and its count stays 0, so no reference was created.
        EXPECT_EQ(MeshManager::CreateMeshReference(bad), bad);
        EXPECT_TRUE(errors.Contains("CreateMeshReference() expects the meshHandle must be a valid mesh handle."));
        EXPECT_EQ(MeshManager::GetReferenceCount(bad), 0);
    }
}

TEST(MeshManager, FilesThatGiveNoMeshAreReportedWithTheirPath)
{
    VellmaraTest::WriteWholeFile("not_a_mesh.msh", "PNG....");
    // The header promises 3000000 vertices, but only a few numbers follow.
    VellmaraTest::WriteWholeFile("lying.msh", "MSHA 1 3000000 1\n0 0 0");
    // The last index row names 7, though only three vertex rows precede it.
    VellmaraTest::WriteWholeFile("bad_index.msh", "MSHA 3 c 11 t 1 n 0\n3 1\n0 0 0\n1 0 0\n0 1 0\n0 1 7\n");
    for (const char* path : {"missing.msh", "not_a_mesh.msh", "lying.msh", "bad_index.msh"}) {
        VellmaraTest::ErrorRecorder errors;
        EXPECT_FALSE(MeshManager::CreateMeshFromFile(path).IsValid()) << path;
        EXPECT_TRUE(errors.Contains(std::string("kelError: Could not create mesh from file \"") + path + "\"."))
            << path;
    }
}

TEST(MeshManager, ReloadReplacesChangedMeshesInPlaceAndKeepsThemWhenTheFileBreaks)
{
    VellmaraTest::WriteWholeFile("reloaded.msh", TextMeshFile(1));
    VellmaraTest::WriteWholeFile("untouched.msh", TextMeshFile(1));
    const MeshHandle reloaded = MeshManager::CreateMeshFromFile("reloaded.msh");
    const MeshHandle untouched = MeshManager::CreateMeshFromFile("untouched.msh");
    MeshManager::ReloadChangedMeshes(); // forget changes made by other tests

    RewriteFile("reloaded.msh", TextMeshFile(2));
    // Only the rewritten file's handle is returned; the other mesh's file is unchanged, so it is
    // skipped.
    EXPECT_EQ(MeshManager::ReloadChangedMeshes(), std::vector<MeshHandle>{reloaded});
    EXPECT_EQ(MeshManager::GetMeshData(reloaded)->GetVertexCount(), 6u);
    EXPECT_EQ(MeshManager::GetMeshData(reloaded)->GetName(), "reloaded.msh");
    // The reload swaps the data under the same handle, so the name and the reference count survive
    // it.
    EXPECT_EQ(MeshManager::GetReferenceCount(reloaded), 1);
    // Nothing changed since the last call, so nothing is read.
    EXPECT_TRUE(MeshManager::ReloadChangedMeshes().empty());

    RewriteFile("reloaded.msh", "no longer a mesh");
    RewriteFile("untouched.msh", "MSHB");
    // Files that no longer parse are not counted as reloaded, and the old data stays in place.
    EXPECT_TRUE(MeshManager::ReloadChangedMeshes().empty());
    EXPECT_EQ(MeshManager::GetMeshData(reloaded)->GetVertexCount(), 6u);
    EXPECT_EQ(MeshManager::GetMeshData(untouched)->GetVertexCount(), 3u);

    // A freed mesh is not read again.
    MeshManager::DestroyMesh(reloaded);
    RewriteFile("reloaded.msh", TextMeshFile(1));
    EXPECT_TRUE(MeshManager::ReloadChangedMeshes().empty());
    MeshManager::DestroyMesh(untouched);
}

TEST(MeshManager, CollisionMeshesReadTheCachedMeshByHandle)
{
    using Kelvane::Physics::BoundingVolume;
    using Kelvane::Physics::MeshShape;
    const MeshHandle handle = MeshManager::CreateMeshFromData(Triangle(), {0, 1, 2}, MeshData::kDefaultMeshType);
    // The bounding volume copies triangle positions out of the cached mesh at construction.
    const BoundingVolume volume(handle);
    EXPECT_EQ(volume.Get<MeshShape>().GetTriangleCount(), 1u);
    EXPECT_EQ(volume.Get<MeshShape>().positions[1].x, 1.0);
    MeshManager::DestroyMesh(handle);

    VellmaraTest::ErrorRecorder errors;
    // A default handle quietly gives an empty shape.
    EXPECT_EQ(BoundingVolume(MeshHandle()).Get<MeshShape>().GetTriangleCount(), 0u);
    EXPECT_TRUE(errors.Empty());
    // A freed handle also gives an empty shape, but the failed lookup is reported.
    EXPECT_EQ(BoundingVolume(handle).Get<MeshShape>().GetTriangleCount(), 0u);
    EXPECT_TRUE(errors.Contains("Attempting to get a mesh that does not exist!"));
}
