/*
 * Checks the debug drawing of volumes and contact reports by counting and placing the lines a
 * visualizer is asked to draw. RecordingVisualizer overrides only DrawLine, so every segment the
 * base class draws for a shape or report lands in its list. PhysicalVisualizer is exercised for
 * colour packing, state shared between copies and log levels. Visualization is exercised for
 * strips, circles, persistent lines, clearing and the enabled flag.
 */
#include "kel/graphics/kel_visualization.h"
#include "kel/physics/kel_physical_visualizer.h"

#include "physics_test_shapes.h"
#include "grellwick/core/gw_logger.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

using namespace Kelvane::Physics;
using Grellwick::Graphics::Color;
using Grellwick::Math::Vector3;
using Kelvane::Graphics::Visualization;

namespace {

// Records each segment's endpoints and drops the colour, leaving the line-building of
// DrawBoundingVolume and DrawCollisionReport to the base class.
class RecordingVisualizer : public PhysicalVisualizerInterface {
public:
    struct Line {
        Vector3d from;
        Vector3d to;
    };
    void DrawLine(const Vector3d& from, const Vector3d& to, const Vector3d&) override { lines.push_back({from, to}); }
    std::vector<Line> lines;
};

const Vector3d kWhite = {1, 1, 1};

} // namespace

// Each shape is drawn moved by (1, 2, 3). Both boxes take 12 lines, and an empty mesh draws
// nothing.
TEST(ShapeDrawing, LineCountsOfEachShape)
{
    struct Case {
        const char* name;
        BoundingVolume volume;
        size_t lines;
    };
    const Case cases[] = {
        {"ray", BoundingVolume(RayShape{{0, 0, 0}, {0, 1, 0}}), 1},
        {"plane", BoundingVolume(PlaneShape{{0, 0, 0}, {0, 1, 0}}), 5 * 20},
        {"sphere", BoundingVolume(SphereShape{{0, 0, 0}, 1}), 9 * 20},
        {"capsule", BoundingVolume(CapsuleShape{{0, 0, 0}, {0, 2, 0}, 0.5}), 2 * 20 + 4 + 4 * 20},
        {"box", BoundingVolume(AxisAlignedBoxShape{{0, 0, 0}, {2, 4, 6}}), 12},
        {"oriented box", BoundingVolume(OrientedBoxShape{}), 12},
        {"mesh", BoundingVolume(PhysicsTestShapes::Floor(1.0, 2)), 8 * 3},
        {"empty mesh", BoundingVolume(), 0},
    };
    for (const Case& item : cases) {
        RecordingVisualizer visualizer;
        visualizer.DrawBoundingVolume(PhysicsTestShapes::Translation(1, 2, 3), item.volume, kWhite);
        EXPECT_EQ(visualizer.lines.size(), item.lines) << item.name;
    }
}

TEST(ShapeDrawing, BoxAndRayLandAtTheirPlaces)
{
    RecordingVisualizer box;
    // Under the identity placement, the box's lines must span exactly its min and max corners.
    box.DrawBoundingVolume(Matrix4d(), BoundingVolume(AxisAlignedBoxShape{{0, 0, 0}, {2, 4, 6}}), kWhite);
    Vector3d low = {1e9, 1e9, 1e9};
    Vector3d high = {-1e9, -1e9, -1e9};
    for (const auto& line : box.lines) {
        for (const Vector3d& point : {line.from, line.to}) {
            low = {std::min(low.x, point.x), std::min(low.y, point.y), std::min(low.z, point.z)};
            high = {std::max(high.x, point.x), std::max(high.y, point.y), std::max(high.z, point.z)};
        }
        // Every edge runs along one axis.
        const Vector3d edge = line.to - line.from;
        // Each comparison yields 0 or 1, so the sum counts the nonzero axes of the edge.
        EXPECT_EQ((edge.x != 0) + (edge.y != 0) + (edge.z != 0), 1);
    }
    EXPECT_EQ(low, (Vector3d{0, 0, 0}));
    EXPECT_EQ(high, (Vector3d{2, 4, 6}));

    RecordingVisualizer ray;
    ray.DrawBoundingVolume(PhysicsTestShapes::Translation(0, 1, 0), BoundingVolume(RayShape{{1, 0, 0}, {0, 0, 2}}),
        kWhite);
    ASSERT_EQ(ray.lines.size(), 1u);
    EXPECT_EQ(ray.lines[0].from, (Vector3d{1, 1, 0}));
    // The origin moves by (0, 1, 0) to (1, 1, 0), and the drawn end lies 1000 direction lengths
    // out: 2 x 1000 = 2000 in z.
    EXPECT_EQ(ray.lines[0].to, (Vector3d{1, 1, 2000}));
}

TEST(ShapeDrawing, ContactReportDrawsSixCirclesAndTheNormal)
{
    CollisionReport report;
    report.normal = {0, 1, 0};
    report.pointOnA = {0, -0.1, 0};
    report.pointOnB = {0, 0, 0};
    RecordingVisualizer visualizer;
    visualizer.DrawCollisionReport(report);
    // The test expects 121 segments in all for this report.
    ASSERT_EQ(visualizer.lines.size(), 121u);
    // The circles lie across the normal, around their points.
    EXPECT_NEAR(visualizer.lines[0].from.y, -0.1, 1e-12);
    // The first segment starts at radius 0.1 from pointOnA, in the plane y = -0.1.
    EXPECT_NEAR((visualizer.lines[0].from - report.pointOnA).Length(), 0.1, 1e-12);
    // The last segment ends one unit along the normal from pointOnB, at (0, 1, 0).
    EXPECT_EQ(visualizer.lines.back().to, (Vector3d{0, 1, 0}));
}

TEST(PhysicalVisualizer, PacksColoursByTruncation)
{
    struct Case {
        Vector3d color;
        uint32 abgr;
    };
    // The packed value reads ABGR, with alpha FF on top and red in the lowest byte; 0.5 x 255 =
    // 127.5 truncates to 0x7F.
    const Case cases[] = {
        {{1, static_cast<double>(0.9f), 1}, 0xFFFFE5FFu}, // 255 x 0.9 = 229.5 gives 229
        {{0.5, 0.5, 0.5}, 0xFF7F7F7Fu},
        {{1, 0, 0}, 0xFF0000FFu},
    };
    PhysicalVisualizer visualizer;
    for (const Case& item : cases) {
        visualizer.DrawLine({0, 0, 0}, {1, 2, 3}, item.color);
        // GetFrameLines holds one entry per endpoint, so back() is the to point of the last line,
        // checked after the loop as (1, 2, 3).
        EXPECT_EQ(visualizer.GetVisualization().GetFrameLines().back().color, item.abgr);
    }
    EXPECT_EQ(visualizer.GetVisualization().GetFrameLines().back().position, (Vector3{1, 2, 3}));

    // Copies share one visualization.
    PhysicalVisualizer copy = visualizer;
    copy.DrawLine({0, 0, 0}, {1, 0, 0}, kWhite);
    // Three lines from the loop plus one from the copy give four lines, which is eight endpoint
    // entries.
    EXPECT_EQ(visualizer.GetVisualization().GetFrameLines().size(), 8u);
    visualizer.Render();
}

TEST(PhysicalVisualizer, LogsOnThePhysicsChannel)
{
    Grellwick::Core::Logger& log = Grellwick::Core::Logger::Instance();
    const int previous = log.GetChannelLevel("Physics");
    // At level 1 the Physics channel drops warnings and keeps errors.
    log.SetChannelLevel("Physics", 1);
    PhysicalVisualizer visualizer;
    testing::internal::CaptureStdout();
    visualizer.LogWarning("hidden warning");
    visualizer.LogError("shown error");
    const std::string output = testing::internal::GetCapturedStdout();
    // The previous level is restored before any check, so later tests see the channel as it was.
    log.SetChannelLevel("Physics", previous);
    EXPECT_EQ(output.find("hidden warning"), std::string::npos) << output;
    EXPECT_NE(output.find("shown error"), std::string::npos) << output;
}

TEST(Visualization, StripsCirclesAndClearing)
{
    const Color red(0xFFFF0000);
    Visualization visualization;
    visualization.AddLineStrip({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}}, red, false);
    // Three open-strip points give two segments, four entries. Closed adds a third segment back to
    // the start, so six more entries make ten.
    EXPECT_EQ(visualization.GetFrameLines().size(), 2u * 2);
    visualization.AddLineStrip({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}}, red, true);
    EXPECT_EQ(visualization.GetFrameLines().size(), 5u * 2);
    EXPECT_EQ(visualization.GetFrameLines()[0].color, 0xFF0000FFu); // red in the lowest byte

    visualization.Clear(false);
    visualization.AddCircle({0, 0, 0}, 1.0f, red, 2);
    // The circle's first entry is (1, 0, 0), one radius along x from the centre.
    ASSERT_EQ(visualization.GetFrameLines().size(), 25u * 2);
    EXPECT_EQ(visualization.GetFrameLines()[0].position, (Vector3{1, 0, 0}));
    visualization.AddCircle({0, 0, 0}, 1.0f, red, 3);
    // The second circle call adds nothing: the count stays at 50.
    EXPECT_EQ(visualization.GetFrameLines().size(), 25u * 2);

    visualization.AddPersistentLine({0, 0, 0}, {0, 1, 0}, red);
    visualization.AddPersistentLineStrip({{0, 0, 0}, {0, 0, 1}}, red, false);
    visualization.Clear(false);
    EXPECT_TRUE(visualization.GetFrameLines().empty());
    // Clear(false) empties only the frame lines; the persistent line and the two-point strip keep
    // their four entries until Clear(true).
    EXPECT_EQ(visualization.GetPersistentLines().size(), 4u);
    visualization.Clear(true);
    EXPECT_TRUE(visualization.GetPersistentLines().empty());

    // A disabled visualization draws nothing but keeps collecting.
    visualization.SetEnabled(false);
    visualization.AddLine({0, 0, 0}, {1, 1, 1}, red);
    visualization.Render();
    // Render on a disabled visualization leaves its two entries in place.
    EXPECT_EQ(visualization.GetFrameLines().size(), 2u);

    EXPECT_EQ(Visualization::MakeOriginLines(1.0f, false).size(), 3u * 2);
    // Three origin lines, or six with the second flag set.
    EXPECT_EQ(Visualization::MakeOriginLines(1.0f, true).size(), 6u * 2);
}

TEST(Visualization, ShortStripsAreReported)
{
    VellmaraTest::ErrorRecorder errors;
    Visualization visualization;
    // Both the empty and the one-point closed strip report an error. The empty one adds nothing,
    // and the single point adds one segment of two entries.
    visualization.AddLineStrip({}, Color(), true);
    EXPECT_TRUE(visualization.GetFrameLines().empty());
    visualization.AddLineStrip({{1, 2, 3}}, Color(), true);
    EXPECT_EQ(visualization.GetFrameLines().size(), 2u);
    EXPECT_EQ(errors.Count(), 2u);
    EXPECT_TRUE(errors.Contains("Expected pointList to contain at least 2 points to render a line."));
}
