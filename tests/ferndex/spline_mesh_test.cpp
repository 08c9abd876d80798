// Meshes generated along splines and inside closed ones, checked by their
// geometry: how many pieces, where they and the caps sit, which way the
// triangles face, what area a fill covers, and what bad input reports.
#include "ferndex/ferndex_to_kel_graphics.h"
#include "spline_fixtures.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace Ferndex;
using FerndexTest::FacingUp;
using FerndexTest::GeneratedMesh;
using FerndexTest::MakeSpline;
using FerndexTest::FlatVertex;
using FerndexTest::RayHitHeight;
using FerndexTest::WriteMarker;
using FerndexTest::WriteRoadPiece;
using Grellwick::Math::Vector2;
using Grellwick::Math::Vector3;
using VellmaraTest::ErrorRecorder;

namespace {

// Each test writes these files before using them, and some rewrite them between cases, such as the
// road piece with a new length.
constexpr const char* kRoad = "data/meshes/road.msh";
constexpr const char* kStartCap = "data/meshes/start_cap.msh";
constexpr const char* kFinalCap = "data/meshes/final_cap.msh";
constexpr const char* kJoint = "data/meshes/joint.msh";

// Only meshFiles is set. The cap and joint fields hold indices into meshFiles (capStart 1 picks
// the second file), and at their defaults they add no caps or joints in these tests.
SplineObjectDefinition Definition(const std::vector<std::string>& meshFiles)
{
    SplineObjectDefinition definition;
    definition.meshFiles = meshFiles;
    return definition;
}

// The lowest and highest z of the vertices [first, first + count).
std::pair<float, float> ZRange(const std::vector<MeshVertex>& vertices, size_t first, size_t count)
{
    // The extremes start at +infinity and -infinity, so the first vertex sets both; with a count
    // of 0 they come back unchanged.
    float low = std::numeric_limits<float>::infinity();
    float high = -low;
    for (size_t i = first; i < first + count; ++i) {
        low = std::min(low, vertices[i].position.z);
        high = std::max(high, vertices[i].position.z);
    }
    return {low, high};
}

// This is the area of the ring projected onto (x, z), with y ignored, and taking the absolute
// value makes the winding irrelevant. For the unit square (0,0), (1,0), (1,1), (0,1) the terms are
// 0, 1, 1 and 0, so the area is 2 / 2 = 1.
double ShoelaceArea(const std::vector<Vector3>& ring)
{
    double sum = 0.0;
    for (size_t i = 0; i < ring.size(); ++i) {
        const Vector3& a = ring[i];
        const Vector3& b = ring[(i + 1) % ring.size()];
        sum += double(a.x) * b.z - double(b.x) * a.z;
    }
    return std::abs(sum) * 0.5;
}

// Eight points on a circle of radius 10 about the origin, at varying heights.
std::vector<Vector3> Ring()
{
    std::vector<Vector3> points;
    for (int i = 0; i < 8; ++i) {
        // The angle steps by about a quarter of pi, so eight points go once around. The heights
        // alternate between 3 and 3.5.
        const float angle = 0.785398f * float(i);
        points.push_back({10.0f * std::cos(angle), 3.0f + 0.5f * float(i % 2), 10.0f * std::sin(angle)});
    }
    return points;
}

} // namespace

TEST(SplineMesh, PiecesRepeatFromEndToEndOfAStraightSpline)
{
    // The piece count is the spline length over the piece length, rounded, with at least one
    // piece: 10/3 = 3.3 gives 3, 1/4 gives 1, 10/1.9 = 5.26 gives 5, and 7/7 gives 1.
    struct Case {
        float splineLength;
        float pieceLength;
        size_t pieces;
    };
    // The measured length falls a little short of the true one, so no case
    // sits on a half.
    const std::vector<Case> cases = {{10, 3, 3}, {1, 4, 1}, {12, 4, 3}, {10, 1.9f, 5}, {7, 7, 1}};
    for (const Case& test : cases) {
        SCOPED_TRACE(testing::Message() << test.splineLength << " long with pieces of " << test.pieceLength);
        // Each road piece has six unshared vertices and six indices, so both counts are six times
        // the number of pieces.
        WriteRoadPiece(kRoad, test.pieceLength);
        ErrorRecorder errors;
        Kelvane::Graphics::Visualization debugDrawing;
        const GeneratedMesh mesh(GenerateMeshAlongSpline(MakeSpline({{0, 0, 0}, {0, 0, -test.splineLength}}, false),
            Definition({kRoad}), debugDrawing));
        EXPECT_TRUE(errors.Empty());
        const std::vector<MeshVertex>& vertices = mesh.Vertices();
        ASSERT_EQ(vertices.size(), 6 * test.pieces);
        EXPECT_EQ(mesh.Indices().size(), 6 * test.pieces);

        // Each copy is stretched to an even share of the spline, in order.
        const float share = test.splineLength / float(test.pieces);
        // For example, with 10 long and 3 pieces each share is 3.33, so piece 1 spans z from -3.33
        // to -6.67, each end within 0.1.
        const float tolerance = 0.01f * test.splineLength;
        for (size_t piece = 0; piece < test.pieces; ++piece) {
            const auto [low, high] = ZRange(vertices, 6 * piece, 6);
            EXPECT_NEAR(high, -share * float(piece), tolerance) << "piece " << piece;
            EXPECT_NEAR(low, -share * float(piece + 1), tolerance) << "piece " << piece;
        }
        // Stretching acts only along the spline, so the road keeps its width of 4 and its height
        // of 0.
        for (const MeshVertex& vertex : vertices) {
            EXPECT_NEAR(std::abs(vertex.position.x), 2.0f, 1e-4f);
            EXPECT_NEAR(vertex.position.y, 0.0f, 1e-4f);
        }
        EXPECT_TRUE(FacingUp(mesh.Data()));
    }
}

TEST(SplineMesh, CapsSitOutsideTheEndsAndAStartCapSharedWithTheFinalEndIsMirrored)
{
    // A 2-long road on a 10-long spline gives five pieces. Each marker is one triangle spanning z
    // from 0 to -1.
    WriteRoadPiece(kRoad, 2);
    WriteMarker(kStartCap);
    WriteMarker(kFinalCap);
    struct Case {
        const char* name;
        uint8 capStart;
        uint8 capFinal;
        // The start cap's z range: inside the first piece unless mirrored.
        float startLow;
        float startHigh;
    };
    // With its own mesh, the start cap keeps the z range it has in its file. When one mesh serves
    // both ends it is mirrored to z 0 to 1, ahead of the start. The final cap always sits past the
    // end, from -10 to -11.
    const std::vector<Case> cases = {
        {"own start and final meshes", 1, 2, -1, 0},
        {"one mesh for both ends", 1, 1, 0, 1},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        SplineObjectDefinition definition = Definition({kRoad, kStartCap, kFinalCap});
        definition.capStart = test.capStart;
        definition.capFinal = test.capFinal;
        ErrorRecorder errors;
        Kelvane::Graphics::Visualization debugDrawing;
        const GeneratedMesh mesh(
            GenerateMeshAlongSpline(MakeSpline({{0, 0, 0}, {0, 0, -10}}, false), definition, debugDrawing));
        EXPECT_TRUE(errors.Empty());
        const std::vector<MeshVertex>& vertices = mesh.Vertices();
        // Start cap, five pieces, final cap.
        ASSERT_EQ(vertices.size(), 3 + 5 * 6 + 3);
        const auto [startLow, startHigh] = ZRange(vertices, 0, 3);
        EXPECT_NEAR(startLow, test.startLow, 1e-4f);
        EXPECT_NEAR(startHigh, test.startHigh, 1e-4f);
        const auto [finalLow, finalHigh] = ZRange(vertices, vertices.size() - 3, 3);
        EXPECT_NEAR(finalHigh, -10.0f, 0.01f);
        EXPECT_NEAR(finalLow, -11.0f, 0.01f);
        EXPECT_TRUE(FacingUp(mesh.Data())) << "a mirrored copy keeps its facing";
    }
}

TEST(SplineMesh, JointsFollowEveryPieceButTheLastUnlessTheCurveLoops)
{
    WriteRoadPiece(kRoad, 2);
    WriteMarker(kJoint);
    WriteMarker(kStartCap);
    SplineObjectDefinition definition = Definition({kRoad, kJoint, kStartCap});
    definition.capMiddle = 1;
    definition.capStart = 2;
    definition.capFinal = 2;
    const std::vector<Vector3> square = {{0, 0, 0}, {20, 0, 0}, {20, 0, -20}, {0, 0, -20}};
    for (const bool closed : {false, true}) {
        SCOPED_TRACE(closed ? "closed" : "open");
        const Legacy::TrackSpline spline = MakeSpline(square, closed);
        // The road piece is 2 long, so the piece count is the curve's length over 2, rounded.
        const size_t pieces = size_t(std::round(SplineToCurve(spline, definition).ComputeLength(1000) / 2.0f));
        ErrorRecorder errors;
        Kelvane::Graphics::Visualization debugDrawing;
        const GeneratedMesh mesh(GenerateMeshAlongSpline(spline, definition, debugDrawing));
        EXPECT_TRUE(errors.Empty());
        // An open spline gets a joint between each pair of pieces plus two caps. A closed one gets
        // a joint after every piece and no caps. For example, 30 open pieces give 180 + 87 + 6 =
        // 273 vertices.
        const size_t joints = closed ? pieces : pieces - 1;
        const size_t caps = closed ? 0 : 2;
        EXPECT_EQ(mesh.Vertices().size(), pieces * 6 + joints * 3 + caps * 3);
    }
}

TEST(SplineMesh, ProjectedUnwrapMapsTextureCoordinatesFromPositions)
{
    WriteRoadPiece(kRoad, 2);
    // In both cases u is x times 0.5 and v is z times 0.25 for every vertex. A vertex at (10, y,
    // 0) gets u = 5 and v = 0. The filled case clears meshFiles so that no border is added.
    for (const bool filled : {false, true}) {
        SCOPED_TRACE(filled ? "filled" : "along the spline");
        SplineObjectDefinition definition = Definition({kRoad});
        if (filled) {
            definition.meshFiles.clear();
        }
        definition.isFilled = filled;
        definition.uvUnwrapMode = TextureUnwrapMode::Projected;
        definition.uvUnwrapScale = {0.5f, 0.25f};
        Kelvane::Graphics::Visualization debugDrawing;
        const Legacy::TrackSpline spline = MakeSpline(Ring(), true);
        const GeneratedMesh mesh(filled
                ? GenerateFilledSplineMesh(spline, definition, debugDrawing, SplineMeshForm::Visual)
                : GenerateMeshAlongSpline(spline, definition, debugDrawing));
        ASSERT_FALSE(mesh.Vertices().empty());
        for (const MeshVertex& vertex : mesh.Vertices()) {
            EXPECT_FLOAT_EQ(vertex.u, vertex.position.x * 0.5f);
            EXPECT_FLOAT_EQ(vertex.v, vertex.position.z * 0.25f);
        }
    }
}

TEST(SplineMesh, TrackSurfaceAndFillAreHitByRaysFromAbove)
{
    // The bend's points all sit at y = 1, so the road surface lies at height 1. The ring's fill
    // lies at 3, the height of its first point.
    WriteRoadPiece(kRoad, 1.5f);
    Kelvane::Graphics::Visualization debugDrawing;
    // A bend through a quarter circle, then the fill of a ring.
    const std::vector<Vector3> bend = {{0, 1, 0}, {7, 1, -3}, {10, 1, -10}, {13, 1, -17}, {20, 1, -20}};
    const GeneratedMesh surface(
        GenerateMeshAlongSpline(MakeSpline(bend, false), Definition({kRoad}), debugDrawing));
    SplineObjectDefinition filled = Definition({});
    filled.isFilled = true;
    const GeneratedMesh fill(
        GenerateFilledSplineMesh(MakeSpline(Ring(), true), filled, debugDrawing, SplineMeshForm::Collider));

    const Kelvane::Physics::BoundingVolume surfaceVolume(surface.Handle());
    // The centre line is the same bend built with no mesh files; it is used only to choose points
    // under the road.
    const Grellwick::Math::Curve centreLine = SplineToCurve(MakeSpline(bend, false), Definition({}));
    // Along the whole centre line, short of its very end.
    for (int step = 0; step < 13; ++step) {
        // t runs from 0.1 to 3.7 in steps of 0.3.
        const float t = 0.1f + 0.3f * float(step);
        const Vector3 point = centreLine.GetPosition(t);
        EXPECT_NEAR(RayHitHeight(surfaceVolume, point.x, point.z, true), 1.0, 1e-3) << "t " << t;
        // Rays from below are expected to miss, so the physics hits the surface only from its
        // upper side.
        EXPECT_TRUE(std::isnan(RayHitHeight(surfaceVolume, point.x, point.z, false))) << "from below, t " << t;
    }
    EXPECT_TRUE(std::isnan(RayHitHeight(surfaceVolume, 20, 0, true))) << "off the road";

    const Kelvane::Physics::BoundingVolume fillVolume(fill.Handle());
    // Each Vector2 is read as (x, z): its y is passed as z.
    for (const Vector2& point : {Vector2{0, 0}, Vector2{5, -5}, Vector2{-8, 2}}) {
        EXPECT_NEAR(RayHitHeight(fillVolume, point.x, point.y, true), 3.0, 1e-3);
        EXPECT_TRUE(std::isnan(RayHitHeight(fillVolume, point.x, point.y, false)));
    }
    // The point (12, 0) lies outside the ring's radius of 10.
    EXPECT_TRUE(std::isnan(RayHitHeight(fillVolume, 12, 0, true))) << "outside the ring";
}

TEST(FilledSpline, FillCoversTheRingFlatFacingUpInEachForm)
{
    SplineObjectDefinition definition = Definition({});
    definition.isFilled = true;
    const Legacy::TrackSpline spline = MakeSpline(Ring(), true);
    std::vector<Vector3> outline;
    // Ten samples on each of the eight closed segments give 80 outline points.
    SplineToCurve(spline, definition).SamplePositions(outline, 10);
    ASSERT_EQ(outline.size(), 80u);
    for (const SplineMeshForm form : {SplineMeshForm::Visual, SplineMeshForm::Collider}) {
        const bool visual = form == SplineMeshForm::Visual;
        SCOPED_TRACE(visual ? "visual" : "collider");
        ErrorRecorder errors;
        Kelvane::Graphics::Visualization debugDrawing;
        const GeneratedMesh mesh(GenerateFilledSplineMesh(spline, definition, debugDrawing, form));
        EXPECT_TRUE(errors.Empty());

        // The fill is flat, so the sum of its triangle areas must match the outline's projected
        // area to within 0.1%.
        double area = 0.0;
        const std::vector<MeshVertex>& vertices = mesh.Vertices();
        const std::vector<uint32>& indices = mesh.Indices();
        for (size_t first = 0; first + 2 < indices.size(); first += 3) {
            const Vector3& a = vertices[indices[first]].position;
            const Vector3& b = vertices[indices[first + 1]].position;
            const Vector3& c = vertices[indices[first + 2]].position;
            area += 0.5 * Grellwick::Math::CrossProductCopy(b - a, c - a).Length();
        }
        EXPECT_NEAR(area, ShoelaceArea(outline), 1e-3 * ShoelaceArea(outline));
        // Drawn, the top is the front face (clockwise) and is lit from above;
        // the collider is wound the way the physics' rays from above hit.
        EXPECT_EQ(FacingUp(mesh.Data()), !visual);
        for (const MeshVertex& vertex : vertices) {
            EXPECT_FLOAT_EQ(vertex.position.y, outline.front().y) << "the fill is flat at the first sample's height";
            // Without a border, every vertex of the fill gets these same texture coordinates.
            EXPECT_FLOAT_EQ(vertex.u, 0.667f);
            EXPECT_FLOAT_EQ(vertex.v, 0.419f);
            if (visual) {
                EXPECT_NEAR(vertex.normal.y, 1.0f, 1e-5f) << "normals point up";
            }
        }
        EXPECT_TRUE(debugDrawing.GetPersistentLines().empty()) << "only a border draws its outline";
    }
}

TEST(FilledSpline, BorderProfileOfTwoSegmentsAddsTwoBandsAroundTheOutline)
{
    // Front edge (z = 0) from the origin out to (2, 0.5), in two segments;
    // edges are listed far end first so that chaining has to order them.
    const std::vector<MeshVertex> profile = {FlatVertex(2, 0.5f, 0, 0.9f, 0.1f), FlatVertex(1, 0.5f, 0, 0.5f, 0.5f),
        FlatVertex(0, 0, 0), FlatVertex(1, 0, -1), FlatVertex(2, 0, -1)};
    // The triangles are 0-1-4 and 1-2-3. Only vertices 2, 1 and 0 lie on the front plane z = 0,
    // and they chain from the origin to (1, 0.5) and then to (2, 0.5), two segments.
    FerndexTest::WriteMeshFile("data/meshes/kerb_profile.msh", profile, {0, 1, 4, 1, 2, 3});
    SplineObjectDefinition definition = Definition({"data/meshes/kerb_profile.msh"});
    definition.isFilled = true;
    ErrorRecorder errors;
    Kelvane::Graphics::Visualization debugDrawing;
    const GeneratedMesh mesh(
        GenerateFilledSplineMesh(MakeSpline(Ring(), true), definition, debugDrawing, SplineMeshForm::Visual));
    EXPECT_TRUE(errors.Empty());

    const size_t outlinePoints = 80;
    // Each band has six unshared vertices per outline point, and there is one band for each of the
    // two profile segments: 2 × 6 × 80 = 960 vertices.
    const size_t bandVertices = 2 * 6 * outlinePoints;
    const std::vector<MeshVertex>& vertices = mesh.Vertices();
    ASSERT_GT(vertices.size(), bandVertices);
    EXPECT_EQ((vertices.size() - bandVertices) % 3, 0u) << "the rest is the fill";
    // The fill lies at the last ring, raised by the profile's height, with
    // the attributes of the profile's outermost vertex.
    for (size_t i = bandVertices; i < vertices.size(); ++i) {
        // The height is the ring's 3 plus the profile's outer height of 0.5. The texture
        // coordinates come from profile vertex 0.
        EXPECT_NEAR(vertices[i].position.y, 3.5f, 1e-4f);
        EXPECT_FLOAT_EQ(vertices[i].u, 0.9f);
        EXPECT_FLOAT_EQ(vertices[i].v, 0.1f);
    }
    // The first band takes the inner profile vertex's attributes on the
    // outline and the middle one's on the moved ring.
    EXPECT_FLOAT_EQ(vertices[0].u, 0.0f);
    EXPECT_FLOAT_EQ(vertices[1].u, 0.5f);
    const std::vector<MeshVertex>& outline = debugDrawing.GetPersistentLines();
    // The outline is drawn as two line points per outline point, 160 in all.
    EXPECT_EQ(outline.size(), 2 * outlinePoints) << "the outline as a closed strip";
    // Loading the file here adds one reference, so a count of 1 means the generator kept none of
    // its own.
    EXPECT_EQ(Kelvane::Core::MeshManager::GetReferenceCount(
                  Kelvane::Core::MeshManager::CreateMeshFromFile("data/meshes/kerb_profile.msh")),
        1) << "the profile's cache reference was given back";
    Kelvane::Core::MeshManager::DestroyMesh(Kelvane::Core::MeshManager::CreateMeshFromFile(
        "data/meshes/kerb_profile.msh"));
}

TEST(SplineMesh, BadInputIsReportedAndMakesNoMesh)
{
    WriteRoadPiece(kRoad, 2);
    // This marker starts at z = -1, so none of its vertices lie on the front plane.
    WriteMarker("data/meshes/no_front_edge.msh", -1);
    FerndexTest::WriteMeshFile("data/meshes/backwards.msh",
        {FlatVertex(0, 0, 0), FlatVertex(1, 0, 1), FlatVertex(0, 0, 2)}, {0, 1, 2});
    // The sliver is 1e-4 long, so the 100-long line would need about 100 / 1e-4 = 1,000,000
    // pieces, far above the limit. The crowded spline's 3000 points likewise exceed 2048.
    FerndexTest::WriteMeshFile("data/meshes/sliver.msh",
        {FlatVertex(0, 0, 0), FlatVertex(1, 0, 0), FlatVertex(0, 0, -1e-4f)}, {0, 1, 2});
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float infinity = std::numeric_limits<float>::infinity();
    const Legacy::TrackSpline line = MakeSpline({{0, 0, 0}, {0, 0, -100}}, false);
    std::vector<Vector3> crowded;
    for (int i = 0; i < 3000; ++i) {
        crowded.push_back({float(i), 0, 0});
    }

    struct Case {
        const char* name;
        Legacy::TrackSpline spline;
        std::vector<std::string> meshFiles;
        bool filled;
        const char* report;
    };
    // Each case must give an invalid handle and a report that contains the given text. An empty
    // first file name is reported the same way as no files.
    const std::vector<Case> cases = {
        {"no mesh files", line, {}, false, "with no mesh files"},
        {"empty first mesh file", line, {""}, false, "with no mesh files"},
        {"missing piece file", line, {"data/meshes/missing.msh"}, false, "without vertex/index data"},
        {"piece behind z = 0", line, {"data/meshes/backwards.msh"}, false, "not along the forward (-Z) axis"},
        {"not a number", MakeSpline({{0, 0, 0}, {nan, 0, 0}}, false), {kRoad}, false, "not a finite position"},
        {"infinite", MakeSpline({{0, 0, 0}, {0, 0, -infinity}}, false), {kRoad}, false, "not a finite position"},
        {"a million pieces", line, {"data/meshes/sliver.msh"}, false, "at most 100000 pieces"},
        {"too many control points", MakeSpline(crowded, false), {kRoad}, false, "at most 2048 are allowed"},
        {"fill of an open spline", line, {}, true, "expects a closed curve"},
        {"fill with a NaN", MakeSpline({{0, 0, 0}, {nan, 0, 0}, {1, 0, 1}}, true), {}, true, "not a finite position"},
        {"missing border", MakeSpline(Ring(), true), {"data/meshes/missing.msh"}, true, "failed to load mesh"},
        {"border without a front edge", MakeSpline(Ring(), true), {"data/meshes/no_front_edge.msh"}, true,
            "no usable edge in its front plane"},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        SplineObjectDefinition definition = Definition(test.meshFiles);
        definition.isFilled = test.filled;
        ErrorRecorder errors;
        Kelvane::Graphics::Visualization debugDrawing;
        const Kelvane::Core::MeshHandle handle = test.filled
                                                     ? GenerateFilledSplineMesh(test.spline, definition, debugDrawing,
                                                           SplineMeshForm::Visual)
                                                     : GenerateMeshAlongSpline(test.spline, definition, debugDrawing);
        EXPECT_FALSE(handle.IsValid());
        EXPECT_TRUE(errors.Contains(test.report)) << (errors.Empty() ? "no report" : errors.Messages().front());
    }
}

TEST(SplineMesh, CapIndexPastTheMeshFilesIsReportedAndLeftOut)
{
    WriteRoadPiece(kRoad, 2);
    SplineObjectDefinition definition = Definition({kRoad});
    definition.name = "Fence";
    definition.capStart = 4;
    ErrorRecorder errors;
    Kelvane::Graphics::Visualization debugDrawing;
    const GeneratedMesh mesh(
        GenerateMeshAlongSpline(MakeSpline({{0, 0, 0}, {0, 0, -10}}, false), definition, debugDrawing));
    // The report names the definition, the cap index and the number of files. The cap is dropped,
    // and the five road pieces, 30 vertices, are still built.
    EXPECT_TRUE(errors.Contains("\"Fence\" names mesh 4 of its 1 mesh files"));
    EXPECT_EQ(mesh.Vertices().size(), 5u * 6);
}

TEST(SplineMesh, LeadingEdgeIsChainedOutwardsFromTheOrigin)
{
    // Vertex 2 is the origin, and vertex 1's z of 0.005 lies within the 0.01 tolerance of the
    // front plane. From the pairs (3,0), (1,3), (3,4) and (1,2), the chain runs 2-1, 1-3, 3-0.
    // Edge (1,2) is flipped to 2-1, and edge 3-4 is dropped.
    const std::vector<MeshVertex> vertices = {FlatVertex(3, 0, 0), FlatVertex(1, 1, 0.005f),
        FlatVertex(0, 0, 0), FlatVertex(2, 1, 0), FlatVertex(2, 1, -1)};
    // Edges in no order and either direction; the one to vertex 4 leaves the front plane.
    const std::vector<uint32> edges = {3, 0, 1, 3, 3, 4, 1, 2};
    EXPECT_EQ(FindLeadingEdgeOnly(vertices, edges, 0.01f), (std::vector<uint32>{2, 1, 1, 3, 3, 0}));

    // Each triangle a, b, c becomes the edges a-b, b-c and c-a, in order.
    EXPECT_EQ(TrianglesToEdges({0, 1, 2, 2, 3, 4}), (std::vector<uint32>{0, 1, 1, 2, 2, 0, 2, 3, 3, 4, 4, 2}));
    struct Case {
        std::vector<uint32> indices;
        bool triangles;
        const char* report;
    };
    // A triangle list needs at least three indices and a multiple of three. A line list needs at
    // least two indices and pairs, so three indices are refused.
    const std::vector<Case> cases = {
        {{0, 1}, true, "at least 3 indices"},
        {{0, 1, 2, 3}, true, "to be a triangle list"},
        {{0}, false, "at least 2 indices"},
        {{0, 1, 2}, false, "to be a line list"},
    };
    for (const Case& test : cases) {
        ErrorRecorder errors;
        const std::vector<uint32> result =
            test.triangles ? TrianglesToEdges(test.indices) : FindLeadingEdgeOnly(vertices, test.indices, 0.01f);
        EXPECT_TRUE(result.empty());
        EXPECT_TRUE(errors.Contains(test.report)) << test.report;
    }
}

TEST(SplineMesh, OffsetOutlineMovesEachCornerAlongItsMitre)
{
    // Counter-clockwise in (x, z): cross(edge, up) points inwards, so a
    // positive offset moves the corners outwards.
    const std::vector<Vector3> square = {{0, 0, 0}, {2, 0, 0}, {2, 0, 2}, {0, 0, 2}};
    // The 1 moves each corner outwards and the 0.5 raises it along up. The corner (0,0,0) goes to
    // (-0.707, 0.5, -0.707), a distance of 1 along its bisector, so each edge moves out by about
    // 0.707.
    const std::vector<Vector3> moved = OffsetOutline(square, {1.0f, 0.5f}, {0, 1, 0});
    const float diagonal = std::sqrt(0.5f);
    const std::vector<Vector3> expected = {{-diagonal, 0.5f, -diagonal}, {2 + diagonal, 0.5f, -diagonal},
        {2 + diagonal, 0.5f, 2 + diagonal}, {-diagonal, 0.5f, 2 + diagonal}};
    ASSERT_EQ(moved.size(), expected.size());
    for (size_t i = 0; i < moved.size(); ++i) {
        EXPECT_NEAR(moved[i].x, expected[i].x, 1e-5f) << i;
        EXPECT_NEAR(moved[i].y, expected[i].y, 1e-5f) << i;
        EXPECT_NEAR(moved[i].z, expected[i].z, 1e-5f) << i;
    }

    ErrorRecorder errors;
    std::vector<MeshVertex> vertices;
    std::vector<uint32> indices;
    // The closed loop of four corners gives four quads. Each quad is two triangles with unshared
    // vertices, which makes 24 vertices and 24 indices.
    StitchEdges(vertices, indices, square, FlatVertex(0, 0, 0), moved, FlatVertex(0, 0, 0));
    EXPECT_EQ(vertices.size(), 24u);
    EXPECT_EQ(indices.size(), 24u);
    // Four points against one is reported, and nothing is appended: the counts stay at 24.
    StitchEdges(vertices, indices, square, FlatVertex(0, 0, 0), {moved[0]}, FlatVertex(0, 0, 0));
    EXPECT_TRUE(errors.Contains("same vertex count"));
    EXPECT_EQ(vertices.size(), 24u);
}
