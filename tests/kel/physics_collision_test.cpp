/*
 * Table-driven tests for the TestIntersection dispatch, where each case names two volumes, their
 * placements and the expected normal and contact points. MakePairCases builds a fresh list on
 * every call. The first test checks each case as written, and the second replays the hits with A
 * and B swapped, expecting the normal negated and the points exchanged. Further tests cover the
 * ray distance, the one-time missing-pair warning on stdout and odd meshes, then the geometric
 * helpers and BoundingVolume and Trigger directly.
 */
#include "kel/physics/kel_intersection.h"

#include "physics_test_shapes.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>
#include <vector>

using namespace Kelvane::Physics;
using PhysicsTestShapes::Floor;
using PhysicsTestShapes::Translation;

namespace {

// Compares each component within 1e-9 and tags failures with what, so a table row can be told
// apart.
void ExpectNearVector(const Vector3d& actual, const Vector3d& expected, const std::string& what)
{
    EXPECT_NEAR(actual.x, expected.x, 1e-9) << what;
    EXPECT_NEAR(actual.y, expected.y, 1e-9) << what;
    EXPECT_NEAR(actual.z, expected.z, 1e-9) << what;
}

// A box turned 90 degrees about z: its first axis is world y, its second -x.
OrientedBoxShape TurnedBox()
{
    OrientedBoxShape box;
    box.axes = {Vector3d{0, 1, 0}, Vector3d{-1, 0, 0}, Vector3d{0, 0, 1}};
    // Half-extent 2 lies along world y and 1 along world x, so the box spans x in [-1, 1] and y in
    // [-2, 2]. That is why the y = 2.5 rays and the sphere at x = 2.6 miss.
    box.halfExtents = {2, 1, 1};
    return box;
}

// One row of the pair table: A and B with their object-to-world placements and, for a hit, the
// report values expected in world space.
struct PairCase {
    const char* name;
    BoundingVolume a;
    Matrix4d placementA;
    BoundingVolume b;
    Matrix4d placementB;
    // Empty: no hit expected.
    std::optional<Vector3d> normal;
    Vector3d pointOnA;
    Vector3d pointOnB;
};

BoundingVolume Ray(const Vector3d& origin, const Vector3d& direction)
{
    return BoundingVolume(RayShape{origin, direction});
}
// A horizontal plane through height with normal +y, so points above it are in front.
BoundingVolume Plane(double height) { return BoundingVolume(PlaneShape{{0, height, 0}, {0, 1, 0}}); }
BoundingVolume Sphere(const Vector3d& center, double radius) { return BoundingVolume(SphereShape{center, radius}); }
BoundingVolume Capsule(const Vector3d& start, const Vector3d& end, double radius)
{
    return BoundingVolume(CapsuleShape{start, end, radius});
}
// The cube around the origin with half-size 1 on each axis.
BoundingVolume Box() { return BoundingVolume(AxisAlignedBoxShape{{-1, -1, -1}, {1, 1, 1}}); }
BoundingVolume Turned() { return BoundingVolume(TurnedBox()); }
// The mesh cases below expect this floor to lie in y = 0 with its faces up, and not to reach x =
// 20.
BoundingVolume Ground() { return BoundingVolume(Floor(10.0)); }

const Matrix4d kIdentity;
const Vector3d kUp = {0, 1, 0};
const Vector3d kLeft = {-1, 0, 0};
const Vector3d kRight = {1, 0, 0};

// In each hit case with A outside B, the normal points from B toward A. For example, sphere/sphere
// with A at x = 2 and B at the origin expects +x, and the swapped test expects the negation.
std::vector<PairCase> MakePairCases()
{
    std::vector<PairCase> cases;
    const auto hit = [&cases](const char* name, BoundingVolume a, const Matrix4d& placementA, BoundingVolume b,
                         const Matrix4d& placementB, Vector3d normal, Vector3d pointOnA, Vector3d pointOnB) {
        cases.push_back({name, std::move(a), placementA, std::move(b), placementB, normal, pointOnA, pointOnB});
    };
    const auto miss = [&cases](const char* name, BoundingVolume a, const Matrix4d& placementA, BoundingVolume b,
                          const Matrix4d& placementB) {
        cases.push_back({name, std::move(a), placementA, std::move(b), placementB, std::nullopt, {}, {}});
    };
    const Matrix4d I = kIdentity;

    hit("ray/plane", Ray({0, 5, 0}, {0, -1, 0}), I, Plane(0), I, kUp, {0, 0, 0}, {0, 0, 0});
    miss("ray/plane pointing away", Ray({0, 5, 0}, {0, 1, 0}), I, Plane(0), I);
    miss("ray/plane parallel", Ray({0, 5, 0}, {1, 0, 0}), I, Plane(0), I);
    // A ray lying in the plane counts as parallel and misses, like the parallel rays above and
    // below it.
    miss("ray/plane parallel in the plane", Ray({0, 0, 0}, {1, 0, 0}), I, Plane(0), I);
    miss("ray/plane parallel behind", Ray({0, -5, 0}, {1, 0, 0}), I, Plane(0), I);
    miss("ray/plane from behind", Ray({0, -5, 0}, {0, -1, 0}), I, Plane(0), I);

    hit("ray/sphere", Ray({-5, 0, 0}, kRight), I, Sphere({0, 0, 0}, 1), I, kLeft, {-1, 0, 0}, {-1, 0, 0});
    miss("ray/sphere passing by", Ray({-5, 2, 0}, kRight), I, Sphere({0, 0, 0}, 1), I);
    // A ray starting inside a sphere misses, while the box case below reports a hit at the ray's
    // own origin with normal +y.
    miss("ray/sphere from inside", Ray({0, 0, 0}, kRight), I, Sphere({0, 0, 0}, 1), I);

    hit("ray/box", Ray({-5, 0, 0}, kRight), I, Box(), I, kLeft, {-1, 0, 0}, {-1, 0, 0});
    hit("ray/box from inside", Ray({0, 0.5, 0}, kRight), I, Box(), I, kUp, {0, 0.5, 0}, {0, 0.5, 0});
    // Moving the box to x = 10 puts its near face at x = 9, which the ray from x = 5 reaches.
    hit("ray/box moved", Ray({5, 0, 0}, kRight), I, Box(), Translation(10, 0, 0), kLeft, {9, 0, 0}, {9, 0, 0});
    // The ray runs parallel to the y faces at y = 2, outside the box's y range [-1, 1].
    miss("ray/box outside a flat slab", Ray({-5, 2, 0}, kRight), I, Box(), I);

    hit("ray/oriented box", Ray({-5, 0, 0}, kRight), I, Turned(), I, kLeft, {-1, 0, 0}, {-1, 0, 0});
    hit("ray/oriented box moved", Ray({0, 0, 0}, kRight), I, Turned(), Translation(10, 0, 0), kLeft, {9, 0, 0},
        {9, 0, 0});
    miss("ray/oriented box passing by", Ray({-5, 2.5, 0}, kRight), I, Turned(), I);

    hit("ray/mesh", Ray({1, 5, 2}, {0, -1, 0}), I, Ground(), I, kUp, {1, 0, 2}, {1, 0, 2});
    hit("ray/mesh moved", Ray({1, 5, 2}, {0, -1, 0}), I, Ground(), Translation(0, -1, 0), kUp, {1, -1, 2}, {1, -1, 2});
    // Mesh faces are one-sided: a ray from below heading up passes through without a hit.
    miss("ray/mesh from behind the faces", Ray({1, -5, 2}, kUp), I, Ground(), I);
    miss("ray/mesh beside it", Ray({20, 5, 2}, {0, -1, 0}), I, Ground(), I);

    // pointOnA is the centre less one radius along the normal, 0.5 - 1 = -0.5; pointOnB is the
    // centre projected onto the plane.
    hit("sphere/plane", Sphere({0, 0.5, 0}, 1), I, Plane(0), I, kUp, {0, -0.5, 0}, {0, 0, 0});
    // The plane acts as a half-space, so a sphere far below it still hits, unlike a mesh, whose
    // faces reject a centre behind them.
    hit("sphere/plane far behind", Sphere({0, -100, 0}, 1), I, Plane(0), I, kUp, {0, -101, 0}, {0, 0, 0});
    miss("sphere/plane above", Sphere({0, 2, 0}, 1), I, Plane(0), I);

    // Centres 2 apart with radius 1 each touch exactly, and this counts; 0.00001 further misses.
    hit("sphere/sphere touching", Sphere({2, 0, 0}, 1), I, Sphere({0, 0, 0}, 1), I, kRight, {1, 0, 0}, {1, 0, 0});
    miss("sphere/sphere past the tolerance", Sphere({2.00001, 0, 0}, 1), I, Sphere({0, 0, 0}, 1), I);

    // The centre distance 1.4 is less than the radii sum 1 + 0.5. pointOnA is 1.4 - 1 = 0.4 and
    // pointOnB is the capsule surface at 0.5.
    hit("sphere/capsule", Sphere({1.4, 0, 0}, 1), I, Capsule({0, -1, 0}, {0, 1, 0}, 0.5), I, kRight, {0.4, 0, 0},
        {0.5, 0, 0});
    // Touching exactly at 1.5 misses for this pair, while touching spheres hit.
    miss("sphere/capsule touching exactly", Sphere({1.5, 0, 0}, 1), I, Capsule({0, -1, 0}, {0, 1, 0}, 0.5), I);

    // The nearest box point is (1, 0, 0) at distance 1, under the radius 1.5, so pointOnA is 2 -
    // 1.5 = 0.5. At x = 3 that distance is 2 and misses.
    hit("sphere/box", Sphere({2, 0, 0}, 1.5), I, Box(), I, kRight, {0.5, 0, 0}, {1, 0, 0});
    miss("sphere/box", Sphere({3, 0, 0}, 1.5), I, Box(), I);

    hit("sphere/oriented box", Sphere({2, 0, 0}, 1.5), I, Turned(), I, kRight, {0.5, 0, 0}, {1, 0, 0});
    // The turned box's x half-extent is 1, so the gap is 2.6 - 1 = 1.6, over 1.5.
    miss("sphere/oriented box", Sphere({2.6, 0, 0}, 1.5), I, Turned(), I);

    hit("sphere/mesh", Sphere({1, 0.5, 2}, 1), I, Ground(), I, kUp, {1, -0.5, 2}, {1, 0, 2});
    miss("sphere/mesh centre behind the faces", Sphere({1, -0.5, 2}, 1), I, Ground(), I);
    miss("sphere/mesh above", Sphere({1, 2, 2}, 1), I, Ground(), I);

    // A segment at height 0.3 with radius 0.5 dips to -0.2; the expected points sit under the
    // segment's start.
    hit("capsule/plane", Capsule({0, 0.3, 0}, {2, 0.3, 0}, 0.5), I, Plane(0), I, kUp, {0, -0.2, 0}, {0, 0, 0});
    miss("capsule/plane", Capsule({0, 1, 0}, {2, 1, 0}, 0.5), I, Plane(0), I);

    // Axes 0.8 apart with radii summing to 1 overlap. A's surface reaches x = 0.5 and B's reaches
    // 0.8 - 0.5 = 0.3, and the normal points from B back to A, -x.
    hit("capsule/capsule", Capsule({0, -1, 0}, {0, 1, 0}, 0.5), I, Capsule({0.8, -1, 0}, {0.8, 1, 0}, 0.5), I, kLeft,
        {0.5, -1, 0}, {0.3, -1, 0});
    miss("capsule/capsule", Capsule({0, -1, 0}, {0, 1, 0}, 0.5), I, Capsule({1.2, -1, 0}, {1.2, 1, 0}, 0.5), I);

    // The same geometry as capsule/plane, but against the floor mesh, with the same dip to -0.2.
    hit("capsule/mesh", Capsule({3, 0.3, 5}, {4, 0.3, 5}, 0.5), I, Ground(), I, kUp, {3, -0.2, 5}, {3, 0, 5});
    miss("capsule/mesh", Capsule({3, 1, 5}, {4, 1, 5}, 0.5), I, Ground(), I);
    return cases;
}

} // namespace

TEST(ShapePairTests, EachPairHitsAndMisses)
{
    for (const PairCase& item : MakePairCases()) {
        CollisionReport report;
        report.objectA = reinterpret_cast<RigidBody*>(&report); // must be cleared on a hit
        const bool hit = TestIntersection(item.placementA, item.a, item.placementB, item.b, report);
        // ASSERT leaves the whole test at the first wrong hit or miss, so later rows go unchecked
        // until it passes.
        ASSERT_EQ(hit, item.normal.has_value()) << item.name;
        if (!hit) {
            EXPECT_NE(report.objectA, nullptr) << item.name << ": a miss leaves the report as it was";
            continue;
        }
        EXPECT_EQ(report.objectA, nullptr) << item.name;
        // The report holds the addresses of the table's own volumes, which stay valid while the
        // temporary vector from MakePairCases lives through the loop.
        EXPECT_EQ(report.volumeA, &item.a) << item.name;
        EXPECT_EQ(report.volumeB, &item.b) << item.name;
        ExpectNearVector(report.normal, *item.normal, std::string(item.name) + " normal");
        ExpectNearVector(report.pointOnA, item.pointOnA, std::string(item.name) + " point on A");
        ExpectNearVector(report.pointOnB, item.pointOnB, std::string(item.name) + " point on B");
    }
}

TEST(ShapePairTests, SwappedPairsGiveTheMirroredReport)
{
    for (const PairCase& item : MakePairCases()) {
        // Misses and same-kind pairs are skipped; only hits between different kinds are replayed
        // with the arguments swapped.
        if (!item.normal || item.a.GetType() == item.b.GetType()) {
            continue;
        }
        CollisionReport report;
        ASSERT_TRUE(TestIntersection(item.placementB, item.b, item.placementA, item.a, report)) << item.name;
        EXPECT_EQ(report.volumeA, &item.b) << item.name;
        EXPECT_EQ(report.volumeB, &item.a) << item.name;
        ExpectNearVector(report.normal, -*item.normal, std::string(item.name) + " swapped normal");
        ExpectNearVector(report.pointOnA, item.pointOnB, std::string(item.name) + " swapped point on A");
        ExpectNearVector(report.pointOnB, item.pointOnA, std::string(item.name) + " swapped point on B");
    }
}

TEST(ShapePairTests, RayPlaneRecordsTheDistance)
{
    CollisionReport report;
    const BoundingVolume ray = Ray({0, 5, 0}, {0, -1, 0});
    const BoundingVolume plane = Plane(1);
    ASSERT_TRUE(TestIntersection(kIdentity, ray, kIdentity, plane, report));
    // The ray starts at y = 5 and the plane lies at y = 1, so with a unit direction the recorded
    // distance is 5 - 1 = 4.
    EXPECT_DOUBLE_EQ(report.distance, 4.0);
}

TEST(ShapePairTests, MissingPairsWarnOncePerOrderedPair)
{
    const BoundingVolume plane = Plane(0);
    const BoundingVolume mesh = Ground();
    CollisionReport report;

    // Warnings go to stdout, which is captured here so the text can be searched.
    testing::internal::CaptureStdout();
    EXPECT_FALSE(TestIntersection(kIdentity, plane, kIdentity, plane, report));
    EXPECT_FALSE(TestIntersection(kIdentity, plane, kIdentity, plane, report));
    EXPECT_FALSE(TestIntersection(kIdentity, mesh, kIdentity, mesh, report));
    const std::string output = testing::internal::GetCapturedStdout();

    const std::string planeLine = "missing function between types: Plane and Plane";
    const size_t first = output.find(planeLine);
    ASSERT_NE(first, std::string::npos) << output;
    // Searching again from one past the first match must fail, because the repeated Plane/Plane
    // call prints nothing more.
    EXPECT_EQ(output.find(planeLine, first + 1), std::string::npos) << output;
    // Each ordered pair warns on its own first use, so Mesh/Mesh still prints after Plane/Plane.
    EXPECT_NE(output.find("missing function between types: Mesh and Mesh"), std::string::npos) << output;
}

TEST(ShapePairTests, EmptyMeshesAndShortPositionListsNeverHit)
{
    MeshShape shortMesh = Floor(10.0);
    // resize appends zero indices, giving four times as many as before.
    shortMesh.indices.resize(shortMesh.indices.size() * 4); // more indices than positions
    const BoundingVolume ray = Ray({1, 5, 2}, {0, -1, 0});
    // A default BoundingVolume is an empty mesh, so it has no triangles to hit.
    const BoundingVolume empty;
    const BoundingVolume shortVolume{shortMesh};
    CollisionReport report;
    EXPECT_FALSE(TestIntersection(kIdentity, ray, kIdentity, empty, report));
    // The triangle count stays at 2 despite the longer index list, and the ray still hits those
    // triangles.
    EXPECT_EQ(shortMesh.GetTriangleCount(), 2u);
    EXPECT_TRUE(TestIntersection(kIdentity, ray, kIdentity, shortVolume, report));
}

// ---------------------------------------------------------------------------
// Geometric functions.

TEST(CollisionGeometry, ClosestPointOnTriangleInEachRegion)
{
    // A right triangle in z = 0 with its right angle at a; each point probes one region around it.
    const Vector3d a = {0, 0, 0};
    const Vector3d b = {1, 0, 0};
    const Vector3d c = {0, 1, 0};
    struct Case {
        const char* region;
        Vector3d point;
        Vector3d expected;
    };
    // The bc case projects (1, 1, 0) onto the hypotenuse x + y = 1 at its midpoint (0.5, 0.5, 0),
    // and the last case drops straight onto the face.
    const Case cases[] = {
        {"corner a", {-1, -1, 0}, a},
        {"corner b", {2, -0.5, 0}, b},
        {"corner c", {-0.5, 2, 0}, c},
        {"edge ab", {0.5, -1, 0}, {0.5, 0, 0}},
        {"edge ac", {-1, 0.5, 0}, {0, 0.5, 0}},
        {"edge bc", {1, 1, 0}, {0.5, 0.5, 0}},
        {"inside, above", {0.25, 0.25, 3}, {0.25, 0.25, 0}},
    };
    for (const Case& item : cases) {
        ExpectNearVector(ClosestPointOnTriangle(item.point, a, b, c), item.expected, item.region);
    }
}

TEST(CollisionGeometry, PointsOnEdgesAreInsideTriangles)
{
    // A point on edge ab counts as inside: the test is inclusive.
    EXPECT_TRUE(IsPointInTriangle({0.5, 0, 0}, {0, 0, 0}, {1, 0, 0}, {0, 1, 0}));
    EXPECT_TRUE(IsPointInTriangle({0.2, 0.2, 0}, {0, 0, 0}, {1, 0, 0}, {0, 1, 0}));
    // x + y = 1.2 lies past edge bc, outside.
    EXPECT_FALSE(IsPointInTriangle({0.6, 0.6, 0}, {0, 0, 0}, {1, 0, 0}, {0, 1, 0}));
}

TEST(CollisionGeometry, ClosestPointsOfSegments)
{
    // s and t start at -1 so that each call is seen to write them.
    double s = -1.0;
    double t = -1.0;
    Vector3d c1;
    Vector3d c2;
    // Both segments are single points.
    EXPECT_DOUBLE_EQ(ClosestPointsSegmentSegment({1, 0, 0}, {1, 0, 0}, {4, 4, 0}, {4, 4, 0}, s, t, c1, c2), 25.0);
    EXPECT_EQ(s, 0.0);
    EXPECT_EQ(t, 0.0);
    EXPECT_EQ(c1, (Vector3d{1, 0, 0}));
    EXPECT_EQ(c2, (Vector3d{4, 4, 0}));

    // Parallel segments: s = 0 and t follows from it.
    EXPECT_DOUBLE_EQ(ClosestPointsSegmentSegment({0, 0, 0}, {2, 0, 0}, {-1, 1, 0}, {1, 1, 0}, s, t, c1, c2), 1.0);
    // s = 0 puts c1 at (0, 0, 0), whose nearest point on the second segment (x from -1 to 1 at y =
    // 1) is its midpoint. That gives t = 0.5 and squared distance 1.
    EXPECT_EQ(s, 0.0);
    EXPECT_EQ(t, 0.5);
    EXPECT_EQ(c2, (Vector3d{0, 1, 0}));

    // Crossing segments one unit apart.
    EXPECT_DOUBLE_EQ(ClosestPointsSegmentSegment({-1, 0, 0}, {1, 0, 0}, {0, -1, 1}, {0, 1, 1}, s, t, c1, c2), 1.0);
    // They cross at x = 0, one unit apart in z, so both parameters land at the midpoints.
    EXPECT_DOUBLE_EQ(s, 0.5);
    EXPECT_DOUBLE_EQ(t, 0.5);
}

TEST(CollisionGeometry, SegmentsAgainstPlanesAndTriangles)
{
    Vector3d point;
    double t = 0.0;
    // A segment starting on the plane hits at t = 0, and the overload without t below also counts
    // a hit at the far endpoint.
    EXPECT_TRUE(SegmentPlaneIntersection({0, 0, 0}, {0, 2, 0}, {0, 0, 0}, {0, 1, 0}, t, point));
    EXPECT_EQ(t, 0.0);
    EXPECT_TRUE(SegmentPlaneIntersection({0, 0, 0}, {0, 2, 0}, {0, 2, 0}, {0, 1, 0}, point));
    EXPECT_EQ(point, (Vector3d{0, 2, 0}));
    // The plane at y = 3 lies beyond the segment's end at y = 2.
    EXPECT_FALSE(SegmentPlaneIntersection({0, 0, 0}, {0, 2, 0}, {0, 3, 0}, {0, 1, 0}, point));
    EXPECT_FALSE(SegmentPlaneIntersection({0, 1, 0}, {2, 1, 0}, {0, 0, 0}, {0, 1, 0}, t, point)); // parallel

    Vector3d onSegment;
    Vector3d onPlane;
    // The value is a squared distance: zero when the segment crosses the plane. When the nearest
    // end (1, 2, 0) sits 2 above, it is 2 squared = 4, with onPlane at that end's projection.
    EXPECT_EQ(ClosestPointsSegmentPlane({0, -1, 0}, {0, 1, 0}, {0, 0, 0}, {0, 1, 0}, onSegment, onPlane), 0.0);
    EXPECT_DOUBLE_EQ(ClosestPointsSegmentPlane({0, 3, 0}, {1, 2, 0}, {0, 0, 0}, {0, 1, 0}, onSegment, onPlane), 4.0);
    EXPECT_EQ(onPlane, (Vector3d{1, 0, 0}));

    // A segment lying above a triangle's interior is nearest at its endpoint's projection.
    Vector3d onTriangle;
    const double distance = ClosestPointsSegmentTriangle({0.2, 1, 0.2}, {0.2, 3, 0.2}, {0, 0, 0}, {1, 0, 0},
        {0, 0, 1}, onSegment, onTriangle);
    // The nearest end is 1 above the face, so the squared distance is 1 as well.
    EXPECT_DOUBLE_EQ(distance, 1.0);
    ExpectNearVector(onTriangle, {0.2, 0, 0.2}, "segment over triangle");

    // The turned axes get half-extents 1 here and 2, 1, 1 next. At y = 2.5 the segment passes
    // beyond the 2 along world y, and the last segment stays between y = 3 and y = 5.
    EXPECT_TRUE(SegmentIntersectsOrientedBox({-5, 0, 0}, {5, 0, 0}, {0, 0, 0}, {1, 1, 1}, TurnedBox().axes));
    EXPECT_FALSE(SegmentIntersectsOrientedBox({-5, 2.5, 0}, {5, 2.5, 0}, {0, 0, 0}, {2, 1, 1}, TurnedBox().axes));
    EXPECT_FALSE(SegmentIntersectsOrientedBox({-5, 3, 0}, {5, 5, 0}, {0, 0, 0}, {1, 1, 1}, TurnedBox().axes));
}

TEST(CollisionGeometry, RaysAgainstTrianglesAndPlanes)
{
    // Its normal ac x ab points up: (0,0,1) x (1,0,0).
    const Triangle triangle({0, 0, 0}, {1, 0, 0}, {0, 0, 1});
    Vector3d point;
    double t = 0.0;
    EXPECT_TRUE(RayTriangleIntersection({0.2, 2, 0.2}, {0, -2, 0}, triangle, point, t));
    EXPECT_DOUBLE_EQ(t, 1.0); // in units of the direction's length
    EXPECT_EQ(point, (Vector3d{0.2, 0, 0.2}));
    // Coming from below, against the face normal, the ray misses: triangles are one-sided.
    EXPECT_FALSE(RayTriangleIntersection({0.2, -2, 0.2}, {0, 1, 0}, triangle, point, t));

    // The plane is treated as a half-space, so a sphere 50 below it still intersects.
    EXPECT_TRUE(SphereIntersectsPlane({0, -50, 0}, 1, {0, 0, 0}, {0, 1, 0}));
    // Projection keeps x and z and moves y to the plane's height, 2.
    EXPECT_EQ(ProjectPointOntoPlane({3, 5, 1}, {0, 2, 0}, {0, 1, 0}), (Vector3d{3, 2, 1}));
    EXPECT_TRUE(IsPointBehindPlane({0, -1, 0}, {0, 0, 0}, {0, 1, 0}));

    EXPECT_EQ(RayPlaneIntersection({0, 5, 0}, {0, 1, 0}, {0, 10, 0}, {0, 1, 0}), (Vector3d{0, 10, 0}));
    VellmaraTest::ErrorRecorder errors;
    // A ray parallel to the plane returns its own origin and reports an error, which the recorder
    // collects.
    EXPECT_EQ(RayPlaneIntersection({1, 5, 0}, {1, 0, 0}, {0, 0, 0}, {0, 1, 0}), (Vector3d{1, 5, 0}));
    EXPECT_TRUE(errors.Contains("This edge case was not planned for"));
}

TEST(CollisionGeometry, SpheresAgainstBoxes)
{
    Vector3d closest;
    // The sphere just touches the face x = 1 at distance 1, and this counts; the closest point is
    // the centre clamped into the box.
    EXPECT_TRUE(SphereIntersectsAxisAlignedBox({2, 0.5, 0}, 1, {-1, -1, -1}, {1, 1, 1}, &closest));
    EXPECT_EQ(closest, (Vector3d{1, 0.5, 0}));
    // At x = 2.5 the gap is 1.5, over the radius 1.
    EXPECT_FALSE(SphereIntersectsAxisAlignedBox({2.5, 0, 0}, 1, {-1, -1, -1}, {1, 1, 1}));
    // The turned box reaches y = 2 along world y, so a centre at 2.5 is 0.5 away, inside the
    // radius 0.6.
    EXPECT_TRUE(SphereIntersectsOrientedBox({0, 2.5, 0}, 0.6, {0, 0, 0}, {2, 1, 1}, TurnedBox().axes, &closest));
    ExpectNearVector(closest, {0, 2, 0}, "oriented box");
}

TEST(CollisionShapes, VolumesKnowTheirKindsAndTriggersOwnThem)
{
    // A default volume is of the mesh kind.
    EXPECT_EQ(BoundingVolume().GetType(), BoundingVolumeType::Mesh);
    EXPECT_EQ(Sphere({0, 0, 0}, 1).GetType(), BoundingVolumeType::Sphere);
    EXPECT_STREQ(GetVolumeTypeName(BoundingVolumeType::OrientedBox), "OrientedBox");
    EXPECT_STREQ(GetVolumeTypeName(static_cast<BoundingVolumeType>(9)), "Unknown");

    VellmaraTest::ErrorRecorder errors;
    const BoundingVolume sphere = Sphere({1, 2, 3}, 1);
    EXPECT_EQ(sphere.Get<SphereShape>().radius, 1.0);
    // Asking for another kind's shape returns a default one, here with radius 0, and reports an
    // error.
    EXPECT_EQ(sphere.Get<CapsuleShape>().radius, 0.0);
    EXPECT_TRUE(errors.Contains("Expected the shape of the bounding volume's own kind."));

    Trigger trigger;
    // A null volume is refused with nullptr, while a real one is added and returned.
    EXPECT_EQ(trigger.AddBoundingVolume(nullptr), nullptr);
    EXPECT_NE(trigger.AddBoundingVolume(PhysicsTestShapes::Sphere({0, 0, 0}, 1)), nullptr);
    EXPECT_EQ(trigger.GetBoundingVolumes().size(), 1u);
    // A new trigger listens through the shared null listener.
    EXPECT_EQ(trigger.mListener, &GetNullCollisionListener());
}
