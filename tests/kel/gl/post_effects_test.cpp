// The screen-space effects on a small high-dynamic-range scene target: bloom
// spreads a spot brighter than white onto its neighbours, ambient occlusion
// darkens the corner where a wall meets the floor and nothing else, no pass
// ever samples the image it draws into, and both work again after the
// context has been lost.
#include "effects_fixture.h"

#include "draw_recorder.h"

#include "kel/graphics/kel_camera.h"
#include "kel/graphics/kel_graphic.h"
#include "kel/graphics/kel_internal_shaders.h"

#include <array>
#include <numbers>

using namespace Kelvane::Graphics;
using Grellwick::Graphics::Color;
using Grellwick::Graphics::RenderTarget;
using Grellwick::Graphics::TextureFormat;
using Grellwick::Math::Matrix4;
using Grellwick::Math::Vector3;
using VellmaraTest::DrawRecorder;
using VellmaraTest::ErrorRecorder;
using VellmaraTest::ScopedShaderValue;

namespace {

// Whether the draw about to run samples, on the units the effect programs
// read, a level of a texture that the bound framebuffer writes.
bool SamplesWhatItWrites()
{
    GLint framebuffer = 0;
    glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &framebuffer);
    // Framebuffer 0 is the default one, which has no texture attachments, so nothing drawn into it
    // can be sampled.
    if (framebuffer == 0) {
        return false;
    }
    bool feedback = false;
    // Only colour attachment 0 and the depth attachment are looked at; renderbuffer attachments
    // are skipped because a program cannot sample them.
    for (const GLenum attachment : {GL_COLOR_ATTACHMENT0, GL_DEPTH_ATTACHMENT}) {
        const auto attachmentValue = [attachment](GLenum name) {
            GLint value = 0;
            glGetFramebufferAttachmentParameteriv(GL_DRAW_FRAMEBUFFER, attachment, name, &value);
            return value;
        };
        if (attachmentValue(GL_FRAMEBUFFER_ATTACHMENT_OBJECT_TYPE) != GL_TEXTURE) {
            continue;
        }
        const GLint written = attachmentValue(GL_FRAMEBUFFER_ATTACHMENT_OBJECT_NAME);
        const GLint level = attachmentValue(GL_FRAMEBUFFER_ATTACHMENT_TEXTURE_LEVEL);
        // Each unit the effect programs read must be made active to query its 2D binding and that
        // texture's level range. A written level counts as sampled only within base..max: writing
        // level 2 while the texture is bound with base 3 and max 3 is not feedback, but with base
        // 0 and max 6 it is.
        for (const GLenum unit : {GL_TEXTURE0, GL_TEXTURE1}) {
            glActiveTexture(unit);
            GLint sampled = 0;
            glGetIntegerv(GL_TEXTURE_BINDING_2D, &sampled);
            GLint baseLevel = 0;
            GLint maximumLevel = 0;
            glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_BASE_LEVEL, &baseLevel);
            glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, &maximumLevel);
            feedback = feedback || (sampled == written && level >= baseLevel && level <= maximumLevel);
        }
    }
    // The loop leaves unit 1 active, so unit 0 is made active again before the draw goes on.
    glActiveTexture(GL_TEXTURE0);
    return feedback;
}

// Draws through the recorder and counts the draws that sample what they write.
class FeedbackWatch {
public:
    FeedbackWatch()
    {
        // The recorder calls inspect for each draw it records, while the draw's state is bound, so
        // each draw that would read its own target adds one.
        mRecorder.inspect = [this] { mFeedbackDraws += SamplesWhatItWrites() ? 1 : 0; };
    }
    int FeedbackDraws() const { return mFeedbackDraws; }
    size_t Draws() const { return mRecorder.Calls().size(); }

private:
    DrawRecorder mRecorder;
    int mFeedbackDraws = 0;
};

// The state every effect hands back: depth test on, blending off, and blend factors one and
// one-minus-source-alpha.
void ExpectStateRestored()
{
    EXPECT_TRUE(glIsEnabled(GL_DEPTH_TEST));
    EXPECT_FALSE(glIsEnabled(GL_BLEND));
    GLint source = 0;
    GLint destination = 0;
    glGetIntegerv(GL_BLEND_SRC_RGB, &source);
    glGetIntegerv(GL_BLEND_DST_RGB, &destination);
    EXPECT_EQ(source, GL_ONE);
    EXPECT_EQ(destination, GL_ONE_MINUS_SRC_ALPHA);
}

// The 16 values are copied into elements in the order given, with no reordering.
Matrix4 RowsMatrix(const std::array<float, 16>& elements)
{
    Matrix4 matrix;
    std::copy(elements.begin(), elements.end(), matrix.elements);
    return matrix;
}

using PostEffectsTest = VellmaraTest::EffectsTest;

} // namespace

TEST_F(PostEffectsTest, BloomSpreadsABrightSpotOntoItsNeighbours)
{
    OpenWithTarget();
    ErrorRecorder errors;
    RenderTarget scene(64, 64, TextureFormat::RGBA16F, TextureFormat::Depth24);
    BloomEffects bloom;
    // Its targets are made by the first render, at the size the scene needs.
    EXPECT_EQ(bloom.GetTarget(), nullptr);
    // The second round runs after RecreateContext, so the effect's targets and programs must work
    // again on the new context.
    for (const bool afterContextLoss : {false, true}) {
        SCOPED_TRACE(afterContextLoss);
        if (afterContextLoss) {
            RecreateContext();
        }
        // A 4 x 4 spot twenty times brighter than white on black.
        Grellwick::Graphics::BindRenderTarget(scene, uint16{0});
        RenderTarget::Clear(scene, Color(0.0f, 0.0f, 0.0f, 0.0f));
        // The scissor limits the clear to pixels 30..33 on both axes; the float target keeps the
        // cleared value 20 as it is.
        glEnable(GL_SCISSOR_TEST);
        glScissor(30, 30, 4, 4);
        glClearColor(20.0f, 20.0f, 20.0f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT);
        glDisable(GL_SCISSOR_TEST);
        Grellwick::Graphics::UnbindRenderTarget(scene);
        {
            FeedbackWatch watch;
            bloom.Render(scene);
            // Every draw of the effect is checked, and there must be more than ten of them.
            EXPECT_GT(watch.Draws(), 10u);
            EXPECT_EQ(watch.FeedbackDraws(), 0);
        }
        ExpectStateRestored();
        ASSERT_NE(bloom.GetTarget(), nullptr);
        EXPECT_EQ(RenderTarget::GetWidth(*bloom.GetTarget()), 100);
        EXPECT_EQ(RenderTarget::GetHeight(*bloom.GetTarget()), 100);
        EXPECT_EQ(RenderTarget::GetMipLevelCount(*bloom.GetTarget()), 7u);

        // The red channel is read: (31, 31) lies inside the spot, (38, 31) five pixels past its
        // right edge, and (2, 60) far off. The neighbour must be above 0.01 and four times the far
        // pixel, so the glow has to fall off with distance rather than lift the whole image.
        const float spot = VellmaraTest::ReadFloatPixel(scene, 0, 31, 31)[0];
        const float neighbour = VellmaraTest::ReadFloatPixel(scene, 0, 38, 31)[0];
        const float farAway = VellmaraTest::ReadFloatPixel(scene, 0, 2, 60)[0];
        EXPECT_GE(spot, 20.0f);
        EXPECT_GT(neighbour, 0.01f);
        EXPECT_GT(neighbour, 4.0f * farAway);
    }
    // The message is only built when the expectation fails, so front() is never called on an empty
    // list.
    EXPECT_TRUE(errors.Empty()) << errors.Messages().front();
}

TEST_F(PostEffectsTest, AmbientOcclusionDarkensTheCornerAndNothingElse)
{
    OpenWithTarget();
    ErrorRecorder errors;
    constexpr int kSide = 96;
    // Two colour attachments: the lit colour, and the ambient light that the occlusion effect
    // darkens and adds back.
    RenderTarget scene(kSide, kSide, {TextureFormat::RGBA16F, TextureFormat::RGBA16F}, TextureFormat::Depth24);
    AmbientOcclusionEffects occlusion;
    EXPECT_EQ(occlusion.GetTarget(), nullptr);

    // A matte floor and, behind it, a wall, under a grey sky with the sun off:
    // the only light is the ambient light of the environment.
    VellmaraTest::WriteWholeFile("matte.mat", R"({"metalness": 0, "roughness": 1})");
    Graphic floor;
    floor.SetMesh(GetFullScreenQuadMesh());
    floor.SetMaterial("matte.mat");
    // The floor turns the quad's y axis onto -z and lies flat at y = 0; the wall is lifted 1.5 and
    // set at z = -1, so the two meet along z = -1.
    floor.SetObjectToWorld(RowsMatrix({3, 0, 0, 0, 0, 0, -3, 0, 0, 1, 0, 0, 0, 0, 0, 1}));
    Graphic wall;
    wall.SetMesh(GetFullScreenQuadMesh());
    wall.SetMaterial("matte.mat");
    wall.SetObjectToWorld(RowsMatrix({3, 0, 0, 0, 0, 1.5f, 0, 0, 0, 0, 1, 0, 0, 1.5f, -1, 1}));
    Camera camera(std::numbers::pi_v<float> / 2.0f, 0.5f, 50.0f);
    camera.LookAt({0.0f, 0.5f, 0.0f}, {0.0f, 1.5f, 4.0f}, {0.0f, 1.0f, 0.0f});
    VellmaraTest::OutsideShadowCascades lit(HighDetailShader);
    ScopedShaderValue sunOff(HighDetailShader, "uSunLightColor", {0.0f, 0.0f, 0.0f, 1.0f});
    std::unique_ptr<CubeRenderTarget> sky;
    CubeRenderTarget::Create(sky, 16, TextureFormat::ARGB8, TextureFormat::None);

    // The lit scene with the ambient light in the lit colour (occlusion off)
    // or in the second attachment, darkened and added by the effect.
    const auto drawScene = [&](bool withOcclusion) {
        // The uniform switches the program between putting the ambient light into the lit colour
        // (0) and writing it to the second attachment (1).
        theShaderManager.SetShaderUniform(HighDetailShader, "uIsAmbientOcclusionEnabled", withOcclusion ? 1 : 0);
        Grellwick::Graphics::BindRenderTarget(scene, uint16{0});
        RenderTarget::Clear(scene, Color(0.0f, 0.0f, 0.0f, 0.0f));
        glEnable(GL_DEPTH_TEST);
        glDepthFunc(GL_LEQUAL);
        glDisable(GL_BLEND);
        glDisable(GL_CULL_FACE);
        SetCamera(camera.GetViewToProjection(), camera.GetWorldToView());
        // The sky cube is bound on unit 8 for the scene draw and released after it.
        CubeRenderTarget::BindColorTexture(*sky, true, 8);
        theShaderManager.PushShader(HighDetailShader);
        TheRenderQueue().Render(camera.GetWorldToView(), nullptr, 0, 1);
        theShaderManager.PopShader();
        CubeRenderTarget::BindColorTexture(*sky, false, 8);
        Grellwick::Graphics::UnbindRenderTarget(scene);
        if (withOcclusion) {
            FeedbackWatch watch;
            occlusion.Render(scene);
            // The occlusion effect must make exactly three draws, none of them sampling what it
            // writes.
            EXPECT_EQ(watch.Draws(), 3u);
            EXPECT_EQ(watch.FeedbackDraws(), 0);
            ExpectStateRestored();
        }
    };
    const auto brightness = [&](const Vector3& point) {
        const std::array<int, 2> pixel = VellmaraTest::ProjectToPixel(camera, point, kSide);
        // The green channel of the pixel the point projects to.
        return VellmaraTest::ReadFloatPixel(scene, 0, pixel[0], pixel[1])[1];
    };
    // The corner point lies 0.15 in front of the wall; the open floor point and the open wall
    // point are far from where the two surfaces meet.
    const Vector3 corner{0.0f, 0.0f, -0.85f};
    const Vector3 openFloor{0.0f, 0.0f, 2.0f};
    const Vector3 openWall{0.0f, 2.0f, -1.0f};

    for (const bool afterContextLoss : {false, true}) {
        SCOPED_TRACE(afterContextLoss);
        if (afterContextLoss) {
            RecreateContext();
        }
        // The sky is cleared inside the loop so that it has content again after the context is
        // recreated.
        BindRenderTarget(*sky);
        CubeRenderTarget::Clear(*sky, Color(1.0f, 0.5f, 0.5f, 0.5f));
        CubeRenderTarget::FinishRendering(*sky);

        drawScene(false);
        const float cornerWithout = brightness(corner);
        const float floorWithout = brightness(openFloor);
        const float wallWithout = brightness(openWall);
        drawScene(true);
        // The floor must be bright enough that the 5% tolerances below mean something.
        EXPECT_GT(floorWithout, 0.05f);
        EXPECT_NEAR(brightness(openFloor), floorWithout, 0.05f * floorWithout);
        EXPECT_NEAR(brightness(openWall), wallWithout, 0.05f * wallWithout);
        // The corner must lose at least 15% of its brightness, while open floor and wall stay
        // within 5%.
        EXPECT_LT(brightness(corner), 0.85f * cornerWithout);
        ASSERT_NE(occlusion.GetTarget(), nullptr);
        EXPECT_EQ(RenderTarget::GetWidth(*occlusion.GetTarget()), kSide);
    }
    // The shared program is left with occlusion on, whatever the last drawScene call set.
    theShaderManager.SetShaderUniform(HighDetailShader, "uIsAmbientOcclusionEnabled", 1);
    EXPECT_TRUE(errors.Empty()) << errors.Messages().front();
}
