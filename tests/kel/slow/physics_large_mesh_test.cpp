/*
 * Builds a floor mesh of more than a million triangles, tilts and moves it, and checks that
 * TestIntersection finds the same answer as the brute-force loop for rays, a sphere and a capsule.
 * Both must agree on hit or miss, on the expected outcome, and on the contact points and normal.
 */
#include "kel/physics/kel_intersection.h"

#include "kel/physics_brute_force_mesh_tests.h"
#include "kel/physics_test_shapes.h"

#include <gtest/gtest.h>

using namespace Kelvane::Physics;

TEST(TriangleTree, AMillionTrianglesBuildAndAnswerAsTheLoopDoes)
{
    // 708 x 708 cells of 1 m: 1,002,528 triangles, tilted and moved.
    const BoundingVolume floor(PhysicsTestShapes::Floor(354.0, 708));
    ASSERT_GT(floor.Get<MeshShape>().GetTriangleCount(), 1000000u);
    Matrix4d placement = PhysicsTestShapes::Translation(10, -3, 7);
    const double c = 0.8;
    const double s = 0.6;
    // 0.8² + 0.6² = 1, so the y-z block stays a pure rotation about the x axis.
    placement[5] = c, placement[6] = s, placement[9] = -s, placement[10] = c;

    // Each shape is placed as the floor is: given in the floor's own space.
    const struct {
        BoundingVolume shape;
        bool hits;
    } cases[] = {
        {BoundingVolume(RayShape{{0.3, 50, 0.7}, {0.1, -1, 0.3}}), true},
        {BoundingVolume(RayShape{{-200.5, 3, 120.25}, {0, -1, 0}}), true},
        {BoundingVolume(RayShape{{0.3, 50, 0.7}, {0, 1, 0}}), false},
        {BoundingVolume(SphereShape{{150.2, 0.5, -80.7}, 2.0}), true},
        {BoundingVolume(CapsuleShape{{-20.5, 0.4, 33.3}, {-17.1, 0.7, 35.0}, 1.0}), true},
    };
    for (const auto& [shape, hits] : cases) {
        SCOPED_TRACE(GetVolumeTypeName(shape.GetType()));
        CollisionReport tree;
        CollisionReport reference;
        // The shape and the floor share one placement, so the shape keeps its position relative to
        // the floor.
        const bool treeHit = TestIntersection(placement, shape, placement, floor, tree);
        bool referenceHit = false;
        switch (shape.GetType()) {
        case BoundingVolumeType::Ray:
            referenceHit = PhysicsBruteForce::RayMesh(placement, shape, placement, floor, reference);
            break;
        case BoundingVolumeType::Sphere:
            referenceHit = PhysicsBruteForce::SphereMesh(placement, shape, placement, floor, reference);
            break;
        // Capsule is the only other type among the cases.
        default: referenceHit = PhysicsBruteForce::CapsuleMesh(placement, shape, placement, floor, reference); break;
        }
        EXPECT_EQ(treeHit, hits);
        // On a mismatch the contact fields below would compare unrelated results, so the test
        // stops here.
        ASSERT_EQ(treeHit, referenceHit);
        // The comparison is exact, so the tree must produce the very same contact values as the
        // loop.
        EXPECT_EQ(tree.pointOnB, reference.pointOnB);
        EXPECT_EQ(tree.pointOnA, reference.pointOnA);
        EXPECT_EQ(tree.normal, reference.normal);
    }
}
