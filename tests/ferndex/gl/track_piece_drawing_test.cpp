// A track piece generated along a bending spline from its bundle components,
// drawn through the render queue with its material into a render target.
#include "kel/gl/scene_fixture.h"

#include "ferndex/ferndex_to_kel_graphics.h"
#include "ferndex/spline_fixtures.h"

#include <filesystem>

using namespace Ferndex;
using Grellwick::Core::DynamicStructure;
using Grellwick::Math::Matrix4;
using Grellwick::Math::Vector3;
using VellmaraTest::ErrorRecorder;
using VellmaraTest::Pixel;

namespace {

constexpr const char* kRoadKey = "7a0c0000-0000-4000-8000-000000000001";
constexpr const char* kPaintKey = "7a0c0000-0000-4000-8000-000000000002";

// Lays the road (flat in x and z, running along -z) onto the screen a tenth
// of its size: its x stays x, its length runs up the screen and its top
// faces the viewer, centred below the middle.
Matrix4 RoadToScreen()
{
    Matrix4 turn;
    turn[5] = 0.0f;
    turn[6] = 1.0f;
    turn[9] = -1.0f;
    turn[10] = 0.0f;
    return Grellwick::Math::MultiplyMatricesCopy(
        Grellwick::Math::MultiplyMatricesCopy(VellmaraTest::Scaling(0.1f, 0.1f, 0.1f), turn),
        VellmaraTest::Translation(-0.5f, -0.6f, -0.5f));
}

class TrackPieceDrawingTest : public VellmaraTest::SceneTest {
protected:
    void SetUp() override
    {
        SceneTest::SetUp();
        DataResourceTable::ClearResources();
        std::filesystem::create_directories("data/materials");
        FerndexTest::WriteRoadPiece("data/meshes/road.msh", 1);
        VellmaraTest::WriteWholeFile("data/materials/road.mat", R"({"tint_color": "0xFFFF0000"})");
        GetMasterTable().InsertResource("data/meshes/road.msh", 0, Grellwick::Core::UuidFromString(kRoadKey), 0);
        GetMasterTable().InsertResource("data/materials/road.mat", 0, Grellwick::Core::UuidFromString(kPaintKey), 0);
    }
    void TearDown() override
    {
        DataResourceTable::ClearResources();
        SceneTest::TearDown();
    }

    // The target pixel a point of the road's own space lands on.
    static std::pair<int, int> PixelOf(const Vector3& point)
    {
        const Vector3 clip = Grellwick::Math::TransformPoint(RoadToScreen(), point);
        return {int((clip.x + 1.0f) * 128.0f), int((clip.y + 1.0f) * 128.0f)};
    }
};

} // namespace

TEST_F(TrackPieceDrawingTest, GeneratedRoadIsDrawnAlongItsSplineInItsMaterial)
{
    OpenScene();
    ErrorRecorder errors;
    // A bend to the right: 10 units ahead, then 10 units across.
    const std::vector<Vector3> bend = {{0, 0, 0}, {0, 0, -6}, {4, 0, -10}, {10, 0, -10}};
    BundleComponent splineMesh;
    splineMesh.definitionKey = ComponentDefinitionKeys::SplineMeshComponent;
    splineMesh.properties =
        DynamicStructure{{"mesh", DynamicStructure(kRoadKey)}, {"material", DynamicStructure(kPaintKey)}};
    GraphicList graphics;
    CreateSplineGraphic(graphics, FerndexTest::MakeSplinePathComponent({{false, bend}}), splineMesh, RoadToScreen());
    ASSERT_EQ(graphics.size(), 1u);

    BeginScene();
    RenderQueue();
    const Grellwick::Math::Curve centreLine =
        SplineToCurve(FerndexTest::MakeSpline(bend, false), SplineObjectDefinition{});
    for (const float t : {0.2f, 1.0f, 1.5f, 2.0f, 2.8f}) {
        const auto [x, y] = PixelOf(centreLine.GetPosition(t));
        EXPECT_EQ(ReadGlPixel(x, y), (Pixel{255, 0, 0, 255})) << "centre line at t " << t;
    }
    // Beside the road on the inside of the bend, and past its start.
    for (const Vector3& away : {Vector3{6, 0, -4}, Vector3{0, 0, 3}, Vector3{-5, 0, -5}}) {
        const auto [x, y] = PixelOf(away);
        EXPECT_EQ(ReadGlPixel(x, y), (Pixel{0, 0, 0, 0})) << "off the road at " << away.x << ", " << away.z;
    }
    EndScene();
    EXPECT_TRUE(errors.Empty()) << errors.Messages().front();
}
