// Debug lines drawn with the built-in visualization program into a render
// target and read back; the physics' debug drawing through it.
#include "kel_gl_fixture.h"

#include "kel/graphics/kel_renderer.h"
#include "kel/graphics/kel_visualization.h"
#include "kel/physics/kel_physical_vehicle.h"
#include "kel/physics/kel_physical_visualizer.h"
#include "kel/physics/kel_physical_world.h"
#include "kel/physics_test_shapes.h"
#include "support/test_support.h"

using namespace Kelvane::Graphics;
using Grellwick::Graphics::Color;
using Grellwick::Math::Matrix4;
using Grellwick::Math::Vector3;
using VellmaraTest::ErrorRecorder;
using VellmaraTest::Pixel;
using VellmaraTest::Translation;

namespace {

// Clip-space coordinate of the centre of a pixel column or row.
float PixelCenter(int pixel) { return (static_cast<float>(pixel) + 0.5f) / 128.0f - 1.0f; }


class VisualizationTest : public VellmaraTest::KelGlTest {
protected:
    // A frame whose world space is clip space.
    void BeginClipSpaceFrame()
    {
        BeginFrame();
        SetProjectionMatrix(Matrix4());
        SetViewMatrix(Matrix4());
    }
};

} // namespace

TEST_F(VisualizationTest, FrameAndPersistentLinesAreDrawnInLinearColour)
{
    OpenWithTarget();
    ErrorRecorder errors;
    Visualization visualization;
    visualization.AddLine({-1.0f, PixelCenter(64), 0.0f}, {1.0f, PixelCenter(64), 0.0f}, Color(0xFFFF0000));
    visualization.AddPersistentLine({PixelCenter(192), -1.0f, 0.0f}, {PixelCenter(192), 1.0f, 0.0f},
        Color(0xFF808080));

    BeginClipSpaceFrame();
    visualization.Render();
    EXPECT_EQ(ReadGlPixel(32, 64), (Pixel{255, 0, 0, 255}));
    // 128 of 255 is about 0.22 once converted to linear.
    const Pixel grey = ReadGlPixel(192, 200);
    EXPECT_NEAR(grey[0], 56, 1);
    EXPECT_NEAR(grey[2], 56, 1);
    EXPECT_EQ(ReadGlPixel(32, 32), (Pixel{0, 0, 0, 0}));

    // The lines follow the renderer's transform, which the pop restores.
    BeginClipSpaceFrame();
    visualization.Clear(false);
    visualization.AddLine({-1.0f, PixelCenter(64), 0.0f}, {1.0f, PixelCenter(64), 0.0f}, Color(0xFFFF0000));
    PushRendererState();
    MultiplyObjectMatrix(Translation(0.0f, 0.5f, 0.0f));
    visualization.Render();
    PopRendererState();
    EXPECT_EQ(GetObjectMatrix(), Matrix4());
    EXPECT_EQ(ReadGlPixel(32, 128), (Pixel{255, 0, 0, 255}));
    EXPECT_EQ(ReadGlPixel(32, 64), (Pixel{0, 0, 0, 0}));

    // Disabled: nothing is drawn, lines are still collected.
    BeginClipSpaceFrame();
    visualization.SetEnabled(false);
    visualization.AddLine({-1.0f, 0.0f, 0.0f}, {1.0f, 0.0f, 0.0f}, Color(0xFFFFFFFF));
    visualization.Render();
    EXPECT_EQ(CountDrawnPixels(), 0);
    EXPECT_EQ(visualization.GetFrameLines().size(), 4u);
    EndFrame();
    EXPECT_TRUE(errors.Empty()) << errors.Messages().front();
}

TEST_F(VisualizationTest, OriginAxesAreDrawnAtTheCurrentTransform)
{
    OpenWithTarget();
    ErrorRecorder errors;
    for (const bool negativeAxes : {false, true}) {
        SCOPED_TRACE(negativeAxes);
        BeginClipSpaceFrame();
        // Centred on pixel (128, 128).
        SetStandardTransformUniforms(Translation(PixelCenter(128), PixelCenter(128), 0.0f));
        Visualization::RenderOrigin(0.5f, negativeAxes);
        EXPECT_EQ(ReadGlPixel(160, 128), (Pixel{255, 0, 0, 255}));
        EXPECT_EQ(ReadGlPixel(128, 160), (Pixel{0, 255, 0, 255}));
        const Pixel negativeX = ReadGlPixel(96, 128);
        if (negativeAxes) {
            // 0x88 converted to linear.
            EXPECT_NEAR(negativeX[0], 64, 1);
            EXPECT_EQ(negativeX[1], 0);
        }
        else {
            EXPECT_EQ(negativeX, (Pixel{0, 0, 0, 0}));
        }
        EXPECT_EQ(ReadGlPixel(128, 96)[1] != 0, negativeAxes);
    }
    EndFrame();
    EXPECT_TRUE(errors.Empty()) << errors.Messages().front();
}

TEST_F(VisualizationTest, APhysicsWorldWithARaycastVehicleDrawsThroughThePhysicalVisualizer)
{
    using namespace Kelvane::Physics;
    OpenWithTarget();
    ErrorRecorder errors;
    PhysicalWorld world;
    world.mGravity = {0, -10, 0};
    RigidBody floor{-1.0};
    floor.AddBoundingVolume(std::make_unique<BoundingVolume>(PhysicsTestShapes::Floor(5.0, 2)));
    world.AddBody(&floor);
    RaycastVehicle vehicle(RaycastVehicleParameters{1000.0, {0, 1, 1.5, 1.5, 0.8, 1}});
    const double suspension[4] = {0.25, 0.125, 10000, 600};
    for (const Vector3d& attachment : {Vector3d{0.7, -0.25, -0.8}, Vector3d{-0.7, -0.25, -0.8},
             Vector3d{0.7, -0.25, 0.8}, Vector3d{-0.7, -0.25, 0.8}}) {
        vehicle.AddWheel(attachment, {0, -1, 0}, suspension, 0.3);
    }
    vehicle.GetBody()->AddBoundingVolume(PhysicsTestShapes::Sphere({0, 0, 0}, 0.5));
    vehicle.GetBody()->SetPosition({0, 0.7, 0});
    world.AddBody(vehicle.GetBody());
    for (int step = 0; step < 20; ++step) {
        world.Step(0.01);
        vehicle.Simulate(world, 0.01);
    }

    BeginFrame();
    // Seen from the side: 10 m across the target, y up.
    Matrix4 projection;
    projection[0] = projection[5] = 0.2f;
    projection[10] = 0.01f;
    SetProjectionMatrix(projection);
    SetViewMatrix(Matrix4());
    PhysicalVisualizer visualizer;
    world.DebugRender(visualizer);
    EXPECT_FALSE(visualizer.GetVisualization().GetFrameLines().empty());
    visualizer.Render();
    const int worldPixels = CountDrawnPixels();
    EXPECT_GT(worldPixels, 100);
    vehicle.DebugRender();
    EXPECT_GT(CountDrawnPixels(), worldPixels);
    // The vehicle's x axis (red, 2 m from its body's centre) is alone 1.5 m
    // to the right of the body, beyond the wheels and the axle line.
    bool redAxisFound = false;
    for (int row = 128; row < 160 && !redAxisFound; ++row) {
        redAxisFound = ReadGlPixel(128 + 38, row) == Pixel{255, 0, 0, 255};
    }
    EXPECT_TRUE(redAxisFound);
    EXPECT_EQ(GetObjectMatrix(), Matrix4());
    EndFrame();
    EXPECT_TRUE(errors.Empty()) << errors.Messages().front();
    world.RemoveBody(vehicle.GetBody());
}
