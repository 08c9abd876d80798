// The render queue drawing into a render target: instanced batches, the draw
// calls they make, programs of the graphics' own and forced passes,
// transparency over opaque geometry, and the queue across a context change.
#include "scene_fixture.h"

#include "draw_recorder.h"

#include "kel/graphics/kel_material.h"

#include <memory>

using namespace Kelvane::Graphics;
using VellmaraTest::DrawCall;
using VellmaraTest::DrawRecorder;
using VellmaraTest::ErrorRecorder;
using VellmaraTest::PixelCenter;
using VellmaraTest::PlaceQuad;
using VellmaraTest::Pixel;
using VellmaraTest::WriteWholeFile;

namespace {

constexpr const char* kTintFragment = R"(#version 150
uniform vec4 uTint;
out vec4 finalFragColor;
void main() { finalFragColor = uTint; }
)";

void ExpectNearPixel(const Pixel& actual, const Pixel& expected)
{
    for (int channel = 0; channel < 4; ++channel) {
        EXPECT_NEAR(actual[channel], expected[channel], 2) << "channel " << channel;
    }
}

// 300 small quads on a grid of 20 columns, 12 pixels apart.
constexpr int kGridCount = 300;
int GridPixel(int cell) { return 6 + 12 * cell; }

std::vector<std::unique_ptr<Graphic>> MakeGrid()
{
    std::vector<std::unique_ptr<Graphic>> graphics;
    for (int index = 0; index < kGridCount; ++index) {
        auto graphic = std::make_unique<Graphic>();
        PlaceQuad(*graphic, PixelCenter(GridPixel(index % 20)), PixelCenter(GridPixel(index / 20)), -0.5f, 3.0f / 128);
        graphics.push_back(std::move(graphic));
    }
    return graphics;
}

using RenderQueueDrawingTest = VellmaraTest::SceneTest;

} // namespace

TEST_F(RenderQueueDrawingTest, EqualGraphicsDrawInInstancedBatchesOf256)
{
    OpenScene();
    ErrorRecorder errors;
    std::vector<std::unique_ptr<Graphic>> grid = MakeGrid();
    {
        DrawRecorder recorder;
        BeginScene();
        RenderQueue();
        EXPECT_EQ(recorder.InstanceCounts(), (std::vector<int>{256, 44}));
        EXPECT_EQ(recorder.Calls().front().program, mProgram->Program());
        EXPECT_EQ(recorder.Calls().front().indexCount, 6);
    }
    // Every graphic is drawn where its own transform puts it, in both batches.
    for (int index = 0; index < kGridCount; index += 7) {
        const int x = GridPixel(index % 20);
        const int y = GridPixel(index / 20);
        EXPECT_EQ(ReadGlPixel(x, y), (Pixel{255, 255, 255, 255})) << "graphic " << index;
        EXPECT_EQ(ReadGlPixel(x + 6, y + 6), (Pixel{0, 0, 0, 0})) << "beside graphic " << index;
    }
    EXPECT_EQ(ReadGlPixel(GridPixel(19), GridPixel(14)), (Pixel{255, 255, 255, 255}));

    // Several instances per transform multiply every batch; nothing is drawn,
    // since the test program reads one transform per instance.
    {
        DrawRecorder recorder(false);
        RenderQueue(0, 2);
        EXPECT_EQ(recorder.InstanceCounts(), (std::vector<int>{512, 88}));
    }
    grid.resize(256);
    {
        DrawRecorder recorder;
        RenderQueue();
        EXPECT_EQ(recorder.InstanceCounts(), std::vector<int>{256});
        TheRenderQueue().instancingEnabled = false;
        recorder.Clear();
        RenderQueue();
        TheRenderQueue().instancingEnabled = true;
        EXPECT_EQ(recorder.Calls().size(), 256u);
    }
    EndScene();
    EXPECT_TRUE(errors.Empty()) << errors.Messages().front();
}

TEST_F(RenderQueueDrawingTest, OwnProgramsDrawAloneExceptInPassesThatForceOne)
{
    OpenScene();
    ErrorRecorder errors;
    VellmaraTest::TestProgram tint(VellmaraTest::kSceneVertex, kTintFragment);
    Graphic plain[3];
    for (int index = 0; index < 3; ++index) {
        PlaceQuad(plain[index], PixelCenter(32 + 64 * index), PixelCenter(64), -0.5f, 0.1f);
    }
    Graphic special;
    PlaceQuad(special, PixelCenter(192), PixelCenter(192), -0.5f, 0.1f);
    special.SetShader(tint.Handle());
    const float green[4] = {0, 1, 0, 1};
    special.SetUniform("uTint", green, 4);
    Graphic noShadow;
    PlaceQuad(noShadow, PixelCenter(64), PixelCenter(192), -0.5f, 0.1f);
    noShadow.SetCastsShadows(false);
    noShadow.SetMesh(GetBoxMesh());

    DrawRecorder recorder;
    BeginScene();
    RenderQueue(kRenderCastsShadows);
    // Drawn alone first, with its own program; then the one batch.
    ASSERT_EQ(recorder.Calls().size(), 2u);
    EXPECT_EQ(recorder.Calls()[0].program, tint.Program());
    EXPECT_EQ(recorder.Calls()[0].instanceCount, 1);
    EXPECT_EQ(recorder.Calls()[1].program, mProgram->Program());
    EXPECT_EQ(recorder.Calls()[1].instanceCount, 3);
    EXPECT_EQ(ReadGlPixel(192, 192), (Pixel{0, 255, 0, 255}));
    EXPECT_EQ(ReadGlPixel(64, 192), (Pixel{0, 0, 0, 0})) << "lacks the required flag";

    // A forcing pass batches it under its program key, drawn with the pass's program.
    recorder.Clear();
    TheRenderQueue().useGraphicShaders = false;
    RenderQueue(0);
    TheRenderQueue().useGraphicShaders = true;
    // Keys in order: the quad under the graphic's program, the plain quads, the box.
    EXPECT_EQ(recorder.InstanceCounts(), (std::vector<int>{1, 3, 1}));
    for (const DrawCall& call : recorder.Calls()) {
        EXPECT_EQ(call.program, mProgram->Program());
    }
    EXPECT_EQ(ReadGlPixel(64, 192), (Pixel{255, 255, 255, 255}));
    EndScene();
    EXPECT_TRUE(errors.Empty()) << errors.Messages().front();
}

TEST_F(RenderQueueDrawingTest, AMaterialWithItsOwnProgramGivesThatProgramItsValues)
{
    OpenScene();
    ErrorRecorder errors;
    WriteWholeFile("painted.vert", VellmaraTest::kSceneVertex);
    WriteWholeFile("painted.frag", VellmaraTest::kSceneFragment);
    WriteWholeFile("painted_red.mat",
        R"({"tint_color": "0xFFFF0000", "vertex_shader": "painted.vert", "fragment_shader": "painted.frag"})");
    WriteWholeFile("painted_blue.mat",
        R"({"tint_color": "0xFF0000FF", "vertex_shader": "painted.vert", "fragment_shader": "painted.frag"})");
    Graphic red, blue;
    PlaceQuad(red, PixelCenter(64), PixelCenter(128), -0.5f, 0.1f);
    PlaceQuad(blue, PixelCenter(192), PixelCenter(128), -0.5f, 0.1f);
    red.SetMaterial("painted_red.mat");
    blue.SetMaterial("painted_blue.mat");
    ASSERT_TRUE(red.GetEffectiveShader().IsValid());

    DrawRecorder recorder;
    BeginScene();
    RenderQueue();
    ASSERT_EQ(recorder.Calls().size(), 2u);
    EXPECT_NE(recorder.Calls()[0].program, mProgram->Program()) << "drawn with the material's program";
    EXPECT_EQ(ReadGlPixel(64, 128), (Pixel{255, 0, 0, 255}));
    EXPECT_EQ(ReadGlPixel(192, 128), (Pixel{0, 0, 255, 255}));
    EndScene();
    EXPECT_TRUE(errors.Empty()) << errors.Messages().front();
}

TEST_F(RenderQueueDrawingTest, TransparentGraphicsBlendFarthestFirstOverOpaqueOnes)
{
    OpenScene();
    ErrorRecorder errors;
    WriteWholeFile("red.mat", R"({"tint_color": "0xFFFF0000"})");
    WriteWholeFile("blue_glass.mat", R"({"tint_color": "0x800000FF", "transparent": true})");
    WriteWholeFile("green_glass.mat", R"({"tint_color": "0x8000FF00", "transparent": true})");
    WriteWholeFile("two_sided.mat", R"({"double_sided": true})");
    // Added nearest first, so that only sorting gives the right picture.
    Graphic nearGlass, farGlass, wall;
    PlaceQuad(nearGlass, -0.5f, 0.0f, -0.2f, 0.5f);
    PlaceQuad(farGlass, 0.0f, 0.0f, -0.5f, 1.0f);
    PlaceQuad(wall, 0.0f, 0.0f, -0.8f, 1.0f);
    nearGlass.SetMaterial("green_glass.mat");
    farGlass.SetMaterial("blue_glass.mat");
    wall.SetMaterial("red.mat");

    for (const bool cullingBefore : {false, true}) {
        SCOPED_TRACE(cullingBefore);
        DrawRecorder recorder;
        BeginScene();
        if (cullingBefore) {
            glEnable(GL_CULL_FACE);
            glCullFace(GL_FRONT);
        }
        RenderQueue();
        // The wall, then each pane twice: back faces (front culled), then front faces.
        ASSERT_EQ(recorder.Calls().size(), 5u);
        EXPECT_FALSE(recorder.Calls()[0].blending);
        for (size_t index = 1; index < 5; ++index) {
            EXPECT_TRUE(recorder.Calls()[index].blending);
            EXPECT_TRUE(recorder.Calls()[index].culling);
            EXPECT_EQ(recorder.Calls()[index].cullFace, index % 2 == 1 ? GL_FRONT : GL_BACK);
        }
        EXPECT_FALSE(glIsEnabled(GL_BLEND));
        EXPECT_EQ(glIsEnabled(GL_CULL_FACE) == GL_TRUE, cullingBefore);
        GLint cullFace = 0;
        glGetIntegerv(GL_CULL_FACE_MODE, &cullFace);
        EXPECT_EQ(cullFace, cullingBefore ? GL_FRONT : GL_BACK);
        glDisable(GL_CULL_FACE);
        glCullFace(GL_BACK);
        // Half blue over red; on the left half green over that. The panes set
        // their own culling; the wall keeps the caller's, which culls its
        // (clockwise) front when front faces are culled.
        if (cullingBefore) {
            ExpectNearPixel(ReadGlPixel(192, 128), {0, 0, 128, 128});
            ExpectNearPixel(ReadGlPixel(64, 128), {0, 128, 64, 192});
        }
        else {
            ExpectNearPixel(ReadGlPixel(192, 128), {127, 0, 128, 255});
            ExpectNearPixel(ReadGlPixel(64, 128), {63, 128, 64, 255});
        }
        EndScene();
    }

    // A double-sided material draws without culling and leaves it as it was.
    wall.SetMaterial("two_sided.mat");
    nearGlass.SetVisible(false);
    farGlass.SetVisible(false);
    DrawRecorder recorder;
    BeginScene();
    glEnable(GL_CULL_FACE);
    RenderQueue();
    ASSERT_EQ(recorder.Calls().size(), 1u);
    EXPECT_FALSE(recorder.Calls()[0].culling);
    EXPECT_TRUE(glIsEnabled(GL_CULL_FACE));
    glDisable(GL_CULL_FACE);
    EndScene();
    EXPECT_TRUE(errors.Empty()) << errors.Messages().front();
}

TEST_F(RenderQueueDrawingTest, TheQueueAndItsMeshesDrawAgainAfterTheContextReturns)
{
    OpenScene();
    ErrorRecorder errors;
    Graphic graphic;
    PlaceQuad(graphic, 0.0f, 0.0f, -0.5f, 0.5f);
    RecreateContext();
    EXPECT_TRUE(TheRenderQueue().HasTransformBuffer());
    EXPECT_NE(mProgram->Program(), 0u);

    DrawRecorder recorder;
    BeginScene();
    RenderQueue();
    EXPECT_EQ(recorder.InstanceCounts(), std::vector<int>{1});
    EXPECT_EQ(ReadGlPixel(128, 128), (Pixel{255, 255, 255, 255}));
    EXPECT_EQ(ReadGlPixel(16, 16), (Pixel{0, 0, 0, 0}));
    EndScene();
    EXPECT_TRUE(errors.Empty()) << errors.Messages().front();
}
