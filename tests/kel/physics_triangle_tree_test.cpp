/*
 * Checks the triangle tree behind mesh collision against a brute-force loop over every triangle,
 * using seeded random meshes and queries. Generators build terrain, doubled meshes, triangle soups
 * and soups with non-finite or huge corners, and PointOnMesh picks targets on them so that queries
 * land where triangles meet. Compare runs each ray, sphere or capsule through TestIntersection and
 * through a PhysicsBruteForce function, tallies the hits and demands bit-identical reports through
 * SameAnswer. Further tests pin down tie-breaking between duplicate triangles, rejection of
 * non-finite queries, rebuilding after SetMesh and rays parallel to a floor.
 */
#include "kel/core/kel_mesh_data.h"
#include "kel/physics/kel_intersection.h"
#include "kel/physics/kel_triangle_tree.h"

#include "physics_brute_force_mesh_tests.h"
#include "physics_test_shapes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <limits>
#include <random>
#include <string>
#include <vector>

using namespace Kelvane::Physics;
using PhysicsTestShapes::Floor;
using PhysicsTestShapes::Translation;

namespace {

// A default-constructed Matrix4d, passed as the placement of every shape that is not moved.
const Matrix4d kIdentity;
// Non-finite values fed both to the mesh builders and to the queries.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInfinity = std::numeric_limits<double>::infinity();

std::string Describe(const Vector3d& vector)
{
    char text[96];
    // %.17g prints enough significant digits that two different doubles never print alike, which
    // matters because SameAnswer compares to the last bit; three such fields plus punctuation stay
    // under the 96-byte buffer.
    std::snprintf(text, sizeof(text), "(%.17g, %.17g, %.17g)", vector.x, vector.y, vector.z);
    return text;
}

// Both answers of one query, compared to the last bit.
testing::AssertionResult SameAnswer(bool treeHit, const CollisionReport& tree, bool bruteForceHit,
    const CollisionReport& bruteForce)
{
    // Differing hit flags fail at once, before any field is compared.
    if (treeHit != bruteForceHit) {
        return testing::AssertionFailure() << "tree hit " << treeHit << ", brute force hit " << bruteForceHit
                                           << " at " << Describe(bruteForce.pointOnB);
    }
    // Every field is compared with != and no tolerance, so the tree must yield exactly the
    // brute-force contact, including which volumes the report names; the fields are compared even
    // when both calls miss.
    if (tree.normal != bruteForce.normal || tree.pointOnA != bruteForce.pointOnA ||
        tree.pointOnB != bruteForce.pointOnB || tree.distance != bruteForce.distance ||
        tree.volumeA != bruteForce.volumeA || tree.volumeB != bruteForce.volumeB) {
        return testing::AssertionFailure() << "tree normal " << Describe(tree.normal) << " point "
                                           << Describe(tree.pointOnB) << ", brute force normal "
                                           << Describe(bruteForce.normal) << " point " << Describe(bruteForce.pointOnB);
    }
    return testing::AssertionSuccess();
}

// Wraps a seeded std::mt19937 so every run draws the same sequence; each helper consumes engine
// output, so adding or reordering a draw shifts every later shape and query.
class Random {
public:
    explicit Random(unsigned seed) : mEngine(seed) {}
    double Uniform(double minimum, double maximum)
    {
        // A fresh distribution each call, over the half-open range [minimum, maximum).
        return std::uniform_real_distribution<double>(minimum, maximum)(mEngine);
    }
    // Draws from 0 to count - 1 inclusive; count must be at least one, since count - 1 wraps for
    // zero.
    size_t Index(size_t count) { return std::uniform_int_distribution<size_t>(0, count - 1)(mEngine); }
    Vector3d Point(double reach) { return {Uniform(-reach, reach), Uniform(-reach, reach), Uniform(-reach, reach)}; }
    Vector3d UnitVector()
    {
        // Normalizing three independent standard normal samples gives a direction spread evenly
        // over the unit sphere.
        std::normal_distribution<double> normal;
        return Grellwick::Math::Vector3Normalized(Vector3d{normal(mEngine), normal(mEngine), normal(mEngine)});
    }
    // A rigid placement: a rotation from a random unit quaternion and a move.
    Matrix4d Placement(double reach)
    {
        // Four normal samples, normalized, form a unit quaternion spread evenly over all
        // rotations.
        std::normal_distribution<double> normal;
        double w = normal(mEngine), x = normal(mEngine), y = normal(mEngine), z = normal(mEngine);
        const double length = std::sqrt(w * w + x * x + y * y + z * z);
        w /= length, x /= length, y /= length, z /= length;
        // The matrix is column-major: entries 0–2, 4–6 and 8–10 receive the rotation's three
        // columns and 12–14 the move, while 3, 7, 11 and 15 keep their default-constructed values.
        Matrix4d matrix;
        matrix[0] = 1 - 2 * (y * y + z * z), matrix[1] = 2 * (x * y + w * z), matrix[2] = 2 * (x * z - w * y);
        matrix[4] = 2 * (x * y - w * z), matrix[5] = 1 - 2 * (x * x + z * z), matrix[6] = 2 * (y * z + w * x);
        matrix[8] = 2 * (x * z + w * y), matrix[9] = 2 * (y * z - w * x), matrix[10] = 1 - 2 * (x * x + y * y);
        const Vector3d move = Point(reach);
        matrix[12] = move.x, matrix[13] = move.y, matrix[14] = move.z;
        return matrix;
    }

private:
    std::mt19937 mEngine;
};

// Gives each corner its own position and index, so triangle t always occupies positions 3t to 3t +
// 2, the layout Twice, Soup and PointOnMesh index by. The braced list copies all three corners
// before the first push_back, so arguments that refer into mesh.positions are read before the
// vector can grow.
void AddTriangle(MeshShape& mesh, const Vector3d& a, const Vector3d& b, const Vector3d& c)
{
    for (const Vector3d& corner : {a, b, c}) {
        mesh.indices.push_back(static_cast<uint32>(mesh.positions.size()));
        mesh.positions.push_back(corner);
    }
}

// Hills over a grid of 1 m cells facing up: neighbours share edges and corners.
MeshShape Terrain(Random& random, int cells)
{
    // One height per grid corner, (cells + 1) squared in all, drawn from [0, 1.5); the grid is
    // centred, so cells = 14 spans x and z from -7 to 7 and gives 392 triangles.
    std::vector<double> heights((cells + 1) * (cells + 1));
    for (double& height : heights) {
        height = random.Uniform(0.0, 1.5);
    }
    const auto corner = [&](int column, int row) {
        return Vector3d{column - cells / 2.0, heights[row * (cells + 1) + column], row - cells / 2.0};
    };
    MeshShape mesh;
    for (int row = 0; row < cells; ++row) {
        for (int column = 0; column < cells; ++column) {
            // With a at (c, r), b one row on and c one column on, (b - a) x (c - a) has a y
            // component of exactly 1 whatever the heights, and the same holds for the second
            // triangle, so both face up; they share the diagonal from (c + 1, r) to (c, r + 1).
            AddTriangle(mesh, corner(column, row), corner(column, row + 1), corner(column + 1, row));
            AddTriangle(mesh, corner(column + 1, row + 1), corner(column + 1, row), corner(column, row + 1));
        }
    }
    return mesh;
}

MeshShape Twice(MeshShape mesh)
{
    // Fixed before the loop so only the original triangles are copied; the copy of triangle t
    // becomes triangle t + count.
    const size_t count = mesh.GetTriangleCount();
    for (size_t triangle = 0; triangle < count; ++triangle) {
        AddTriangle(mesh, mesh.positions[3 * triangle], mesh.positions[3 * triangle + 1],
            mesh.positions[3 * triangle + 2]);
    }
    return mesh;
}

// Triangles of every size and direction, crossing each other, with exact
// copies, copies facing the other way, zero-area triangles and slivers.
MeshShape Soup(Random& random, int count)
{
    MeshShape mesh;
    for (int triangle = 0; triangle < count; ++triangle) {
        const Vector3d a = random.Point(5.0);
        // About one triangle in ten gets edges of 1e-4; the rest get edges between 0.2 and 3, with
        // b and c at that distance from a in independent random directions.
        const double size = random.Uniform(0.0, 1.0) < 0.1 ? 1e-4 : random.Uniform(0.2, 3.0);
        const Vector3d b = a + random.UnitVector() * size;
        Vector3d c = a + random.UnitVector() * size;
        // Case 3 puts c a quarter of the way along ab; case 5 moves c at most 1e-9 off the
        // midpoint of ab.
        switch (triangle % 8) {
        case 3: c = a + (b - a) * 0.25; break;                                 // zero area: collinear
        case 5: c = a + (b - a) * 0.5 + random.UnitVector() * 1e-9; break;     // sliver
        default: break;
        }
        AddTriangle(mesh, a, b, c);
        // Triangles 0, 7, 14 and so on also get a twin with a repeated corner.
        if (triangle % 7 == 0) {
            AddTriangle(mesh, a, b, a); // zero area: two equal corners
        }
    }
    // Exact copies and reversed copies of earlier triangles come later in the mesh.
    const size_t original = mesh.GetTriangleCount();
    // Every fifth triangle, degenerate ones included, is added again as is and with b and c
    // swapped, which flips its facing. For count = 400 there are 458 triangles before this loop
    // (400 plus 58 twins), and 92 pairs follow, 642 in all.
    for (size_t triangle = 0; triangle < original; triangle += 5) {
        const Vector3d a = mesh.positions[3 * triangle];
        const Vector3d b = mesh.positions[3 * triangle + 1];
        const Vector3d c = mesh.positions[3 * triangle + 2];
        AddTriangle(mesh, a, b, c);
        AddTriangle(mesh, a, c, b);
    }
    return mesh;
}

// A soup among triangles that track files may hold by mistake.
MeshShape Hostile(Random& random)
{
    MeshShape mesh = Soup(random, 120);
    const Vector3d valid = {1, 2, 3};
    // Each value goes into three triangles: alone in one corner coordinate, in every coordinate of
    // all three corners (negated where written), and as one coordinate of an otherwise ordinary
    // triangle. 1e300 is finite but overflows once squared, and 1e-300 squared underflows to zero.
    const double bad[] = {kNaN, kInfinity, -kInfinity, 1e300, -1e300, 1e60, 1e-300};
    for (const double value : bad) {
        AddTriangle(mesh, {value, 0, 0}, {0, 0, 1}, valid);
        AddTriangle(mesh, {value, value, value}, {value, -value, 0}, {0, value, -value});
        AddTriangle(mesh, {0, 0, 0}, {1, 0, value}, {0, 1, 0});
    }
    // Leaves the index count one past a multiple of three.
    mesh.indices.push_back(0); // a dangling index does not make a triangle
    return mesh;
}

// A point on one of the mesh's triangles with finite corners: a corner, a
// point on an edge or one inside, where neighbours and copies meet.
Vector3d PointOnMesh(Random& random, const MeshShape& mesh)
{
    // Draws again until a triangle passes the size check, so the mesh needs at least one triangle
    // whose coordinates all stay below 100 in magnitude.
    for (;;) {
        const size_t triangle = random.Index(mesh.GetTriangleCount());
        const Vector3d& a = mesh.positions[3 * triangle];
        const Vector3d& b = mesh.positions[3 * triangle + 1];
        const Vector3d& c = mesh.positions[3 * triangle + 2];
        const double largest = std::max({std::fabs(a.x), std::fabs(a.y), std::fabs(a.z), std::fabs(b.x),
            std::fabs(b.y), std::fabs(b.z), std::fabs(c.x), std::fabs(c.y), std::fabs(c.z)});
        // A NaN largest compares false with 100, so the negated form rejects it as well as a large
        // value.
        if (!(largest < 100.0)) {
            continue;
        }
        // Four equally likely kinds of target: corner a, the midpoint of ab, a random point on bc,
        // or a point inside.
        switch (random.Index(4)) {
        case 0: return a;
        case 1: return a + (b - a) * 0.5;
        case 2: return b + (c - b) * random.Uniform(0.0, 1.0);
        default: {
            // v is drawn below 1 - u, so u + v < 1 keeps the point inside the triangle; u = 0.6,
            // for example, leaves v below 0.4.
            const double u = random.Uniform(0.0, 1.0);
            const double v = random.Uniform(0.0, 1.0 - u);
            return a + (b - a) * u + (c - a) * v;
        }
        }
    }
}

using PairTest = std::function<bool(const Matrix4d&, const BoundingVolume&, const Matrix4d&, const BoundingVolume&,
    CollisionReport&)>;

// Counts queries and the brute-force hits among them, for the hit-rate checks after each mesh
// case.
struct Tally {
    int queries = 0;
    int hits = 0;
};

// Runs one shape against the mesh through the pair tests and through the
// brute-force loop; both must give the same answer.
testing::AssertionResult Compare(const BoundingVolume& shape, const Matrix4d& placement, const BoundingVolume& mesh,
    const Matrix4d& meshPlacement, const PairTest& bruteForce, Tally& tally)
{
    CollisionReport tree;
    CollisionReport reference;
    // In both calls the query shape is volume A and the mesh volume B; hits are tallied from the
    // reference answer, not from the tree's.
    const bool treeHit = TestIntersection(placement, shape, meshPlacement, mesh, tree);
    const bool referenceHit = bruteForce(placement, shape, meshPlacement, mesh, reference);
    ++tally.queries;
    tally.hits += referenceHit ? 1 : 0;
    return SameAnswer(treeHit, tree, referenceHit, reference);
}

// Holds its mesh by value, so each case builds its own BoundingVolume from it.
struct MeshCase {
    const char* name;
    MeshShape mesh;
    Matrix4d placement;
};

} // namespace

TEST(TriangleTree, AnswersAsTheBruteForceLoopDoes)
{
    // The fixed seed makes every run draw the same meshes and queries; the case list is built in
    // order, so Soup and Hostile take their draws after Placement and Terrain.
    Random random(20240611);
    const Matrix4d turned = random.Placement(3.0);
    const MeshShape terrain = Terrain(random, 14);
    // The same terrain is used with and without the turned placement, so those two cases differ
    // only in where the mesh sits.
    const MeshCase meshCases[] = {
        {"terrain", terrain, kIdentity},
        {"turned terrain", terrain, turned},
        {"terrain twice", Twice(terrain), turned},
        {"soup", Soup(random, 400), turned},
        {"hostile", Hostile(random), kIdentity},
        {"one triangle", Floor(2.0, 1), turned},
    };
    for (const MeshCase& meshCase : meshCases) {
        SCOPED_TRACE(meshCase.name);
        const BoundingVolume mesh(meshCase.mesh);
        const Matrix4d& meshPlacement = meshCase.placement;
        // Maps a point picked in mesh coordinates into the world through the case's placement, so
        // targets stay on the surface however the mesh is turned.
        const auto onMesh = [&] {
            return Grellwick::Math::TransformPoint(meshPlacement, PointOnMesh(random, meshCase.mesh));
        };
        Tally rays;
        Tally spheres;
        Tally capsules;
        for (int query = 0; query < 400; ++query) {
            SCOPED_TRACE(query);
            // Rays from anywhere, aimed at corners and edges, and straight down;
            // not all of unit length.
            const Vector3d target = onMesh();
            // For query % 3 == 0 the origin sits 0.1 to 12 from the target and the direction is
            // the offset to the target scaled by 0.2 to 3, so the target lies at a ray parameter
            // between 1/3 and 5; a scale of 2 puts it at 0.5.
            Vector3d origin = target + random.UnitVector() * random.Uniform(0.1, 12.0);
            Vector3d direction = (target - origin) * random.Uniform(0.2, 3.0);
            // Kind 1 starts anywhere in a cube of half-width 12 in mesh coordinates with a random
            // unit direction; kind 2 starts 0.5 to 4 above the target, up to 1 aside, and points
            // straight down in the world, which for a turned mesh is not its own down.
            if (query % 3 == 1) {
                origin = Grellwick::Math::TransformPoint(meshPlacement, random.Point(12.0));
                direction = random.UnitVector();
            }
            else if (query % 3 == 2) {
                origin = target + Vector3d{random.Uniform(-1, 1), random.Uniform(0.5, 4), random.Uniform(-1, 1)};
                direction = {0, -1, 0};
            }
            // Every fifth query gives the ray its own placement; origin and direction are mapped
            // through its inverse, so the ray is unchanged in the world while TestIntersection
            // must apply that placement.
            const Matrix4d rayPlacement = query % 5 == 0 ? random.Placement(2.0) : kIdentity;
            Matrix4d worldToRay;
            Grellwick::Math::FastInverse(rayPlacement, worldToRay);
            const BoundingVolume ray(RayShape{Grellwick::Math::TransformPoint(worldToRay, origin),
                Grellwick::Math::TransformDirection(worldToRay, direction)});
            ASSERT_TRUE(Compare(ray, rayPlacement, mesh, meshPlacement, PhysicsBruteForce::RayMesh, rays));

            // Spheres and capsules touching the surface or close to it.
            const double radius = random.Uniform(0.02, 2.0);
            // Even queries centre the sphere 0.5 to 1.1 radii from a surface point, so most
            // overlap or nearly touch; odd queries place it anywhere in a cube of half-width 7 in
            // mesh coordinates.
            const Vector3d center = query % 2 == 0
                ? onMesh() + random.UnitVector() * (radius * random.Uniform(0.5, 1.1))
                : Grellwick::Math::TransformPoint(meshPlacement, random.Point(7.0));
            ASSERT_TRUE(Compare(BoundingVolume(SphereShape{center, radius}), kIdentity, mesh, meshPlacement,
                PhysicsBruteForce::SphereMesh, spheres));
            // Some capsules are a single point.
            const Vector3d start = center + random.UnitVector() * random.Uniform(0.0, 3.0);
            // The start lies up to 3 from the sphere centre and the end 0.5 from it; every seventh
            // query sets the end to the start.
            const Vector3d end = query % 7 == 0 ? start : center + random.UnitVector() * 0.5;
            ASSERT_TRUE(Compare(BoundingVolume(CapsuleShape{start, end, radius}), kIdentity, mesh, meshPlacement,
                PhysicsBruteForce::CapsuleMesh, capsules));
        }
        // The queries are near enough to hit often: the comparison means something.
        EXPECT_GT(rays.hits, rays.queries / 8);
        // With 400 queries per case, each kind needs more than 50 reference hits.
        EXPECT_GT(spheres.hits, spheres.queries / 8);
        EXPECT_GT(capsules.hits, capsules.queries / 8);
    }
}

TEST(TriangleTree, TiesGoToTheFirstTriangle)
{
    // Every triangle twice: each hit lands on both copies at the same t, and
    // the reports cannot tell them apart.
    Random random(7);
    // Heights stay below 1.5 and each ray starts 2 above its target, so it begins above the whole
    // surface and first meets it at the target. The doubled mesh holds 288 triangles followed by
    // their copies at 288 to 575, so an index below 288 means the original won.
    const MeshShape terrain = Terrain(random, 12);
    const BoundingVolume twice(Twice(terrain));
    for (int query = 0; query < 200; ++query) {
        const Vector3d target = PointOnMesh(random, terrain);
        TriangleTree::RayHit hit;
        // CastRay is called on the tree directly, in mesh coordinates.
        ASSERT_TRUE(twice.GetTriangleTree().CastRay(target + Vector3d{0, 2, 0}, {0, -1, 0}, hit)) << query;
        EXPECT_LT(hit.triangle, terrain.GetTriangleCount()) << query;
    }
}

TEST(TriangleTree, NonFiniteQueriesFindNothing)
{
    const BoundingVolume floor(Floor(10.0, 4));
    const Vector3d bad[] = {{kNaN, 5, 0}, {kInfinity, 5, 0}, {0, -kInfinity, 0}};
    CollisionReport report;
    // Each bad vector is tried as ray origin, ray direction, sphere centre and capsule start, and
    // a NaN radius follows; the report is reused because only the returned flag is checked.
    for (const Vector3d& value : bad) {
        SCOPED_TRACE(Describe(value));
        EXPECT_FALSE(
            TestIntersection(kIdentity, BoundingVolume(RayShape{value, {0, -1, 0}}), kIdentity, floor, report));
        EXPECT_FALSE(TestIntersection(kIdentity, BoundingVolume(RayShape{{0, 5, 0}, value}), kIdentity, floor, report));
        EXPECT_FALSE(
            TestIntersection(kIdentity, BoundingVolume(SphereShape{value, 1.0}), kIdentity, floor, report));
        EXPECT_FALSE(TestIntersection(kIdentity, BoundingVolume(CapsuleShape{value, {0, 0.1, 0}, 1.0}), kIdentity,
            floor, report));
    }
    EXPECT_FALSE(TestIntersection(kIdentity, BoundingVolume(SphereShape{{0, 0.5, 0}, kNaN}), kIdentity, floor, report));
}

TEST(TriangleTree, ANewMeshGetsANewTree)
{
    // One triangle facing up at y = 2 (text mesh: positions, normals, colours, texture coordinates, faces).
    const auto mesh = Kelvane::Core::MeshData::LoadFromMemory("MSHA 1 3 1\n"
                                                               "0 2 0  0 1 0  1 1 1 1  0 0\n"
                                                               "0 2 1  0 1 0  1 1 1 1  0 1\n"
                                                               "1 2 0  0 1 0  1 1 1 1  1 0\n"
                                                               "0 1 2\n",
        "raised.msh");
    ASSERT_NE(mesh, nullptr);
    BoundingVolume volume(Floor(10.0, 2));
    // The point x = z = 0.2 lies over both the floor and the loaded triangle, whose corners cover
    // x + z up to 1 for x and z from 0 to 1.
    const BoundingVolume ray(RayShape{{0.2, 5, 0.2}, {0, -1, 0}});
    CollisionReport report;
    ASSERT_TRUE(TestIntersection(kIdentity, ray, kIdentity, volume, report));
    EXPECT_EQ(report.pointOnB.y, 0.0);

    const BoundingVolume copy = volume;
    // After SetMesh the same ray must hit the loaded triangle at y = 2, and a ray at x = z = 5,
    // which the old floor of half-size 10 would catch, must miss.
    volume.SetMesh(*mesh);
    ASSERT_TRUE(TestIntersection(kIdentity, ray, kIdentity, volume, report));
    EXPECT_EQ(report.pointOnB.y, 2.0);
    EXPECT_FALSE(
        TestIntersection(kIdentity, BoundingVolume(RayShape{{5, 5, 5}, {0, -1, 0}}), kIdentity, volume, report));
    // A copy made before keeps the mesh and the tree it had.
    ASSERT_TRUE(TestIntersection(kIdentity, ray, kIdentity, copy, report));
    EXPECT_EQ(report.pointOnB.y, 0.0);
}

TEST(TriangleTree, ARayParallelToTheTrianglesMissesAsTheLoopDoes)
{
    // A floor of 1 m cells at y = 0: rays in its plane, along its cell edges
    // and diagonals, and just above it never cross a face.
    const BoundingVolume floor(Floor(4.0, 8));
    const struct {
        const char* name;
        Vector3d origin;
        Vector3d direction;
    } cases[] = {
        {"in the plane, through cells", {-6, 0, 0.3}, {1, 0, 0}},
        {"in the plane, along a cell edge", {-6, 0, 1}, {1, 0, 0}},
        {"in the plane, along the diagonals", {-6, 0, -6}, {1, 0, 1}},
        {"in the plane, starting on the floor", {0.25, 0, 0.25}, {0, 0, -1}},
        {"just above", {-6, 1e-12, 0.3}, {1, 0, 0}},
        {"above, not unit length", {-6, 0.5, 2.5}, {3, 0, -0.5}},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        const BoundingVolume ray(RayShape{test.origin, test.direction});
        CollisionReport tree;
        CollisionReport reference;
        // The loop itself must miss in every case, so the comparison checks that the tree misses
        // too and leaves the same report fields.
        const bool referenceHit = PhysicsBruteForce::RayMesh(kIdentity, ray, kIdentity, floor, reference);
        EXPECT_FALSE(referenceHit);
        EXPECT_TRUE(SameAnswer(TestIntersection(kIdentity, ray, kIdentity, floor, tree), tree, referenceHit, reference));
    }
}
