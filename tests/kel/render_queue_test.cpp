// The render queue's list, depth order and batching keys, without drawing.
#include "kel/graphics/kel_render_queue.h"

#include "support/test_support.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace Kelvane::Graphics;
using Grellwick::Math::Matrix4;
using VellmaraTest::Translation;

namespace {

// Turns sorted entries into their graphic pointers in order, so that a whole order can be checked
// with one EXPECT_EQ.
std::vector<Graphic*> Graphics(const std::vector<DepthEntry>& entries)
{
    std::vector<Graphic*> graphics;
    for (const DepthEntry& entry : entries) {
        graphics.push_back(entry.graphic);
    }
    return graphics;
}

} // namespace

TEST(RenderQueue, RemovingAGraphicMovesTheLastIntoItsPlace)
{
    RenderQueue queue;
    Graphic a, b, c, d;
    // a is added twice, and the queue keeps both copies.
    for (Graphic* graphic : {&a, &b, &c, &d, &a}) {
        queue.AddGraphic(graphic);
    }
    // b's slot takes the last entry, the second a, which gives {a, a, c, d}.
    queue.RemoveGraphic(&b);
    EXPECT_EQ(queue.GetGraphics(), (std::vector<Graphic*>{&a, &a, &c, &d}));
    // Every copy goes. d moves into slot 0 to give {d, a, c}, then c moves into slot 1 to give {d,
    // c}.
    queue.RemoveGraphic(&a);
    EXPECT_EQ(queue.GetGraphics(), (std::vector<Graphic*>{&d, &c}));
    // Removing a graphic that is no longer queued changes nothing.
    queue.RemoveGraphic(&b);
    EXPECT_EQ(queue.GetGraphics().size(), 2u);
}

TEST(RenderQueue, SortsOpaqueNearestFirstAndTransparentFarthestFirst)
{
    // A material marked transparent; graphics that use it are sorted into the transparent list.
    VellmaraTest::WriteWholeFile("sorted_glass.mat", R"({"transparent": true})");
    Graphic near, middle, far, nearGlass, farGlass, noShadow;
    near.SetObjectToWorld(Translation(0, 0, -1));
    middle.SetObjectToWorld(Translation(5, 5, -5));
    far.SetObjectToWorld(Translation(0, 0, -9));
    nearGlass.SetObjectToWorld(Translation(0, 0, -2));
    farGlass.SetObjectToWorld(Translation(0, 0, -8));
    noShadow.SetObjectToWorld(Translation(0, 0, -3));
    nearGlass.SetMaterial("sorted_glass.mat");
    farGlass.SetMaterial("sorted_glass.mat");
    noShadow.SetCastsShadows(false);
    const std::vector<Graphic*> graphics = {&far, &nearGlass, &near, &farGlass, &middle, &noShadow};

    std::vector<DepthEntry> opaque, transparent;
    // With an identity view and flags 0, noShadow stays in the opaque list. Opaque graphics sort
    // by depth -1, -3, -5, -9 and glass by -8 then -2.
    SortByDepth(graphics, Matrix4(), 0, opaque, transparent);
    // middle's x and y offsets do not matter: only its view depth of -5 places it between noShadow
    // and far.
    EXPECT_EQ(Graphics(opaque), (std::vector<Graphic*>{&near, &noShadow, &middle, &far}));
    EXPECT_EQ(Graphics(transparent), (std::vector<Graphic*>{&farGlass, &nearGlass}));

    // Depth is taken in view space: a view that turns round reverses the order.
    Matrix4 turned;
    turned[10] = -1.0f;
    turned[0] = -1.0f;
    // With kRenderCastsShadows set, noShadow is left out of the opaque list.
    SortByDepth(graphics, turned, kRenderCastsShadows, opaque, transparent);
    EXPECT_EQ(Graphics(opaque), (std::vector<Graphic*>{&far, &middle, &near}));
    EXPECT_EQ(Graphics(transparent), (std::vector<Graphic*>{&nearGlass, &farGlass}));
    EXPECT_FLOAT_EQ(GetViewDepth(middle, turned), 5.0f);
}

TEST(RenderQueue, GraphicsAtNoNumberDepthSortLast)
{
    VellmaraTest::WriteWholeFile("lost_glass.mat", R"({"transparent": true})");
    const float nan = std::numeric_limits<float>::quiet_NaN();
    Graphic lost, near, alsoLost, far, lostGlass, nearGlass, farGlass;
    lost.SetObjectToWorld(Translation(0, 0, nan));
    alsoLost.SetObjectToWorld(Translation(nan, nan, nan));
    near.SetObjectToWorld(Translation(0, 0, -1));
    far.SetObjectToWorld(Translation(0, 0, -9));
    lostGlass.SetObjectToWorld(Translation(0, 0, nan));
    nearGlass.SetObjectToWorld(Translation(0, 0, -2));
    farGlass.SetObjectToWorld(Translation(0, 0, -8));
    for (Graphic* glass : {&lostGlass, &nearGlass, &farGlass}) {
        glass->SetMaterial("lost_glass.mat");
    }
    std::vector<DepthEntry> opaque, transparent;
    SortByDepth({&lost, &near, &alsoLost, &far, &lostGlass, &nearGlass, &farGlass}, Matrix4(), 0, opaque,
        transparent);
    const std::vector<Graphic*> opaqueOrder = Graphics(opaque);
    ASSERT_EQ(opaqueOrder.size(), 4u);
    // Numeric depths sort first. The two NaN entries follow in no checked order, so only their
    // depths are tested.
    EXPECT_EQ(opaqueOrder[0], &near);
    EXPECT_EQ(opaqueOrder[1], &far);
    EXPECT_TRUE(std::isnan(opaque[2].depth) && std::isnan(opaque[3].depth));
    // The NaN glass comes after both numeric depths, even though transparent graphics otherwise go
    // farthest first.
    EXPECT_EQ(Graphics(transparent), (std::vector<Graphic*>{&farGlass, &nearGlass, &lostGlass}));
}

TEST(RenderQueue, ClusterKeysPutTransparentMaterialsLastThenOrderByMeshMaterialProgram)
{
    VellmaraTest::WriteWholeFile("key_glass.mat", R"({"transparent": true})");
    VellmaraTest::WriteWholeFile("key_stone.mat", R"({"roughness": 0.5})");
    const MaterialHandle glass = LoadMaterial("key_glass.mat");
    const MaterialHandle stone = LoadMaterial("key_stone.mat");
    // A default handle means no material, and it sorts after stone.
    const MaterialHandle none;
    const auto key = [](uint32 mesh, MaterialHandle material, uint32 shader) {
        return MakeClusterKey(MeshHandle(mesh), material, ShaderHandle(shader));
    };
    // Each row sorts strictly before the next.
    const ClusterKey ordered[] = {
        key(0, stone, 5),
        key(0, stone, 6),
        key(0, none, 0),
        key(1, stone, 0),
        key(0xFFFFFFFF, stone, 0),
        key(0, glass, 0),
        key(2, glass, 0),
    };
    // Every pair is compared both ways, so the key must be a strict order: opaque before
    // transparent, then by mesh, material and program. i < i being false also checks that no key
    // is less than itself.
    for (size_t i = 0; i < std::size(ordered); ++i) {
        for (size_t j = 0; j < std::size(ordered); ++j) {
            EXPECT_EQ(ordered[i] < ordered[j], i < j) << i << " against " << j;
        }
    }
}

TEST(RenderQueue, BatchesByKeyAndDrawsGraphicsWithTheirOwnValuesAlone)
{
    namespace MeshManager = Kelvane::Core::MeshManager;
    using Kelvane::Core::MeshData;
    std::vector<MeshData::Vertex> triangle(3);
    triangle[1].position = {1, 0, 0};
    triangle[2].position = {0, 1, 0};
    // The vertices are the same but the index order differs, which gives two distinct mesh
    // handles.
    const MeshHandle meshA = MeshManager::CreateMeshFromData(triangle, {0, 1, 2}, MeshData::kDefaultMeshType);
    const MeshHandle meshB = MeshManager::CreateMeshFromData(triangle, {0, 2, 1}, MeshData::kDefaultMeshType);
    {
        Graphic a1, a2, b1, special;
        for (Graphic* graphic : {&a1, &a2, &special}) {
            graphic->SetMesh(meshA);
        }
        b1.SetMesh(meshB);
        const auto place = [](Graphic& graphic, float z) { graphic.SetObjectToWorld(Translation(0, 0, z)); };
        place(b1, -1);
        place(a2, -2);
        place(special, -3);
        place(a1, -4);
        // special's own program and uniform keep it out of batches when graphics draw with their
        // own programs.
        special.SetShader(ShaderHandle(7));
        const float tint[4] = {1, 0, 0, 1};
        special.SetUniform("uTint", tint, 4);
        std::vector<DepthEntry> opaque, transparent;
        SortByDepth({&a1, &a2, &b1, &special}, Matrix4(), 0, opaque, transparent);

        std::vector<Graphic*> alone;
        std::vector<ClusterEntry> clusters;
        GroupIntoClusters(opaque, true, alone, clusters);
        EXPECT_EQ(alone, std::vector<Graphic*>{&special});
        // a2 and a1 go under mesh A, nearest first, and b1 goes under mesh B.
        ASSERT_EQ(clusters.size(), 3u);
        // Mesh A's graphics first, nearest first, then mesh B's.
        EXPECT_EQ(clusters[0].transform, &a2.GetObjectToWorld());
        EXPECT_EQ(clusters[1].transform, &a1.GetObjectToWorld());
        EXPECT_EQ(clusters[2].key.mesh, meshB);

        // Passes that force their own program batch it with the rest, keyed by
        // its program (which sorts before the invalid one).
        GroupIntoClusters(opaque, false, alone, clusters);
        EXPECT_TRUE(alone.empty());
        // special joins as a fourth entry and comes first, because program 7 sorts before the
        // invalid program of the others.
        ASSERT_EQ(clusters.size(), 4u);
        EXPECT_EQ(clusters[0].key.shader, ShaderHandle(7));
        EXPECT_EQ(clusters[0].transform, &special.GetObjectToWorld());
    }
    // The meshes are destroyed only after the graphics that use them have gone out of scope.
    MeshManager::DestroyMesh(meshA);
    MeshManager::DestroyMesh(meshB);
}
