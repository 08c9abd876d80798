// Cube render targets drawn face by face (with a depth buffer for each face),
// their misuse, memory accounting and rebuilding with the context; and the
// sky graphic: its settings reach its own program, and it fills the view
// above the horizon.
#include "effects_fixture.h"

#include "scene_fixture.h"

#include "kel/graphics/kel_camera.h"
#include "kel/graphics/kel_internal_shaders.h"
#include "kel/graphics/kel_sky.h"

#include <numbers>

using namespace Kelvane::Graphics;
using Grellwick::Graphics::Color;
using Grellwick::Graphics::TextureFormat;
using Grellwick::Graphics::theTextureManager;
using VellmaraTest::ErrorRecorder;
using VellmaraTest::Pixel;

namespace {

// Fixture for the cube-target and sky tests. It opens the GL fixture with its target, then builds
// a scene program whose albedo sampler reads texture unit 0 and whose instanced path is switched
// off, so that each DrawQuad issues one plain draw.
class CubeTargetTest : public VellmaraTest::EffectsTest {
protected:
    void SetUp() override
    {
        EffectsTest::SetUp();
        OpenWithTarget();
        // The program is created only after OpenWithTarget, because building a GL program needs a
        // live context.
        mProgram = std::make_unique<VellmaraTest::TestProgram>(VellmaraTest::kSceneVertex, VellmaraTest::kSceneFragment);
        theShaderManager.SetShaderUniform(mProgram->Handle(), "sAlbedoTexture", 0);
        theShaderManager.SetShaderUniform(mProgram->Handle(), "uInstancedRendering", 0);
    }

    void TearDown() override
    {
        // The program is released before the base teardown runs, so its GL objects are freed while
        // the context still exists.
        mProgram.reset();
        EffectsTest::TearDown();
    }

    // A full quad at z in the colour; larger z is nearer.
    void DrawQuad(float z, const std::vector<float>& color)
    {
        // Only the first four floats of color are read, so each colour vector needs at least four
        // entries.
        theShaderManager.SetShaderUniform(mProgram->Handle(), "uMaterialColor", color.data(), 4);
        // The push and pop keep the translation local to this quad. Without them, the second quad
        // would inherit the first quad's offset.
        PushRendererState();
        MultiplyObjectMatrix(VellmaraTest::Translation(0.0f, 0.0f, z));
        RenderVisualMesh(GetFullScreenQuadMesh());
        PopRendererState();
    }

    std::unique_ptr<VellmaraTest::TestProgram> mProgram;
};

const std::vector<float> kRed{1.0f, 0.0f, 0.0f, 1.0f};
const std::vector<float> kGreen{0.0f, 1.0f, 0.0f, 1.0f};

} // namespace

TEST_F(CubeTargetTest, EveryFaceIsDrawnWithADepthBufferOfItsOwn)
{
    ErrorRecorder errors;
    // With TextureFormat::None, green must still win over a red quad drawn after it. That can only
    // happen if each face is drawn with a depth buffer even when none was asked for.
    for (const TextureFormat depthFormat : {TextureFormat::None, TextureFormat::Depth16}) {
        SCOPED_TRACE(static_cast<int>(depthFormat));
        std::unique_ptr<CubeRenderTarget> cube;
        CubeRenderTarget::Create(cube, 16, TextureFormat::ARGB8, depthFormat);
        // The second pass rebuilds the context. The cube must then report that it is not rendered,
        // and it must draw exactly as it did before.
        for (const bool afterContextLoss : {false, true}) {
            if (afterContextLoss) {
                RecreateContext();
                EXPECT_FALSE(CubeRenderTarget::IsRendered(*cube));
            }
            Grellwick::gwImplementation::Renderer::BeginRendering();
            glDisable(GL_CULL_FACE);
            // Scaling z by -1 makes a larger object z end up nearer under the depth test, which
            // matches DrawQuad's rule. The view matrix is the identity.
            SetCamera(VellmaraTest::Scaling(1.0f, 1.0f, -1.0f), Grellwick::Math::Matrix4());
            theShaderManager.PushShader(mProgram->Handle());
            theTextureManager.BindTexture(Grellwick::Graphics::BlankTexture());
            BindRenderTarget(*cube);
            // One clear paints every face red. Any face whose quads failed to draw would therefore
            // read red rather than green.
            CubeRenderTarget::Clear(*cube, Color(1.0f, 0.0f, 0.0f, 1.0f));
            for (uint8 face = 0; face < CubeRenderTarget::kFaceCount; ++face) {
                CubeRenderTarget::SetFace(*cube, face);
                // Near green and far red, in either order: green stays in front.
                const bool nearFirst = face % 2 == 0;
                DrawQuad(nearFirst ? 0.5f : -0.5f, nearFirst ? kGreen : kRed);
                DrawQuad(nearFirst ? -0.5f : 0.5f, nearFirst ? kRed : kGreen);
                // (8, 8) is the centre of a 16-pixel face.
                EXPECT_EQ(ReadGlPixel(8, 8), (Pixel{0, 255, 0, 255})) << "face " << int{face};
            }
            CubeRenderTarget::FinishRendering(*cube);
            theShaderManager.PopShader();
            EXPECT_TRUE(CubeRenderTarget::IsRendered(*cube));
            GLint viewport[4] = {};
            glGetIntegerv(GL_VIEWPORT, viewport);
            // Finishing must restore the viewport to the 256-pixel width of the fixture's target,
            // not leave it at the cube's 16.
            EXPECT_EQ(viewport[2], 256);
        }
        CubeRenderTarget::Destroy(cube);
        // Destroy also resets the owning pointer.
        EXPECT_EQ(cube, nullptr);
    }
    EXPECT_TRUE(errors.Empty()) << errors.Messages().front();
}

TEST_F(CubeTargetTest, MisuseIsReportedAndChangesNothing)
{
    std::unique_ptr<CubeRenderTarget> cube;
    CubeRenderTarget::Create(cube, 8, TextureFormat::ARGB8, TextureFormat::None);
    ErrorRecorder errors;
    CubeRenderTarget::SetFace(*cube, 0);
    CubeRenderTarget::FinishRendering(*cube);
    // SetFace and FinishRendering, called before any bind, each report once, and both give the
    // same message.
    EXPECT_EQ(errors.Count(), 2u);
    EXPECT_TRUE(errors.Contains("kelExternalError: CubeRenderTarget is not yet bound for rendering, call "
                                "BindRenderTarget() first."));
    EXPECT_FALSE(CubeRenderTarget::IsRendered(*cube));
    GLint framebuffer = -1;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &framebuffer);
    // The failed calls leave the default framebuffer, 0, bound.
    EXPECT_EQ(framebuffer, 0);

    errors.Clear();
    BindRenderTarget(*cube);
    BindRenderTarget(*cube);
    EXPECT_TRUE(errors.Contains("kelExternalError: CubeRenderTarget is already bound for rendering."));
    // Faces run from 0 to 5 (kFaceCount), so 6 is rejected.
    CubeRenderTarget::SetFace(*cube, 6);
    EXPECT_TRUE(errors.Contains("Expected a cube face from 0 to 5, not 6."));
    // This closes the valid bind made above, so the cube is not left bound.
    CubeRenderTarget::FinishRendering(*cube);

    // A cube without colour has no colour to bind.
    std::unique_ptr<CubeRenderTarget> depthOnly;
    CubeRenderTarget::Create(depthOnly, 8, TextureFormat::None, TextureFormat::Depth16);
    errors.Clear();
    CubeRenderTarget::BindColorTexture(*depthOnly, true, 8);
    EXPECT_TRUE(errors.Contains("kelExternalError: Cannot bind color texture as it was not created."));
    GLint bound = -1;
    glActiveTexture(GL_TEXTURE8);
    glGetIntegerv(GL_TEXTURE_BINDING_CUBE_MAP, &bound);
    glActiveTexture(GL_TEXTURE0);
    // Texture unit 8 must still have no cube map bound after the failed call.
    EXPECT_EQ(bound, 0);
}

TEST_F(CubeTargetTest, CubesCountTowardsTextureMemoryWhileTheyExist)
{
    struct Case {
        TextureFormat color;
        TextureFormat depth;
        uint64 bytes;
        const char* report;
    };
    // For a side of 256, an ARGB8 cube costs 256 × 256 × 4 × 6 = 1572864 bytes and a Depth16 cube
    // costs 256 × 256 × 2 × 6 = 786432 bytes. The unsupported RGBA16F and Depth24 formats are
    // reported and then counted at the ARGB8 and Depth16 sizes.
    const Case cases[] = {
        {TextureFormat::ARGB8, TextureFormat::None, 1572864, nullptr},
        {TextureFormat::ARGB8, TextureFormat::Depth16, 1572864 + 786432, nullptr},
        {TextureFormat::RGBA16F, TextureFormat::None, 1572864, "only supporting ARGB8 color textures"},
        {TextureFormat::None, TextureFormat::Depth24, 786432, "only supporting Depth16 textures"},
    };
    for (const Case& item : cases) {
        SCOPED_TRACE(item.bytes);
        ErrorRecorder errors;
        const uint64 before = theTextureManager.GetTextureMemory();
        std::unique_ptr<CubeRenderTarget> cube;
        CubeRenderTarget::Create(cube, 256, item.color, item.depth);
        EXPECT_EQ(theTextureManager.GetTextureMemory() - before, item.bytes);
        EXPECT_EQ(errors.Empty(), item.report == nullptr);
        if (item.report != nullptr) {
            EXPECT_TRUE(errors.Contains(item.report));
        }
        // Released with the context, counted again when it returns.
        RecreateContext();
        // After the context is rebuilt, the cube's bytes are counted once again, not twice.
        EXPECT_EQ(theTextureManager.GetTextureMemory() - before, item.bytes);
        CubeRenderTarget::Destroy(cube);
        EXPECT_EQ(theTextureManager.GetTextureMemory(), before);
    }
}

TEST_F(CubeTargetTest, TheSkysSettingsGoToItsOwnProgram)
{
    ErrorRecorder errors;
    // Reads the first four floats of a named uniform. The uniform must exist in the program's
    // table.
    const auto valueOf = [](ShaderHandle shader, const char* name) {
        const float* values = theShaderManager.GetShaderData(shader)->uniformTable->Find(name)->GetFloatValues();
        return std::vector<float>(values, values + 4);
    };
    const std::vector<float> visualizationBefore = valueOf(VisualizationShader, "uCameraWhiteAndExposure");
    theShaderManager.BindShader(VisualizationShader);
    SkySettings settings;
    settings.exposure = 2.5f;
    settings.luminance = 1.5f;
    Sky sky(settings, SkyShader, GetFullScreenQuadMesh());
    // The white values are the defaults and the fourth component carries the exposure of 2.5.
    // Luminance, the Reileigh term (named as the program spells it) and turbidity must also reach
    // SkyShader.
    EXPECT_EQ(valueOf(SkyShader, "uCameraWhiteAndExposure"), (std::vector<float>{4.0f, 4.25f, 4.5f, 2.5f}));
    EXPECT_EQ(valueOf(SkyShader, "uSkyLuminance")[0], 1.5f);
    EXPECT_EQ(valueOf(SkyShader, "uSkyReileigh")[0], 1.25f);
    EXPECT_EQ(valueOf(SkyShader, "uSkyTurbidity")[0], 8.0f);
    EXPECT_EQ(valueOf(VisualizationShader, "uCameraWhiteAndExposure"), visualizationBefore);
    // Nothing is bound when the settings are replaced, so the write must still target SkyShader by
    // its handle.
    theShaderManager.BindShader(ShaderHandle());
    // Back to the scene's values, which are the programs' defaults.
    sky.SetSkySettings(SkySettings());
    // A default SkySettings gives an exposure of 1.5.
    EXPECT_EQ(valueOf(SkyShader, "uCameraWhiteAndExposure"), (std::vector<float>{4.0f, 4.25f, 4.5f, 1.5f}));

    // Never in shadow maps, always in environment maps.
    EXPECT_FALSE(sky.HasRenderFlags(kRenderCastsShadows));
    EXPECT_TRUE(sky.HasRenderFlags(kRenderInEnvironment));
    EXPECT_EQ(sky.GetEffectiveShader(), SkyShader);
    EXPECT_TRUE(errors.Empty()) << errors.Messages().front();
}

TEST_F(CubeTargetTest, TheSkyFillsTheViewAboveTheHorizon)
{
    ErrorRecorder errors;
    // The sun direction holds only for this test's scope.
    VellmaraTest::ScopedShaderValue sun(SkyShader, "uSunLightDirection",
        {-0.447766751f, 0.373415232f, 0.812444329f, 0.422158539f});
    const Sky sky(SkySettings(), SkyShader, GetFullScreenQuadMesh());
    Camera camera(std::numbers::pi_v<float> / 2.0f, 1.0f, 5000.0f);
    // The camera stands 2 units up and looks horizontally along +z, so the horizon falls near the
    // middle row, 32, of the 64-pixel target.
    camera.LookAt({0.0f, 2.0f, -10.0f}, {0.0f, 2.0f, 0.0f}, {0.0f, 1.0f, 0.0f});
    // As the scene draws it: into a target of high dynamic range; again once
    // the context has been lost and made anew.
    Grellwick::Graphics::RenderTarget target(64, 64, TextureFormat::RGBA16F, TextureFormat::None);
    for (const bool afterContextLoss : {false, true}) {
        SCOPED_TRACE(afterContextLoss);
        if (afterContextLoss) {
            RecreateContext();
        }
        Grellwick::Graphics::BindRenderTarget(target, uint16{0});
        // The target is cleared to an alpha of 0, so the alpha check below can only pass where the
        // sky wrote a pixel.
        Grellwick::Graphics::RenderTarget::Clear(target, Color(0.0f, 0.0f, 0.0f, 0.0f));
        Grellwick::gwImplementation::Renderer::BeginRendering();
        SetCamera(camera.GetViewToProjection(), camera.GetWorldToView());
        TheRenderQueue().Render(camera.GetWorldToView(), nullptr, 0, 1);
        Grellwick::gwImplementation::Renderer::EndRendering();
        Grellwick::Graphics::UnbindRenderTarget(target);
        // Rows high above the horizon and just above it: daylight, bluer than it is red.
        for (const int row : {63, 50, 35}) {
            // Column 32 is the centre. Rows 63, 50 and 35 all lie above the horizon, the last just
            // above it.
            const VellmaraTest::FloatPixel pixel = VellmaraTest::ReadFloatPixel(target, 0, 32, row);
            EXPECT_GT(pixel[2], 0.05f) << "row " << row;
            // Blue above red means daylight sky rather than a sunset or an unlit pixel.
            EXPECT_GT(pixel[2], pixel[0]) << "row " << row;
            EXPECT_EQ(pixel[3], 1.0f) << "row " << row;
        }
    }
    EXPECT_TRUE(errors.Empty()) << errors.Messages().front();
}
