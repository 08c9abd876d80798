// Track meshes generated from their bundle components, drawn through the
// render queue with their materials into a render target: a piece along a
// bending spline, and the filled ground lit beside a road.
#include "kel/gl/effects_fixture.h"
#include "kel/gl/scene_fixture.h"

#include "ferndex/ferndex_to_kel_graphics.h"
#include "ferndex/spline_fixtures.h"
#include "kel/graphics/kel_internal_shaders.h"

#include <array>
#include <filesystem>
#include <numbers>

using namespace Ferndex;
using Grellwick::Core::DynamicStructure;
using Grellwick::Math::Matrix4;
using Grellwick::Math::Vector3;
using VellmaraTest::ErrorRecorder;
using VellmaraTest::Pixel;

namespace {

constexpr const char* kRoadKey = "7a0c0000-0000-4000-8000-000000000001";
constexpr const char* kPaintKey = "7a0c0000-0000-4000-8000-000000000002";
constexpr const char* kTopRoadKey = "7a0c0000-0000-4000-8000-000000000003";
constexpr const char* kBorderKey = "7a0c0000-0000-4000-8000-000000000004";
constexpr const char* kMatteKey = "7a0c0000-0000-4000-8000-000000000005";

BundleComponent SplineMeshComponent(DynamicStructure properties)
{
    BundleComponent component;
    component.definitionKey = ComponentDefinitionKeys::SplineMeshComponent;
    component.properties = std::move(properties);
    return component;
}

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

// The High Detail program lighting track meshes under a sun straight above,
// seen from above and to the side with back faces culled, as the game draws.
class LitTrackDrawingTest : public VellmaraTest::EffectsTest {
protected:
    void SetUp() override
    {
        EffectsTest::SetUp();
        DataResourceTable::ClearResources();
        std::filesystem::create_directories("data/materials");
        // A road whose top is its front face (clockwise seen from above), as
        // the game's road pieces are, with normals up.
        const Ferndex::MeshVertex nearLeft = VellmaraTest::FlatVertex(-2, 0, 0);
        const Ferndex::MeshVertex farRight = VellmaraTest::FlatVertex(2, 0, -1);
        FerndexTest::WriteMeshFile("data/meshes/top_road.msh",
            {nearLeft, VellmaraTest::FlatVertex(2, 0, 0), farRight, nearLeft, farRight,
                VellmaraTest::FlatVertex(-2, 0, -1)},
            {0, 2, 1, 3, 5, 4});
        // A flat border profile half a unit wide.
        FerndexTest::WriteMeshFile("data/meshes/flat_border.msh",
            {VellmaraTest::FlatVertex(0, 0, 0), VellmaraTest::FlatVertex(0.5f, 0, 0),
                VellmaraTest::FlatVertex(0.5f, 0, -1)},
            {0, 1, 2});
        VellmaraTest::WriteWholeFile("data/materials/matte.mat",
            R"({"tint_color": "0xFFFF0000", "metalness": 0, "roughness": 1})");
        GetMasterTable().InsertResource("data/meshes/top_road.msh", 0, Grellwick::Core::UuidFromString(kTopRoadKey), 0);
        GetMasterTable().InsertResource("data/meshes/flat_border.msh", 0, Grellwick::Core::UuidFromString(kBorderKey), 0);
        GetMasterTable().InsertResource("data/materials/matte.mat", 0, Grellwick::Core::UuidFromString(kMatteKey), 0);
    }
    void TearDown() override
    {
        DataResourceTable::ClearResources();
        EffectsTest::TearDown();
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

TEST_F(LitTrackDrawingTest, TheGroundFacesUpAndIsLitLikeTheRoad)
{
    using Kelvane::Graphics::HighDetailShader;
    OpenWithTarget();
    ErrorRecorder errors;
    GraphicList graphics;
    // The ground left of the road, both in the same matte material.
    const std::vector<Vector3> groundOutline = {{-9, 0, -5}, {-9, 0, 5}, {-2, 0, 5}, {-2, 0, -5}};
    CreateSplineGraphic(graphics, FerndexTest::MakeSplinePathComponent({{true, groundOutline}}),
        SplineMeshComponent(DynamicStructure{{"mesh", DynamicStructure(kBorderKey)},
            {"material", DynamicStructure(kMatteKey)}, {"is_filled", DynamicStructure(true)}}),
        Matrix4());
    CreateSplineGraphic(graphics, FerndexTest::MakeSplinePathComponent({{false, {{4, 0, 5}, {4, 0, -5}}}}),
        SplineMeshComponent(
            DynamicStructure{{"mesh", DynamicStructure(kTopRoadKey)}, {"material", DynamicStructure(kMatteKey)}}),
        Matrix4());
    ASSERT_EQ(graphics.size(), 2u);
    VellmaraTest::ScopedShaderValue sun(HighDetailShader, "uSunLightDirection", {0.0f, 1.0f, 0.0f, 0.0f});
    VellmaraTest::OutsideShadowCascades lit(HighDetailShader);
    Kelvane::Graphics::Camera camera(std::numbers::pi_v<float> / 2.0f, 0.1f, 100.0f);
    camera.LookAt({0.0f, 0.0f, 0.0f}, {0.0f, 12.0f, 6.0f}, {0.0f, 1.0f, 0.0f});

    BeginFrame();
    ASSERT_TRUE(glIsEnabled(GL_CULL_FACE));
    SetCamera(camera.GetViewToProjection(), camera.GetWorldToView());
    Kelvane::Graphics::theShaderManager.PushShader(HighDetailShader);
    Kelvane::Graphics::TheRenderQueue().Render(camera.GetWorldToView(), nullptr, 0, 1);
    Kelvane::Graphics::theShaderManager.PopShader();
    const auto pixelOf = [&](const Vector3& point) {
        const std::array<int, 2> pixel = VellmaraTest::ProjectToPixel(camera, point, kSide);
        return ReadGlPixel(pixel[0], pixel[1]);
    };
    const Pixel road = pixelOf({4, 0, 0});
    EXPECT_GT(road[0], 150) << "the road is lit";
    EXPECT_EQ(road[3], 255);
    for (const Vector3& ground : {Vector3{-5.5f, 0, 0}, Vector3{-4, 0, -3}, Vector3{-7, 0, 3}}) {
        const Pixel pixel = pixelOf(ground);
        for (int channel = 0; channel < 4; ++channel) {
            EXPECT_NEAR(pixel[channel], road[channel], 8) << "ground at x " << ground.x << ", z " << ground.z
                                                          << ", channel " << channel;
        }
    }
    EndFrame();
    EXPECT_TRUE(errors.Empty()) << errors.Messages().front();
}
