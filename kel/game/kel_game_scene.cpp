/*
 * Renders a 3D game scene each frame through a chain of off-screen targets, then draws the result
 * and the interface layer to the window. OnUpdate advances particles and animations, sizes the
 * targets to the window times the render scale, counts frames, and may draw the interface into its
 * own target. OnRender fills stale environment cubes, renders the shadow atlas and draws the world
 * into the floating-point scene target. It then applies occlusion and bloom and tone-maps into the
 * presentation target, which OnPresent scales onto the window with the interface. Shadows,
 * occlusion and environment maps can be switched between frames through the setters.
 */
#include "kel/game/kel_game_scene.h"

#include "grellwick/core/gw_error.h"
#include "grellwick/graphics/gw_renderer.h"
#include "grellwick/graphics/gw_screen.h"
#include "grellwick/graphics/gw_sprite.h"
#include "grellwick/graphics/gw_texture_manager.h"
#include "kel/core/kel_mesh_manager.h"
#include "kel/graphics/kel_animation.h"
#include "kel/graphics/kel_billboards.h"
#include "kel/graphics/kel_cube_render_target.h"
#include "kel/graphics/kel_internal_shaders.h"
#include "kel/graphics/kel_material.h"
#include "kel/graphics/kel_mesh.h"
#include "kel/graphics/kel_particle_manager.h"
#include "kel/graphics/kel_post_effects.h"
#include "kel/graphics/kel_render_queue.h"
#include "kel/graphics/kel_renderer.h"
#include "kel/graphics/kel_sky.h"

#include <GL/glew.h>

#include <algorithm>
#include <numbers>

namespace Kelvane::Game {

namespace {

using Grellwick::Core::Error::TriggerError;
using Grellwick::Graphics::ColorPalette;
using Grellwick::Graphics::RenderTarget;
using Grellwick::Graphics::TextureFormat;
using Grellwick::Math::Matrix4;
using Grellwick::Math::Vector3;
namespace Renderer = Grellwick::gwImplementation::Renderer;
namespace Graphics = Kelvane::Graphics;

// Texture units of the passes: the shadow atlas of the lit scene pass and of
// the billboards, and the environment cube.
constexpr uint8 kSceneShadowUnit = 4;
// Units 4 and 8 differ, so the environment cube and the scene pass's atlas can be bound together
// during the lit pass.
constexpr uint8 kBillboardShadowUnit = 1;
constexpr uint8 kEnvironmentUnit = 8;

// The interface is drawn into a 2048 square; OnPresent shows only a kInterfaceWidth by
// kInterfaceHeight part of it.
constexpr uint16 kInterfaceTargetSide = 2048;
constexpr uint16 kDefaultEnvironmentMapSize = 256;

// The cube faces in GL order (+X, -X, +Y, -Y, +Z, -Z), each with its up vector.
struct CubeFace {
    Vector3 direction;
    Vector3 up;
};
constexpr CubeFace kCubeFaces[6] = {
    {{1.0f, 0.0f, 0.0f}, {0.0f, -1.0f, 0.0f}},
    {{-1.0f, 0.0f, 0.0f}, {0.0f, -1.0f, 0.0f}},
    {{0.0f, 1.0f, 0.0f}, {0.0f, 0.0f, 1.0f}},
    {{0.0f, -1.0f, 0.0f}, {0.0f, 0.0f, 1.0f}},
    {{0.0f, 0.0f, 1.0f}, {0.0f, -1.0f, 0.0f}},
    {{0.0f, 0.0f, -1.0f}, {0.0f, -1.0f, 0.0f}},
};
// Where the environment maps are seen from.
constexpr Vector3 kEnvironmentEye{0.0f, 3.0f, 0.0f};

const Graphics::SkySettings kSceneSky{1.5f, 4.0f, 4.25f, 4.5f, 8.0f, 1.05f, 1.25f};

// Render flags the passes ask for: every graphic, or only those shown in environment maps.
constexpr uint32 kEveryGraphic = 0;

// A missing target counts as the wrong size, so the first update builds it.
bool HasSize(const RenderTarget* target, uint16 width, uint16 height)
{
    return target != nullptr && RenderTarget::GetWidth(*target) == width && RenderTarget::GetHeight(*target) == height;
}

} // namespace

uint16 ScaledTargetSide(int windowSide, uint16 scale, uint16 maximumSide)
{
    // Computed in int and then clamped. With a 1920 side above the minimum, scale 2 and a maximum
    // of 4096, the result is 3840; scale 3 gives 5760, which is clamped to 4096 before the
    // narrowing cast.
    const int side = std::max(windowSide, static_cast<int>(GameScene::kMinimumTargetSide)) * scale;
    return static_cast<uint16>(std::min(side, static_cast<int>(maximumSide)));
}

GameScene::GameScene(const float& fieldOfView, float nearPlane, float farPlane, bool renderInterfaceToTarget)
    : mCamera(fieldOfView, nearPlane, farPlane)
{
    // The interface target exists only when asked for; OnUpdate and OnPresent test it to choose
    // between drawing the interface through it or straight to the window.
    if (renderInterfaceToTarget) {
        mInterfaceTarget = std::make_unique<RenderTarget>(kInterfaceTargetSide, kInterfaceTargetSide,
            TextureFormat::ARGB8, TextureFormat::Depth24);
    }
    // Shadows start on, built from the default mShadowSettings; DisableShadows removes them.
    mShadows = std::make_unique<Graphics::CascadedShadowMaps>(mShadowSettings);
    mBloom = std::make_unique<Graphics::BloomEffects>();
    mAmbientOcclusion = std::make_unique<Graphics::AmbientOcclusionEffects>();
    mEnvironmentMapSettings[0] = {kDefaultEnvironmentMapSize, true, 0};
    // Map 0 has a cube from the start, and SetEnvironmentMap refuses to disable it.
    Graphics::CubeRenderTarget::Create(mEnvironmentMaps[0], kDefaultEnvironmentMapSize, TextureFormat::ARGB8,
        TextureFormat::None);
    mSky = std::make_unique<Graphics::Sky>(kSceneSky, Graphics::SkyShader, Graphics::GetFullScreenQuadMesh());
    // Hidden until OnOpen, and hidden again by OnClose.
    mSky->SetVisible(false);
}

GameScene::~GameScene()
{
    // The cube maps are released through CubeRenderTarget::Destroy rather than simply dropped by
    // their unique_ptr.
    mSky.reset();
    for (std::unique_ptr<Graphics::CubeRenderTarget>& map : mEnvironmentMaps) {
        Graphics::CubeRenderTarget::Destroy(map);
    }
    mAmbientOcclusion.reset();
    mBloom.reset();
    mShadows.reset();
    mInterfaceTarget.reset();
    mPresentationTarget.reset();
    mSceneTarget.reset();
}

void GameScene::OnUpdate(float deltaTime)
{
    if (mParticlesEnabled) {
        // Particles are advanced only while enabled; RenderLitScenePass also draws them only then.
        Graphics::TheParticleManager().Update(deltaTime);
    }
    // The scene and presentation targets are brought to the current window size before anything
    // this frame draws into them.
    RebuildTargetsWhenNeeded();
    CountFrame(deltaTime);
    Grellwick::Game::GameScene::OnUpdate(deltaTime);
    Graphics::UpdateAnimations(deltaTime);
    if (mInterfaceTarget) {
        // Drawn during the update, after the base scene and the animations have moved, so
        // OnPresent in the same frame shows the current interface.
        RenderInterfaceToTarget();
    }
}

// Only the targets whose size or attachments change are made again; an
// explicit dirty mark remakes both.
void GameScene::RebuildTargetsWhenNeeded()
{
    const uint16 maximumSide = RenderTarget::GetMaximumSide();
    const uint16 width = ScaledTargetSide(Grellwick::Graphics::ScreenWidth(), mRenderScale, maximumSide);
    const uint16 height = ScaledTargetSide(Grellwick::Graphics::ScreenHeight(), mRenderScale, maximumSide);
    // Attachment 1 exists only if occlusion was on at the last build. Turning occlusion on while
    // the target has one attachment makes this true, and the target is rebuilt with two.
    const bool ambientChanged = mSceneTarget &&
        RenderTarget::GetColorTexture(*mSceneTarget, 1).IsValid() != mAmbientOcclusionEnabled;
    if (mTargetsDirty || ambientChanged || !HasSize(mSceneTarget.get(), width, height)) {
        // The second attachment takes the un-occluded ambient light that the
        // ambient-occlusion pass reads.
        std::vector<TextureFormat> sceneFormats{TextureFormat::RGBA16F};
        if (mAmbientOcclusionEnabled) {
            sceneFormats.push_back(TextureFormat::RGBA16F);
        }
        mSceneTarget = std::make_unique<RenderTarget>(width, height, sceneFormats, TextureFormat::Depth24);
    }
    // The presentation target has no occlusion attachment, so only a size change or the dirty mark
    // remakes it.
    if (mTargetsDirty || !HasSize(mPresentationTarget.get(), width, height)) {
        mPresentationTarget = std::make_unique<RenderTarget>(width, height, TextureFormat::ARGB8, TextureFormat::Depth24);
    }
    // Cleared only after both checks, so one mark remakes both targets.
    mTargetsDirty = false;
}

// Frame times stay fractional: a frame of 16.7 ms counts as 0.0167 s, not 16 ms.
void GameScene::CountFrame(float deltaTime)
{
    mFrameTimer += deltaTime;
    ++mFramesThisSecond;
    // Strictly above one second. With 0.3 s frames the timer reads 1.2 on the fourth frame, which
    // records 4 frames per second and carries 0.2 into the next second.
    if (mFrameTimer > 1.0f) {
        mFramesPerSecond = mFramesThisSecond;
        mFrameTimer -= 1.0f;
        mFramesThisSecond = 0;
    }
}

void GameScene::RenderInterfaceToTarget()
{
    Grellwick::Graphics::BindRenderTarget(*mInterfaceTarget, 0);
    RenderTarget::Clear(*mInterfaceTarget, ColorPalette::White);
    Renderer::BeginRendering();
    // After the framework's BeginRendering the target is cleared again to transparent black.
    // Uncovered parts of the interface then leave the scene unchanged under the premultiplied
    // blending that OnPresent draws with.
    glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    OnRenderInterface();
    Grellwick::Graphics::UnbindRenderTarget(*mInterfaceTarget);
}

void GameScene::OnRender()
{
    // Without the engine programs nothing is drawn this frame, after a report.
    if (!Graphics::AreInternalShadersCreated()) {
        TriggerError(__FILE__, __LINE__,
            "kelError: The Kelvane Engine Shaders have not been loaded. Call LoadInternalShaders().");
        return;
    }
    if (!mSceneTarget) {
        // No OnUpdate has run yet: there is nothing to draw into.
        return;
    }
    // The light and cube-unit uniforms are global, so they are set once before every pass that
    // follows, environment maps included.
    SetLightUniforms();
    Graphics::SetGlobalUniform("sEnvironmentCubeTexture", static_cast<int>(kEnvironmentUnit));
    Grellwick::Graphics::theTextureManager.BindTexture(Grellwick::Graphics::BlankTexture());
    // The environment and shadow passes replace the projection and view; these saved matrices put
    // them back before the scene pass.
    SaveRendererMatrices();

    RenderEnvironmentMaps();
    if (mShadows) {
        mShadows->Update(mShadowSettings, mCamera.GetViewToProjection(), mCamera.GetWorldToView(), mLight.direction);
        mShadows->RenderShadowPass(mShadowSettings);
    }
    Graphics::theShaderManager.BindShader(Graphics::ShaderHandle());
    RestoreSavedMatrices();

    // Blending stays off for the scene, occlusion, bloom and tone mapping, and comes back on for
    // OnPresent.
    glDisable(GL_BLEND);
    Grellwick::Graphics::BindRenderTarget(*mSceneTarget, 0);
    RenderTarget::Clear(*mSceneTarget, ColorPalette::White);
    // OnRender3D draws between Begin and End, with the camera's matrices set and the scene target
    // bound.
    BeginPerspectiveRender();
    OnRender3D();
    EndPerspectiveRender();

    RenderPostEffects();
    ToneMapIntoPresentation();

    Graphics::theShaderManager.BindShader(Graphics::ShaderHandle());
    RestoreSavedMatrices();
    // EndPerspectiveRender leaves this flag set, so it is cleared here; otherwise the next frame's
    // BeginPerspectiveRender would report.
    mPerspectiveActive = false;
    glEnable(GL_BLEND);
    // Premultiplied-alpha blending for the scene sprite and the interface.
    glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    OnPresent();
}

void GameScene::SetLightUniforms() const
{
    const Vector3& direction = mLight.direction;
    const float length = direction.Length();
    // A near-zero direction becomes a zero vector instead of being divided by almost nothing; (0,
    // 3, 4) has length 5 and becomes (0, 0.6, 0.8, 0).
    const Grellwick::Math::Vector4 normalised = length <= 1e-5f ?
        Grellwick::Math::Vector4{0.0f, 0.0f, 0.0f, 0.0f} :
        Grellwick::Math::Vector4{direction.x / length, direction.y / length, direction.z / length, 0.0f};
    Graphics::SetGlobalUniform("uSunLightDirection", normalised);
    Graphics::SetGlobalUniform("uSunLightColor", mLight.sunColor);
    Graphics::SetGlobalUniform("uAmbientLightColor", mLight.ambientColor);
}

void GameScene::SaveRendererMatrices()
{
    // Saved into members, so BeginPerspectiveRender's save overwrites the one taken at the start
    // of OnRender, after that one has been restored.
    mSavedProjection = Renderer::GetProjectionMatrix();
    mSavedView = Renderer::GetViewMatrix();
    mSavedObject = Renderer::GetObjectMatrix();
}

void GameScene::RestoreSavedMatrices() const
{
    Graphics::SetProjectionMatrix(mSavedProjection);
    Graphics::SetViewMatrix(mSavedView);
    Graphics::SetStandardTransformUniforms(mSavedObject);
}

void GameScene::RenderEnvironmentMaps()
{
    // Every cube shares this program and the two queue flags, which are put back before the lit
    // scene pass.
    Graphics::theShaderManager.BindShader(Graphics::NoDetailShader);
    Graphics::RenderQueue& queue = Graphics::TheRenderQueue();
    queue.useGraphicShaders = false;
    // The cubes have no depth: the sky goes in first and the world over it.
    queue.backgroundFirst = true;
    for (size_t index = 0; index < kEnvironmentMapCount; ++index) {
        Graphics::CubeRenderTarget* map = mEnvironmentMaps[index].get();
        if (map != nullptr &&
            (!Graphics::CubeRenderTarget::IsRendered(*map) || mEnvironmentMapSettings[index].updateEveryFrame)) {
            RenderEnvironmentMap(*map);
        }
    }
    queue.useGraphicShaders = true;
    queue.backgroundFirst = false;
}

void GameScene::RenderEnvironmentMap(Graphics::CubeRenderTarget& target)
{
    // A quarter-turn field of view, so the six faces together cover every direction.
    Graphics::Camera camera(std::numbers::pi_v<float> / 2.0f, 0.1f, 15000.0f);
    Graphics::BindRenderTarget(target);
    Graphics::CubeRenderTarget::Clear(target, ColorPalette::White);
    for (uint8 face = 0; face < 6; ++face) {
        Graphics::CubeRenderTarget::SetFace(target, face);
        const Vector3& direction = kCubeFaces[face].direction;
        // The view is built from kEnvironmentEye and the point one unit along the face direction,
        // with the face's up vector.
        camera.LookAt({kEnvironmentEye.x + direction.x, kEnvironmentEye.y + direction.y, kEnvironmentEye.z + direction.z},
            kEnvironmentEye, kCubeFaces[face].up);
        Graphics::SetProjectionMatrix(camera.GetViewToProjection());
        Graphics::SetViewMatrix(camera.GetWorldToView());
        Graphics::TheRenderQueue().Render(camera.GetWorldToView(), mSceneTarget.get(), Graphics::kRenderInEnvironment, 1);
    }
    Graphics::CubeRenderTarget::FinishRendering(target);
}

void GameScene::BeginPerspectiveRender()
{
    // A second Begin without an End is reported, but the code still goes on and saves the matrices
    // again.
    if (mPerspectiveActive) {
        TriggerError(__FILE__, __LINE__, "Attempting to BeginPerspectiveRender, already setup!");
    }
    Graphics::theShaderManager.BindShader(Graphics::VisualizationShader);
    Grellwick::Graphics::theTextureManager.BindTexture(Grellwick::Graphics::BlankTexture());
    SaveRendererMatrices();
    Graphics::SetProjectionMatrix(mCamera.GetViewToProjection());
    Graphics::SetViewMatrix(mCamera.GetWorldToView());
    mPerspectiveActive = true;
}

void GameScene::EndPerspectiveRender()
{
    if (!mPerspectiveActive) {
        TriggerError(__FILE__, __LINE__, "Attempting to EndPerspectiveRender, not currently setup!");
    }
    // Only the target is unbound; OnRender restores the saved matrices later.
    Grellwick::Graphics::UnbindRenderTarget(*mSceneTarget);
}

void GameScene::RenderPostEffects()
{
    if (mAmbientOcclusionEnabled) {
        // A software renderer draws the occlusion on threads of its own, and
        // the blur after it waits for that drawing: new bloom targets (the
        // first frame's, or a new size's) are made in that time instead of
        // after it.
        mAmbientOcclusion->Render(*mSceneTarget, [this] {
            if (mBloomEnabled) {
                mBloom->PrepareTargets(*mSceneTarget);
            }
        });
    }
    if (mBloomEnabled) {
        mBloom->Render(*mSceneTarget);
    }
}

void GameScene::ToneMapIntoPresentation()
{
    glDisable(GL_BLEND);
    // Depth testing is off so that depth values already in the presentation target cannot reject
    // the full-screen quad; it is turned back on afterwards.
    glDisable(GL_DEPTH_TEST);
    Grellwick::Graphics::BindRenderTarget(*mPresentationTarget, 0);
    Graphics::theShaderManager.BindShader(Graphics::PostEffectsShader);
    // Only attachment 0, the lit colour, is tone-mapped; attachment 1 serves the occlusion pass.
    Grellwick::Graphics::theTextureManager.BindTexture(RenderTarget::GetColorTexture(*mSceneTarget, 0));
    Graphics::RenderVisualMesh(Graphics::GetFullScreenQuadMesh());
    Grellwick::Graphics::UnbindRenderTarget(*mPresentationTarget);
    glEnable(GL_DEPTH_TEST);
}

void GameScene::RenderScene()
{
    if (mShadows) {
        Graphics::ShaderHandle shader = mLitSceneShader;
        // A program set by the occlusion toggles wins; until one is set, the choice follows the
        // occlusion flag.
        if (!shader.IsValid()) {
            shader = mAmbientOcclusionEnabled ? Graphics::HighDetailAmbientOcclusionShader : Graphics::HighDetailShader;
        }
        Graphics::theShaderManager.BindShader(shader);
        // The atlas is bound on unit 4 for the lit pass and unbound right after, before the
        // billboards bind it on unit 1.
        mShadows->SetShadowUniforms(kSceneShadowUnit, mShadowSettings);
        RenderLitScenePass(shader);
        Graphics::CascadedShadowMaps::UnbindShadowTexture(kSceneShadowUnit);
    }
    else {
        // A program set in mUnshadowedSceneShader wins; otherwise the low-detail program draws the
        // unshadowed scene.
        const Graphics::ShaderHandle shader =
            mUnshadowedSceneShader.IsValid() ? mUnshadowedSceneShader : Graphics::LowDetailShader;
        Graphics::theShaderManager.BindShader(shader);
        RenderLitScenePass(shader);
    }

    // Pushed and popped, so the program bound before the billboards is current again afterwards.
    Graphics::theShaderManager.PushShader(Graphics::BillboardShader);
    if (mShadows) {
        mShadows->SetShadowUniforms(kBillboardShadowUnit, mShadowSettings);
    }
    else {
        // Without an atlas the billboard program still receives shadow uniforms, in their disabled
        // form.
        Graphics::SetDisabledShadowUniforms(kBillboardShadowUnit, mShadowSettings);
    }
    Graphics::RenderBillboards();
    Graphics::theShaderManager.PopShader();
}

// The queue with the bound program, then the particles, with environment map
// 0 on its unit for the duration.
void GameScene::RenderLitScenePass(Graphics::ShaderHandle shader)
{
    BindEnvironmentMap(true);
    // New occlusion targets are made while the opaque world is drawn, as
    // bloom's are while the occlusion is.
    Graphics::TheRenderQueue().Render(mCamera.GetWorldToView(), mSceneTarget.get(), kEveryGraphic, 1, [this] {
        if (mAmbientOcclusionEnabled) {
            mAmbientOcclusion->PrepareTargets(*mSceneTarget);
        }
    });
    if (mParticlesEnabled) {
        Graphics::theShaderManager.BindShader(Graphics::ParticleShader);
        // With shadows, the particle program gets no transform or shadow uniforms here; without
        // them, it gets the current object matrix and disabled shadows.
        if (!mShadows) {
            Graphics::SetStandardTransformUniforms(Graphics::GetObjectMatrix());
            Graphics::SetDisabledShadowUniforms(kSceneShadowUnit, mShadowSettings);
        }
        Graphics::TheParticleManager().RenderParticles();
    }
    BindEnvironmentMap(false);
}

void GameScene::BindEnvironmentMap(bool enable) const
{
    // Only map 0 is bound for the lit pass; a null map 0 skips the bind.
    if (mEnvironmentMaps[0]) {
        Graphics::CubeRenderTarget::BindColorTexture(*mEnvironmentMaps[0], enable, kEnvironmentUnit);
    }
}

void GameScene::OnPresent()
{
    const float windowWidth = Grellwick::Graphics::ScreenWidth();
    const float windowHeight = Grellwick::Graphics::ScreenHeight();
    const Grellwick::Graphics::TextureHandle picture = RenderTarget::GetColorTexture(*mPresentationTarget, 0);
    Grellwick::Graphics::Sprite scene(picture, 0, 0, 0, 0);
    scene.SetFlippedVertically(true);
    // Scales the render-sized picture to the window: a 3840-wide target under a 1920-wide window
    // draws at 0.5.
    scene.SetScale(windowWidth / RenderTarget::GetWidth(*mPresentationTarget),
        windowHeight / RenderTarget::GetHeight(*mPresentationTarget));
    scene.Render();

    // Without an interface target, the base scene draws straight over the scene sprite.
    if (!mInterfaceTarget) {
        OnRenderInterface();
        return;
    }
    const Grellwick::Graphics::TextureHandle interfaceTexture = RenderTarget::GetColorTexture(*mInterfaceTarget, 0);
    // The source rectangle starts kInterfaceHeight rows before the end of the target and is
    // flipped like the scene.
    const uint16 top = static_cast<uint16>(RenderTarget::GetHeight(*mInterfaceTarget) - kInterfaceHeight);
    Grellwick::Graphics::Sprite interface(interfaceTexture, 0, top, kInterfaceWidth, kInterfaceHeight);
    interface.SetFlippedVertically(true);
    // One scale from the height is used for both axes, centred on the window, so a wider window
    // keeps the interface's proportions.
    interface.SetScale(windowHeight / kInterfaceHeight);
    interface.SetOrigin(Grellwick::Graphics::AnchorLocation::Center, {0.0f, 0.0f});
    interface.SetPosition(windowWidth / 2.0f, windowHeight / 2.0f);
    interface.Render();
}

// Here the base scene's own drawing is the interface layer, drawn either into the interface target
// or straight after the scene sprite.
void GameScene::OnRenderInterface() { Grellwick::Game::GameScene::OnRender(); }

void GameScene::OnOpen()
{
    Grellwick::Game::GameScene::OnOpen();
    // The frame counter restarts with each open, so the first reading comes after the first full
    // second.
    mFrameTimer = 0.0f;
    mFramesThisSecond = 0;
    mFramesPerSecond = 0;
    // The same starting view on every open.
    mCamera.LookAt({0.0f, 0.0f, 0.0f}, {10.0f, 10.0f, 10.0f}, {0.0f, 1.0f, 0.0f});
    mSky->SetVisible(true);
}

void GameScene::OnClose()
{
    // Hidden before the base scene closes.
    mSky->SetVisible(false);
    Grellwick::Game::GameScene::OnClose();
}

void GameScene::OnReloadResources()
{
    Grellwick::Game::GameScene::OnReloadResources();
    Graphics::theShaderManager.ReloadChangedShaders();
    Graphics::ReloadChangedMaterials();
    Graphics::TheParticleManager().ReloadModifiedSheets();
    // A reloaded mesh is re-registered only if it was registered as visual, so meshes that are
    // never drawn stay unregistered.
    for (const Core::MeshHandle mesh : Core::MeshManager::ReloadChangedMeshes()) {
        if (Graphics::IsVisualMeshRegistered(mesh)) {
            Graphics::UnregisterVisualMesh(mesh);
            Graphics::RegisterVisualMesh(mesh);
        }
    }
}

void GameScene::EnableShadows(const Graphics::ShadowSettings& settings)
{
    // The atlas depends only on the map size and the debug attachment: with
    // those unchanged the one there is kept, as it takes long to make.
    const bool sameAtlas = mShadows && settings.mapSize == mShadowSettings.mapSize &&
        settings.debugColorAttachment == mShadowSettings.debugColorAttachment;
    // Stored even when the atlas is kept, so the next Update and shadow pass use the new settings.
    // After DisableShadows no atlas exists, so sameAtlas is false and a new atlas is made.
    mShadowSettings = settings;
    if (sameAtlas) {
        return;
    }
    // The new atlas exists before the old one goes.
    std::unique_ptr<Graphics::CascadedShadowMaps> shadows = std::make_unique<Graphics::CascadedShadowMaps>(settings);
    // Swapped in; the old atlas is released when the local pointer leaves scope.
    mShadows.swap(shadows);
}

// mShadowSettings is kept, and the billboards' disabled shadow uniforms still read it.
void GameScene::DisableShadows() { mShadows.reset(); }

// Each toggle picks the program that matches the new state, so that turning
// occlusion off and on again brings the occlusion program back.
void GameScene::EnableAmbientOcclusion()
{
    // A repeated call changes nothing.
    if (mAmbientOcclusionEnabled) {
        return;
    }
    mAmbientOcclusionEnabled = true;
    mLitSceneShader = Graphics::HighDetailAmbientOcclusionShader;
    // The scene target gets its second attachment at the next OnUpdate.
    Graphics::theShaderManager.SetShaderUniform("uIsAmbientOcclusionEnabled", 1);
}

void GameScene::DisableAmbientOcclusion()
{
    if (!mAmbientOcclusionEnabled) {
        return;
    }
    mAmbientOcclusionEnabled = false;
    mLitSceneShader = Graphics::HighDetailShader;
    Graphics::theShaderManager.SetShaderUniform("uIsAmbientOcclusionEnabled", 0);
}

void GameScene::SetEnvironmentMap(size_t mapIndex, const EnvironmentMapSettings& settings)
{
    // An out-of-range index is reported and changes nothing.
    if (mapIndex >= kEnvironmentMapCount) {
        TriggerError(__FILE__, __LINE__, "kelExternalError: mapIndex is out of range.");
        return;
    }
    std::unique_ptr<Graphics::CubeRenderTarget>& map = mEnvironmentMaps[mapIndex];
    // Stored before the size is acted on, so even a refused request keeps its other settings.
    mEnvironmentMapSettings[mapIndex] = settings;
    if (settings.size != 0) {
        // The new cube exists before the old one goes.
        std::unique_ptr<Graphics::CubeRenderTarget> old = std::move(map);
        Graphics::CubeRenderTarget::Create(map, settings.size, TextureFormat::ARGB8, TextureFormat::None);
        Graphics::CubeRenderTarget::Destroy(old);
        return;
    }
    // Size 0 disables a map; map 0 is kept instead, with its per-frame refresh turned off.
    if (mapIndex == 0) {
        TriggerError(__FILE__, __LINE__, "gwExternalError: mapIndex is 0, and that EnvironmentMap cannot be disabled.");
        mEnvironmentMapSettings[0].updateEveryFrame = false;
        return;
    }
    // A size of 0 releases any map other than 0.
    Graphics::CubeRenderTarget::Destroy(map);
}

// Any scale outside 1..4, such as 0 or 5, becomes 1; the targets follow at the next OnUpdate.
void GameScene::SetRenderScale(uint16 scale) { mRenderScale = scale >= 1 && scale <= 4 ? scale : 1; }

Graphics::CubeRenderTarget* GameScene::GetEnvironmentMap(size_t mapIndex) const
{
    // Null for an index past the end.
    return mapIndex < kEnvironmentMapCount ? mEnvironmentMaps[mapIndex].get() : nullptr;
}

const EnvironmentMapSettings& GameScene::GetEnvironmentMapSettings(size_t mapIndex) const
{
    // An index past the end answers the last map's settings instead of reading beyond the array.
    return mEnvironmentMapSettings[std::min(mapIndex, kEnvironmentMapCount - 1)];
}

} // namespace Kelvane::Game
