// The 3D game scene on the software renderer: sun shadows through both
// shadow paths, the render targets following the window and the render
// scale, the ambient-occlusion toggle, the environment-map settings, the
// frame counter, decals reading a depth copy, effect targets made while the
// pass before them is drawn, and the context going and coming back in the
// middle of a scene.
#include "game_scene_fixture.h"

#include "draw_recorder.h"
#include "grellwick/graphics/gw_screen.h"
#include "kel/graphics/kel_cascaded_shadow_maps.h"
#include "kel/graphics/kel_cube_render_target.h"
#include "kel/graphics/kel_decal.h"
#include "kel/graphics/kel_internal_shaders.h"
#include "kel/graphics/kel_post_effects.h"
#include "kel/graphics/kel_sky.h"

#include <algorithm>
#include <cmath>
#include <map>

namespace {

using Grellwick::Graphics::RenderTarget;
using Grellwick::Math::Vector3;
using Kelvane::Game::EnvironmentMapSettings;
using Kelvane::Game::GameScene;
using Kelvane::Graphics::CascadedShadowMaps;
using Kelvane::Graphics::ShadowSettings;
using VellmaraTest::LitScene;
using VellmaraTest::Pixel;

class SceneTest : public VellmaraTest::GameSceneTest {
protected:
    int BrightnessAt(const Vector3& world)
    {
        return Brightness(PixelAt(world));
    }

    // Ground in the box's shadow, and ground as far from the box off to the side.
    static constexpr Vector3 kShadowedGround{2.5f, 0.0f, 0.0f};
    static constexpr Vector3 kLitGround{2.5f, 0.0f, 3.0f};
};

TEST_F(SceneTest, TheBoxShadowsTheGroundThroughEitherShadowPath)
{
    ASSERT_TRUE(CascadedShadowMaps::IsSinglePassAvailable()) << "the software renderer offers the one-pass path";
    BuildGroundAndBox();
    mGraphics.front()->SetCastsShadows(false);
    MakeScene();
    const uint32 shadowProgram = Kelvane::Graphics::theShaderManager.GetShaderProgram(Kelvane::Graphics::ShadowShader);

    struct Case {
        const char* name;
        bool singlePass;
        // The box's draws with the shadow program: one draw of four
        // instances, or four draws of one.
        std::vector<int> shadowDraws;
    };
    const Case cases[] = {{"one pass", true, {4}}, {"four passes", false, {1, 1, 1, 1}}};
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        ShadowSettings settings = VellmaraTest::SmallShadows();
        settings.singlePass = test.singlePass;
        mScene->EnableShadows(settings);
        VellmaraTest::DrawRecorder recorder;
        RunFrame();
        std::vector<int> shadowDraws;
        for (const VellmaraTest::DrawCall& call : recorder.Calls()) {
            if (call.program == shadowProgram) {
                shadowDraws.push_back(call.instanceCount);
            }
        }
        EXPECT_EQ(shadowDraws, test.shadowDraws);
        EXPECT_EQ(mScene->GetShadows()->GetViewportCount(), test.singlePass ? 4 : 1);
        EXPECT_LT(BrightnessAt(kShadowedGround) + 30, BrightnessAt(kLitGround));
    }

    // Without shadows the spot that was shadowed looks like the lit one.
    mScene->DisableShadows();
    RunFrame();
    const int unshadowed = BrightnessAt(kLitGround);
    EXPECT_NEAR(BrightnessAt(kShadowedGround), unshadowed, 6);
    // The unshadowed program keeps its ambient light in its colour, so the
    // occlusion pass has nothing to add: turning it off changes nothing.
    mScene->DisableAmbientOcclusion();
    RunFrame();
    EXPECT_NEAR(BrightnessAt(kLitGround), unshadowed, 3);
}

TEST_F(SceneTest, RenderTargetsFollowTheWindowAndTheRenderScale)
{
    LitScene& scene = MakeScene();
    struct Case {
        uint16 windowWidth, windowHeight, scale;
        uint16 targetWidth, targetHeight;
    };
    const Case cases[] = {
        {320, 180, 1, 320, 180},
        {64, 300, 1, 100, 300}, // never narrower than 100 pixels
        {50, 40, 4, 400, 400},  // 100 x 100, four times
        {120, 110, 0, 120, 110}, // an unknown scale gives 1
        {120, 110, 5, 120, 110},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(testing::Message() << test.windowWidth << " x " << test.windowHeight << " at " << test.scale);
        Grellwick::gwImplementation::SetScreenSize(test.windowWidth, test.windowHeight);
        scene.SetRenderScale(test.scale);
        scene.Update(0.01f);
        for (RenderTarget* target : {scene.GetSceneTarget(), scene.GetPresentationTarget()}) {
            ASSERT_NE(target, nullptr);
            EXPECT_EQ(RenderTarget::GetWidth(*target), test.targetWidth);
            EXPECT_EQ(RenderTarget::GetHeight(*target), test.targetHeight);
        }
    }
    Grellwick::gwImplementation::SetScreenSize(kWidth, kHeight);

    // An unchanged size keeps the targets; a dirty mark rebuilds them.
    scene.SetRenderScale(1);
    scene.Update(0.01f);
    const RenderTarget* built = scene.GetSceneTarget();
    scene.Update(0.01f);
    EXPECT_EQ(scene.GetSceneTarget(), built);
    scene.MarkTargetsDirty();
    scene.Update(0.01f);
    EXPECT_NE(scene.GetSceneTarget(), built);

    // Turning occlusion off changes the scene target's attachments, not the
    // size of either target: the presentation target stays.
    built = scene.GetSceneTarget();
    const RenderTarget* presentation = scene.GetPresentationTarget();
    scene.DisableAmbientOcclusion();
    scene.Update(0.01f);
    EXPECT_NE(scene.GetSceneTarget(), built);
    EXPECT_EQ(scene.GetPresentationTarget(), presentation);
}

TEST_F(SceneTest, TheShadowAtlasIsMadeAgainOnlyForANewSize)
{
    LitScene& scene = MakeScene();
    const CascadedShadowMaps* shadows = scene.GetShadows();
    ShadowSettings settings = VellmaraTest::SmallShadows();
    settings.singlePass = false;
    scene.EnableShadows(settings);
    EXPECT_EQ(scene.GetShadows(), shadows);
    EXPECT_FALSE(scene.GetShadowSettings().singlePass);

    settings.mapSize = 64;
    scene.EnableShadows(settings);
    ASSERT_NE(scene.GetShadows(), shadows);
    EXPECT_EQ(RenderTarget::GetWidth(scene.GetShadows()->GetShadowTarget()), 128);
}

TEST_F(SceneTest, TheEnvironmentMapShowsTheSky)
{
    MakeScene();
    RunFrame();
    const Kelvane::Graphics::CubeRenderTarget& map = *mScene->GetEnvironmentMap(0);
    const int side = Kelvane::Graphics::CubeRenderTarget::GetSize(map);
    glBindTexture(GL_TEXTURE_CUBE_MAP, Kelvane::Graphics::CubeRenderTarget::GetColorTexture(map));
    // Looking up (face +Y), at the zenith: a daylight sky, blue well above
    // red, not the white the cube is cleared to.
    std::vector<uint8> pixels(static_cast<size_t>(side * side * 4));
    glGetTexImage(GL_TEXTURE_CUBE_MAP_POSITIVE_Y, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    const size_t zenith = (static_cast<size_t>(side / 2) * side + side / 2) * 4;
    EXPECT_GT(pixels[zenith + 2], pixels[zenith] + 100)
        << int{pixels[zenith]} << " " << int{pixels[zenith + 1]} << " " << int{pixels[zenith + 2]};
    glBindTexture(GL_TEXTURE_CUBE_MAP, 0);
}

TEST_F(SceneTest, TheSkyIsDrawnAfterTheOpaqueWorldAndThePictureStaysTheSame)
{
    LitScene& scene = MakeScene();
    BuildGroundAndBox();
    // The environment map is drawn in the first frame only, so that the frames
    // compared differ in nothing but the sky's place in the order.
    scene.SetEnvironmentMap(0, {16, false, 0});
    RunFrame();
    GLint sceneFramebuffer = 0;
    Grellwick::Graphics::BindRenderTarget(*scene.GetSceneTarget(), 0);
    glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &sceneFramebuffer);
    Grellwick::Graphics::UnbindRenderTarget(*scene.GetSceneTarget());
    const GLuint skyProgram = Kelvane::Graphics::theShaderManager.GetShaderProgram(Kelvane::Graphics::SkyShader);

    // The programs of the opaque draws into the scene target, in order.
    const auto drawFrame = [&] {
        VellmaraTest::DrawRecorder recorder;
        std::vector<bool> intoScene;
        recorder.inspect = [&] {
            GLint framebuffer = 0;
            glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &framebuffer);
            intoScene.push_back(framebuffer == sceneFramebuffer && glIsEnabled(GL_BLEND) == GL_FALSE);
        };
        RunFrame();
        std::vector<GLuint> programs;
        for (size_t index = 0; index < recorder.Calls().size(); ++index) {
            if (intoScene[index]) {
                programs.push_back(recorder.Calls()[index].program);
            }
        }
        return programs;
    };
    const std::vector<GLuint> skyLast = drawFrame();
    const std::vector<uint8> after = ReadPresentedPixels();
    ASSERT_GE(skyLast.size(), 3u);
    EXPECT_EQ(skyLast.back(), skyProgram);
    EXPECT_EQ(std::count(skyLast.begin(), skyLast.end(), skyProgram), 1);

    // As a batch among the others the sky's screen quad, made before the
    // world's meshes, comes first, and the world is drawn over it: the same
    // picture.
    scene.GetSky().SetBackground(false);
    const std::vector<GLuint> batched = drawFrame();
    const std::vector<uint8> before = ReadPresentedPixels();
    ASSERT_EQ(batched.size(), skyLast.size());
    EXPECT_EQ(batched.front(), skyProgram);
    EXPECT_TRUE(before == after) << "the picture changed with the sky drawn last";
    // The sky shows where the world does not reach.
    EXPECT_NE(Brightness(ReadPresented(kWidth / 2, 2)), Brightness(PixelAt({0.0f, 0.0f, 5.0f})));
}

// A software renderer draws on threads of its own, and a pass that reads what
// the one before it drew waits for that drawing: new effect targets are made
// in that time. The occlusion pair while the opaque world is drawn (the decals
// read its depth next), bloom's while the occlusion is (the blur reads it).
TEST_F(SceneTest, NewEffectTargetsAreMadeWhileThePassBeforeIsDrawn)
{
    BuildGroundAndBox();
    LitScene& scene = MakeScene();
    ASSERT_TRUE(scene.IsAmbientOcclusionEnabled());
    Kelvane::Graphics::Decal decal(mMaterial, VellmaraTest::Scaling(4.0f, 4.0f, 4.0f));
    const auto program = [](Kelvane::Graphics::ShaderHandle shader) {
        return Kelvane::Graphics::theShaderManager.GetShaderProgram(shader);
    };
    const GLuint decalProgram = program(Kelvane::Graphics::DecalShader);
    const GLuint occlusionProgram = program(Kelvane::Graphics::AmbientOcclusionShader);
    const GLuint blurProgram = program(Kelvane::Graphics::AmbientBlurShader);
    struct Seen {
        bool occlusionPair;
        bool bloomPair;
        GLint framebuffer;
    };
    std::map<GLuint, std::vector<Seen>> seenAt;
    VellmaraTest::DrawRecorder recorder;
    recorder.inspect = [&] {
        const GLuint current = recorder.Calls().back().program;
        if (current == decalProgram || current == occlusionProgram || current == blurProgram) {
            GLint framebuffer = 0;
            glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &framebuffer);
            seenAt[current].push_back({scene.GetAmbientOcclusion().GetTarget() != nullptr,
                scene.GetBloom().GetTarget() != nullptr, framebuffer});
        }
    };
    RunFrame();
    GLint sceneFramebuffer = 0;
    Grellwick::Graphics::BindRenderTarget(*scene.GetSceneTarget(), 0);
    glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &sceneFramebuffer);
    Grellwick::Graphics::UnbindRenderTarget(*scene.GetSceneTarget());

    // The decal is drawn into each environment face first, the scene last.
    ASSERT_FALSE(seenAt[decalProgram].empty());
    const Seen& sceneDecal = seenAt[decalProgram].back();
    EXPECT_TRUE(sceneDecal.occlusionPair);
    EXPECT_FALSE(sceneDecal.bloomPair);
    EXPECT_EQ(sceneDecal.framebuffer, sceneFramebuffer) << "the decal still draws into the scene";
    ASSERT_EQ(seenAt[occlusionProgram].size(), 1u);
    EXPECT_FALSE(seenAt[occlusionProgram][0].bloomPair);
    ASSERT_EQ(seenAt[blurProgram].size(), 1u);
    EXPECT_TRUE(seenAt[blurProgram][0].bloomPair);
}

TEST_F(SceneTest, AmbientOcclusionTogglesBetweenTheTwoScenePrograms)
{
    using Kelvane::Graphics::HighDetailAmbientOcclusionShader;
    using Kelvane::Graphics::HighDetailShader;
    LitScene& scene = MakeScene();
    scene.Update(0.01f);
    ASSERT_TRUE(scene.IsAmbientOcclusionEnabled());
    // The occlusion pass reads the un-occluded ambient light from a second attachment.
    EXPECT_TRUE(RenderTarget::GetColorTexture(*scene.GetSceneTarget(), 1).IsValid());

    scene.DisableAmbientOcclusion();
    scene.Update(0.01f);
    EXPECT_EQ(scene.GetLitSceneShader(), HighDetailShader);
    EXPECT_FALSE(RenderTarget::GetColorTexture(*scene.GetSceneTarget(), 1).IsValid());
    // Asking twice for the same state changes nothing, not even the targets.
    const RenderTarget* target = scene.GetSceneTarget();
    scene.DisableAmbientOcclusion();
    scene.Update(0.01f);
    EXPECT_EQ(scene.GetSceneTarget(), target);

    scene.EnableAmbientOcclusion();
    scene.Update(0.01f);
    EXPECT_EQ(scene.GetLitSceneShader(), HighDetailAmbientOcclusionShader);
    EXPECT_TRUE(RenderTarget::GetColorTexture(*scene.GetSceneTarget(), 1).IsValid());
}

TEST_F(SceneTest, EnvironmentMapSettingsAreCheckedAndKeptPerMap)
{
    LitScene& scene = MakeScene();
    VellmaraTest::ErrorRecorder errors;

    // Out of range: reported, and no map or setting changes.
    const Kelvane::Graphics::CubeRenderTarget* mapZero = scene.GetEnvironmentMap(0);
    scene.SetEnvironmentMap(8, {32, true, 0});
    EXPECT_TRUE(errors.Contains("kelExternalError: mapIndex is out of range."));
    for (size_t index = 0; index < GameScene::kEnvironmentMapCount; ++index) {
        EXPECT_EQ(scene.GetEnvironmentMap(index) != nullptr, index == 0) << index;
    }
    EXPECT_EQ(scene.GetEnvironmentMap(0), mapZero);
    EXPECT_EQ(scene.GetEnvironmentMapSettings(7).size, 0);

    errors.Clear();
    scene.SetEnvironmentMap(3, {16, false, 0});
    EXPECT_NE(scene.GetEnvironmentMap(3), nullptr);
    scene.SetEnvironmentMap(3, {0, false, 0});
    EXPECT_EQ(scene.GetEnvironmentMap(3), nullptr);
    EXPECT_TRUE(errors.Empty());

    // Map 0 cannot be turned off: it only stops updating every frame.
    scene.SetEnvironmentMap(0, {0, true, 0});
    EXPECT_TRUE(errors.Contains("gwExternalError: mapIndex is 0, and that EnvironmentMap cannot be disabled."));
    EXPECT_EQ(scene.GetEnvironmentMap(0), mapZero);
    EXPECT_FALSE(scene.GetEnvironmentMapSettings(0).updateEveryFrame);
}

TEST_F(SceneTest, TheFrameCounterReportsTheLastWholeSecond)
{
    LitScene& scene = MakeScene();
    for (int frame = 0; frame < 3; ++frame) {
        scene.Update(0.3f);
    }
    EXPECT_EQ(scene.GetFramesPerSecond(), 0);
    scene.Update(0.3f);
    EXPECT_EQ(scene.GetFramesPerSecond(), 4);

    // Opening starts the count over. Frame times keep their fractions of a
    // millisecond: 601 frames of 1/600 s pass a second (whole milliseconds
    // would make them 0.6 s).
    scene.OnOpen();
    EXPECT_EQ(scene.GetFramesPerSecond(), 0);
    for (int frame = 0; frame < 601; ++frame) {
        scene.Update(1.0f / 600.0f);
    }
    EXPECT_GE(scene.GetFramesPerSecond(), 600);
}

// Notes, at each draw with the decal program, which depth texture the
// program reads and which one the bound framebuffer writes.
class DecalDepthRecorder {
public:
    DecalDepthRecorder() : mDriverDraw(__glewDrawElementsInstanced)
    {
        sActive = this;
        __glewDrawElementsInstanced = &Record;
    }
    ~DecalDepthRecorder()
    {
        __glewDrawElementsInstanced = mDriverDraw;
        sActive = nullptr;
    }
    DecalDepthRecorder(const DecalDepthRecorder&) = delete;
    DecalDepthRecorder& operator=(const DecalDepthRecorder&) = delete;

    struct Sample {
        GLint readTexture;
        GLint writtenTexture;
    };
    std::vector<Sample> samples;

private:
    static void GLAPIENTRY Record(GLenum mode, GLsizei count, GLenum type, const void* indices, GLsizei instances)
    {
        GLint program = 0;
        glGetIntegerv(GL_CURRENT_PROGRAM, &program);
        if (static_cast<uint32>(program) ==
            Kelvane::Graphics::theShaderManager.GetShaderProgram(Kelvane::Graphics::DecalShader)) {
            Sample sample{};
            glActiveTexture(GL_TEXTURE5);
            glGetIntegerv(GL_TEXTURE_BINDING_2D, &sample.readTexture);
            glActiveTexture(GL_TEXTURE0);
            glGetFramebufferAttachmentParameteriv(GL_DRAW_FRAMEBUFFER, GL_DEPTH_ATTACHMENT,
                GL_FRAMEBUFFER_ATTACHMENT_OBJECT_NAME, &sample.writtenTexture);
            sActive->samples.push_back(sample);
        }
        sActive->mDriverDraw(mode, count, type, indices, instances);
    }

    static inline DecalDepthRecorder* sActive = nullptr;
    PFNGLDRAWELEMENTSINSTANCEDPROC mDriverDraw;
};

TEST_F(SceneTest, DecalsReadACopyOfTheDepthTheSceneWrites)
{
    BuildGroundAndBox();
    MakeScene();
    mScene->DisableShadows();
    Kelvane::Graphics::Decal decal(mMaterial, VellmaraTest::Scaling(4.0f, 4.0f, 4.0f));
    DecalDepthRecorder recorder;
    RunFrame();
    ASSERT_FALSE(recorder.samples.empty());
    for (const DecalDepthRecorder::Sample& sample : recorder.samples) {
        EXPECT_NE(sample.readTexture, 0);
        EXPECT_NE(sample.readTexture, sample.writtenTexture);
    }
}

TEST_F(SceneTest, TheSceneLooksTheSameAfterTheContextWentAndCameBack)
{
    BuildGroundAndBox();
    MakeScene();
    RunFrame();
    const int shadowed = BrightnessAt(kShadowedGround);
    const int lit = BrightnessAt(kLitGround);
    ASSERT_LT(shadowed + 30, lit);

    RecreateContext();
    RunFrame();
    EXPECT_NEAR(BrightnessAt(kShadowedGround), shadowed, 3);
    EXPECT_NEAR(BrightnessAt(kLitGround), lit, 3);
}

} // namespace
