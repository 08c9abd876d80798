#pragma once
// The scene every 3D scene of the game derives from: the framework's game
// scene with the whole 3D frame. Each frame renders the environment cube
// maps, the cascaded sun shadows, the lit scene (the derived scene's
// OnRender3D) into an off-screen high-dynamic-range target, particles and
// billboards, ambient occlusion and bloom, tone mapping into a presentation
// target, and finally shows that target and the 2D interface in the window.
// The derived scene supplies only what to draw. Main thread only; built after
// the graphics context and the built-in programs exist.

#include "grellwick/game/gw_game_scene.h"
#include "grellwick/graphics/gw_color.h"
#include "grellwick/graphics/gw_render_target.h"
#include "grellwick/math/gw_vector.h"
#include "kel/graphics/kel_camera.h"
#include "kel/graphics/kel_cascaded_shadow_maps.h"
#include "kel/graphics/kel_shader_manager.h"

#include <memory>

namespace Kelvane::Graphics {
class AmbientOcclusionEffects;
class BloomEffects;
class CubeRenderTarget;
class Sky;
} // namespace Kelvane::Graphics

namespace Kelvane::Game {

struct EnvironmentMapSettings {
    // Cube face edge in pixels; 0 turns the map off.
    uint16 size = 0;
    bool updateEveryFrame = false;
    uint8 spare = 0;
};

struct LightSettings {
    // Towards the sun; need not be of unit length.
    Grellwick::Math::Vector3 direction{0.0f, 0.55f, 0.45f};
    Grellwick::Graphics::Color sunColor{1.0f, 1.0f, 1.0f, 0.75f};
    Grellwick::Graphics::Color ambientColor{1.0f, 0.051f, 0.051f, 0.04f};
};

// A side of the scene's targets: the window's side, at least
// GameScene::kMinimumTargetSide, times the render scale, and no more than
// maximumSide (the largest the driver gives).
uint16 ScaledTargetSide(int windowSide, uint16 scale, uint16 maximumSide);

class GameScene : public Grellwick::Game::GameScene {
public:
    static constexpr size_t kEnvironmentMapCount = 8;
    // Targets are never narrower or lower than this many pixels (times the render scale).
    static constexpr uint16 kMinimumTargetSide = 100;
    // The 2D interface is laid out on this canvas when drawn into its own target.
    static constexpr uint16 kInterfaceWidth = 1920;
    static constexpr uint16 kInterfaceHeight = 1080;

    // Field of view in radians; the planes in world units. With
    // renderInterfaceToTarget the 2D interface is drawn into a 2048 x 2048
    // target and shown scaled to the window height.
    GameScene(const float& fieldOfView, float nearPlane, float farPlane, bool renderInterfaceToTarget);
    ~GameScene() override;

    void OnUpdate(float deltaTime) override;
    void OnRender() override;
    void OnOpen() override;
    void OnClose() override;
    void OnReloadResources() override;

    // The derived scene's 3D content; normally it calls RenderScene.
    virtual void OnRender3D() = 0;
    // The 2D interface; by default the framework scene's entity graphics.
    virtual void OnRenderInterface();
    // Shows the presentation target and the interface in the window.
    virtual void OnPresent();

    // Each takes effect from the next frame.
    void EnableShadows(const Graphics::ShadowSettings& settings);
    void DisableShadows();
    void EnableBloom() { mBloomEnabled = true; }
    void DisableBloom() { mBloomEnabled = false; }
    void EnableParticles() { mParticlesEnabled = true; }
    void DisableParticles() { mParticlesEnabled = false; }
    void EnableAmbientOcclusion();
    void DisableAmbientOcclusion();
    // An index above 7 is reported and changes nothing. A size of 0 turns the
    // map off, except map 0, which only stops updating every frame.
    void SetEnvironmentMap(size_t mapIndex, const EnvironmentMapSettings& settings);
    // 1 to 4; anything else gives 1. The targets follow when they are next rebuilt.
    void SetRenderScale(uint16 scale);
    // The render targets are rebuilt at the next OnUpdate.
    void MarkTargetsDirty() { mTargetsDirty = true; }

    Graphics::Camera& GetCamera() { return mCamera; }
    LightSettings& GetLightSettings() { return mLight; }
    // The lit scene, particles and billboards; meant to be called from OnRender3D.
    void RenderScene();

    // Frames counted in the last whole second.
    int32 GetFramesPerSecond() const { return mFramesPerSecond; }
    uint16 GetRenderScale() const { return mRenderScale; }
    bool IsAmbientOcclusionEnabled() const { return mAmbientOcclusionEnabled; }
    bool IsPerspectiveActive() const { return mPerspectiveActive; }
    Graphics::ShaderHandle GetLitSceneShader() const { return mLitSceneShader; }
    const Graphics::ShadowSettings& GetShadowSettings() const { return mShadowSettings; }
    // Null while shadows are off.
    Graphics::CascadedShadowMaps* GetShadows() const { return mShadows.get(); }
    // Null before the first OnUpdate.
    Grellwick::Graphics::RenderTarget* GetSceneTarget() const { return mSceneTarget.get(); }
    Grellwick::Graphics::RenderTarget* GetPresentationTarget() const { return mPresentationTarget.get(); }
    Grellwick::Graphics::RenderTarget* GetInterfaceTarget() const { return mInterfaceTarget.get(); }
    // Null while the map is off.
    Graphics::CubeRenderTarget* GetEnvironmentMap(size_t mapIndex) const;
    const EnvironmentMapSettings& GetEnvironmentMapSettings(size_t mapIndex) const;
    Graphics::Sky& GetSky() const { return *mSky; }
    const Graphics::BloomEffects& GetBloom() const { return *mBloom; }
    const Graphics::AmbientOcclusionEffects& GetAmbientOcclusion() const { return *mAmbientOcclusion; }

private:
    void RebuildTargetsWhenNeeded();
    void CountFrame(float deltaTime);
    void RenderInterfaceToTarget();
    void SetLightUniforms() const;
    void RenderEnvironmentMaps();
    void RenderEnvironmentMap(Graphics::CubeRenderTarget& target);
    void BeginPerspectiveRender();
    void EndPerspectiveRender();
    void RenderPostEffects();
    void ToneMapIntoPresentation();
    void RestoreSavedMatrices() const;
    void RenderLitScenePass(Graphics::ShaderHandle shader);
    void BindEnvironmentMap(bool enable) const;
    void SaveRendererMatrices();

    std::unique_ptr<Grellwick::Graphics::RenderTarget> mSceneTarget;
    std::unique_ptr<Grellwick::Graphics::RenderTarget> mPresentationTarget;
    std::unique_ptr<Grellwick::Graphics::RenderTarget> mInterfaceTarget;
    Graphics::ShadowSettings mShadowSettings;
    std::unique_ptr<Graphics::CascadedShadowMaps> mShadows;
    std::unique_ptr<Graphics::BloomEffects> mBloom;
    std::unique_ptr<Graphics::AmbientOcclusionEffects> mAmbientOcclusion;
    EnvironmentMapSettings mEnvironmentMapSettings[kEnvironmentMapCount];
    std::unique_ptr<Graphics::CubeRenderTarget> mEnvironmentMaps[kEnvironmentMapCount];
    std::unique_ptr<Graphics::Sky> mSky;
    LightSettings mLight;
    Graphics::ShaderHandle mLitSceneShader;
    Graphics::ShaderHandle mUnshadowedSceneShader;
    Graphics::Camera mCamera;
    Grellwick::Math::Matrix4 mSavedProjection;
    Grellwick::Math::Matrix4 mSavedView;
    Grellwick::Math::Matrix4 mSavedObject;
    bool mPerspectiveActive = false;
    bool mParticlesEnabled = true;
    bool mBloomEnabled = true;
    bool mAmbientOcclusionEnabled = true;
    bool mTargetsDirty = true;
    float mFrameTimer = 0.0f;
    int32 mFramesThisSecond = 0;
    int32 mFramesPerSecond = 0;
    uint16 mRenderScale = 1;
};

} // namespace Kelvane::Game
