// The 3D graphic node without a graphics context: hierarchy transforms,
// visibility and queue membership, links kept consistent, material flags, and
// the Mesh value's references.
#include "kel/graphics/kel_graphic.h"
#include "kel/graphics/kel_render_queue.h"

#include "support/test_support.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace Kelvane::Graphics;
using Grellwick::Math::Matrix4;
using Grellwick::Math::MultiplyMatricesCopy;
using Kelvane::Core::MeshData;
namespace MeshManager = Kelvane::Core::MeshManager;
using VellmaraTest::ErrorRecorder;
using VellmaraTest::Scaling;
using VellmaraTest::Translation;

namespace {

// Counts the entries in the render queue's list that hold this graphic's address. The tests expect
// 0 or 1, so a duplicate queue entry would show up as 2.
long QueueCount(const Graphic& graphic)
{
    const std::vector<Graphic*>& queued = TheRenderQueue().GetGraphics();
    return std::count(queued.begin(), queued.end(), &graphic);
}

// Compares all 16 elements within 1e-4 rather than exactly, because composed and recovered
// matrices pick up float rounding. A failure names the element index.
void ExpectNearMatrix(const Matrix4& actual, const Matrix4& expected)
{
    for (int index = 0; index < 16; ++index) {
        EXPECT_NEAR(actual[index], expected[index], 1e-4f) << "element " << index;
    }
}

// Builds a single triangle: vertex 0 keeps its default position and vertices 1 and 2 lie on x and
// y. The returned handle carries the creation reference that the Mesh test later checks and
// destroys.
MeshHandle MakeTriangleMesh()
{
    std::vector<MeshData::Vertex> vertices(3);
    vertices[1].position = {1, 0, 0};
    vertices[2].position = {0, 1, 0};
    return MeshManager::CreateMeshFromData(vertices, {0, 1, 2}, MeshData::kDefaultMeshType);
}

} // namespace

// Construction puts the graphic into the render queue, and leaving the scope must take it out
// again, as the empty-queue check after the block shows.
TEST(Graphic, StartsQueuedVisibleAndCastingShadows)
{
    {
        Graphic graphic;
        EXPECT_EQ(QueueCount(graphic), 1);
        EXPECT_TRUE(graphic.IsVisible());
        EXPECT_EQ(graphic.GetRenderFlags(), kRenderCastsShadows | kRenderInEnvironment);
        EXPECT_FALSE(graphic.GetEffectiveShader().IsValid());
        EXPECT_FALSE(graphic.GetMaterial().IsValid());
        // HasRenderFlags only passes when every requested bit is set, so an empty mask always
        // passes. At 59 the pair fails once shadows are cleared, while the environment bit alone
        // still passes.
        EXPECT_TRUE(graphic.HasRenderFlags(0));
        graphic.SetCastsShadows(false);
        EXPECT_FALSE(graphic.HasRenderFlags(kRenderCastsShadows | kRenderInEnvironment));
        EXPECT_TRUE(graphic.HasRenderFlags(kRenderInEnvironment));
    }
    EXPECT_TRUE(TheRenderQueue().GetGraphics().empty());
}

TEST(Graphic, DescendantsFollowAParentThatIsRotatedTranslatedAndScaled)
{
    Graphic parent;
    Graphic child;
    Graphic grandchild;
    parent.AddGraphic(child);
    child.AddGraphic(grandchild);
    // The parent's world combines a non-uniform scale, a rotation of 0.7 radians about z and a
    // translation. The child's local placement is therefore checked against more than a plain
    // offset.
    const Matrix4 parentWorld = MultiplyMatricesCopy(
        MultiplyMatricesCopy(Scaling(2, 1, 3), Grellwick::Math::CreateRotationMatrix({0, 0, 1}, 0.7f)),
        Translation(5, 1, -2));
    parent.SetObjectToWorld(parentWorld);

    const Matrix4 childWorld = MultiplyMatricesCopy(Scaling(1, 2, 1), Translation(1, 2, 3));
    child.SetObjectToWorld(childWorld);
    grandchild.SetObjectToWorld(Translation(0, 0, 1));
    ExpectNearMatrix(child.GetObjectToWorld(), childWorld);
    // World placement composes as local times parent world, so the local that was worked out must
    // rebuild the world matrix that was set.
    ExpectNearMatrix(MultiplyMatricesCopy(child.GetLocal(), parentWorld), childWorld);

    // Moving the parent carries every descendant along with its local placement.
    parent.SetObjectToWorld(Translation(10, 0, 0));
    // After the parent moves, the child's local is unchanged and its world is that local times the
    // new parent world.
    const Matrix4 movedChild = MultiplyMatricesCopy(child.GetLocal(), Translation(10, 0, 0));
    ExpectNearMatrix(child.GetObjectToWorld(), movedChild);
    // The grandchild composes two levels: its own local times the child's new world.
    ExpectNearMatrix(grandchild.GetObjectToWorld(), MultiplyMatricesCopy(grandchild.GetLocal(), movedChild));

    child.RemoveGraphic(grandchild);
    parent.RemoveGraphic(child);
    // Once removed, the child's local becomes the world it last had, so it stays where it was in
    // the world.
    ExpectNearMatrix(child.GetLocal(), movedChild);
}

TEST(Graphic, HidingAParentHoldsItsDirectChildrenOutOfTheQueue)
{
    Graphic parent;
    Graphic shown;
    Graphic hidden;
    Graphic grandchild;
    // Hidden before being added, so at 115 it stays out of the queue after the parent is shown. A
    // parent does not override a child's own hidden state.
    hidden.SetVisible(false);
    parent.AddGraphic(shown);
    parent.AddGraphic(hidden);
    shown.AddGraphic(grandchild);

    parent.SetVisible(false);
    EXPECT_EQ(QueueCount(parent), 0);
    EXPECT_EQ(QueueCount(shown), 0);
    EXPECT_EQ(QueueCount(hidden), 0);
    EXPECT_EQ(QueueCount(grandchild), 1) << "only direct children follow";

    parent.SetVisible(true);
    // Showing an already visible parent a second time must not add a second queue entry; the count
    // stays 1.
    parent.SetVisible(true);
    EXPECT_EQ(QueueCount(parent), 1);
    EXPECT_EQ(QueueCount(shown), 1);
    EXPECT_EQ(QueueCount(hidden), 0);

    // A child added to a hidden parent leaves the queue and comes back when
    // taken away again, keeping its world placement as its local one.
    Graphic late;
    late.SetObjectToWorld(Translation(3, 0, 0));
    parent.SetVisible(false);
    parent.AddGraphic(late);
    EXPECT_EQ(QueueCount(late), 0);
    // The parent moves while late is its child. After removal only local equal to world is
    // checked, not a particular offset.
    parent.SetObjectToWorld(Translation(1, 0, 0));
    parent.RemoveGraphic(late);
    EXPECT_EQ(QueueCount(late), 1);
    EXPECT_EQ(late.GetLocal(), late.GetObjectToWorld());
}

TEST(Graphic, DestroyingAGraphicUnlinksItsParentAndChildren)
{
    Graphic child;
    Graphic sibling;
    {
        Graphic parent;
        parent.AddGraphic(child);
        parent.AddGraphic(sibling);
        parent.SetObjectToWorld(Translation(0, 4, 0));
        parent.SetVisible(false);
        {
            // Destroyed while the parent is alive, so it must take itself out of the parent's
            // list. Otherwise the list checked at 144 would hold a third, dangling pointer.
            Graphic shortLived;
            parent.AddGraphic(shortLived);
        }
        EXPECT_EQ(parent.GetChildren(), (std::vector<Graphic*>{&child, &sibling}));
    }
    for (Graphic* orphan : {&child, &sibling}) {
        EXPECT_EQ(orphan->GetParent(), nullptr);
        EXPECT_EQ(QueueCount(*orphan), 1);
        // The children's own local stays at the default while their world is Translation(0, 4, 0).
        // When the parent is destroyed, that world becomes their local.
        EXPECT_EQ(orphan->GetLocal(), Translation(0, 4, 0));
    }
}

TEST(Graphic, MislinkedGraphicsAreReportedAndTheTreeStaysConsistent)
{
    Graphic first;
    Graphic second;
    Graphic child;
    first.AddGraphic(child);
    ErrorRecorder errors;
    // Adding a child that already has a parent is reported, yet the child still moves: first loses
    // it and second gains it.
    second.AddGraphic(child);
    EXPECT_TRUE(errors.Contains("kelError: Cannot add a graphic that already has a parent."));
    EXPECT_TRUE(first.GetChildren().empty());
    EXPECT_EQ(child.GetParent(), &second);

    errors.Clear();
    // Removing from a parent the child doesn't belong to is reported and leaves the link to second
    // unchanged.
    first.RemoveGraphic(child);
    EXPECT_TRUE(errors.Contains("kelError: Cannot remove a graphic that does not belong to this parent."));
    EXPECT_EQ(child.GetParent(), &second);
    second.RemoveGraphic(child);
}

TEST(Graphic, MaterialsSetAndClearTheTransparentAndDoubleSidedFlags)
{
    VellmaraTest::WriteWholeFile("glass.mat", R"({"transparent": true, "double_sided": true})");
    VellmaraTest::WriteWholeFile("plain.mat", R"({"roughness": 0.5})");
    VellmaraTest::WriteWholeFile("shaded.mat", R"({"vertex_shader": "a.vert", "fragment_shader": "a.frag"})");
    Graphic graphic;
    graphic.SetMaterial("glass.mat");
    // The glass material sets transparent and double-sided while the default shadow flag stays on.
    EXPECT_TRUE(graphic.HasRenderFlags(kRenderTransparent | kRenderDoubleSided | kRenderCastsShadows));
    graphic.SetMaterial("plain.mat");
    EXPECT_FALSE(graphic.HasRenderFlags(kRenderTransparent));
    EXPECT_FALSE(graphic.HasRenderFlags(kRenderDoubleSided));
    graphic.SetMaterial("glass.mat");
    // An empty name clears the material and restores exactly the default flags, so the material's
    // flags are cleared rather than left behind.
    graphic.SetMaterial("");
    EXPECT_FALSE(graphic.GetMaterial().IsValid());
    EXPECT_EQ(graphic.GetRenderFlags(), kRenderCastsShadows | kRenderInEnvironment);

    // The graphic's own program overrides its material's.
    graphic.SetMaterial("shaded.mat");
    // The shaded material names both a vertex and a fragment shader, which gives it a valid
    // program to compare against.
    const ShaderHandle materialShader = GetMaterialData(graphic.GetMaterial()).GetShader();
    ASSERT_TRUE(materialShader.IsValid());
    EXPECT_EQ(graphic.GetEffectiveShader(), materialShader);
    // Only the handle value is compared here. A graphic's own shader wins over the material's
    // without the handle being used to draw.
    graphic.SetShader(ShaderHandle(12345));
    EXPECT_EQ(graphic.GetEffectiveShader(), ShaderHandle(12345));
}

TEST(Mesh, EveryCopyHoldsOneReferenceAndOneRegistration)
{
    const MeshHandle handle = MakeTriangleMesh();
    // Reads the visual mesh's registration count, or 0 once the handle is no longer registered.
    const auto registrations = [handle] {
        return IsVisualMeshRegistered(handle) ? GetVisualMesh(handle)->registrationCount : 0;
    };
    {
        Mesh first(handle);
        Mesh copy(first);
        Mesh assigned;
        assigned = first;
        // 4 references are the creation reference plus the three Mesh objects. Only those three
        // register, hence 3.
        EXPECT_EQ(MeshManager::GetReferenceCount(handle), 4);
        EXPECT_EQ(registrations(), 3);

        const Mesh& same = assigned;
        // Self-assignment through a reference alias must leave both counts unchanged.
        assigned = same;
        // Moving transfers copy's reference without adding one, and copy is left with an invalid
        // handle.
        Mesh moved(std::move(copy));
        EXPECT_FALSE(copy.GetMeshHandle().IsValid());
        // Move-assigning releases assigned's previous reference. What remains is creation plus
        // first plus assigned: 3 references and 2 registrations.
        assigned = std::move(moved);
        EXPECT_EQ(MeshManager::GetReferenceCount(handle), 3);
        EXPECT_EQ(registrations(), 2);
        EXPECT_EQ(assigned.GetMeshHandle(), handle);

        Graphic graphic;
        // Giving a graphic the handle adds one more registration: 2 to 3.
        graphic.SetMesh(handle);
        EXPECT_EQ(registrations(), 3);
        ErrorRecorder errors;
        // A failed file load is reported, leaves the graphic without a mesh and releases its
        // previous registration, so the count goes back to 2.
        graphic.SetMeshFromFile("missing.msh");
        EXPECT_TRUE(errors.Contains("Could not create mesh from file \"missing.msh\"."));
        EXPECT_FALSE(graphic.GetMeshHandle().IsValid());
        EXPECT_EQ(registrations(), 2);
    }
    // With every Mesh and the graphic gone, only the creation reference remains. No registration
    // is left, so the visual mesh is unregistered before DestroyMesh releases the handle.
    EXPECT_EQ(MeshManager::GetReferenceCount(handle), 1);
    EXPECT_FALSE(IsVisualMeshRegistered(handle));
    MeshManager::DestroyMesh(handle);
}
