/*
 * Drives one game frame for whichever scene is current. File-scope pointers hold the current scene
 * and the one asked for, and every GameScene shares them. PerformSceneChanges first closes and
 * opens scenes until no request is pending. It then hands the frame to the current scene's
 * PerformFrame, or to the splash while none is current. PerformFrame runs, in order: periodic
 * resource reloading, fixed simulation steps, network, input, the variable update, camera shake
 * and rendering.
 */
#include "grellwick/game/gw_game_scene.h"

#include "grellwick/core/gw_error.h"
#include "grellwick/development/gw_runtime_configuration.h"
#include "grellwick/game/gw_game_application.h"
#include "grellwick/game/gw_game_timer.h"
#include "grellwick/game/implementation/gwi_default_scene.h"
#include "grellwick/graphics/gw_renderer.h"
#include "grellwick/graphics/gw_screen.h"
#include "grellwick/graphics/gw_texture_manager.h"
#include "grellwick/network/gw_socket_connection.h"
#include "grellwick/system/gw_input_action.h"

#include <GL/glew.h>

namespace Grellwick::Game {

namespace {

// Set only by PerformSceneChanges, and cleared by the destructor or by a close at the end of a
// frame.
GameScene* sCurrentScene = nullptr;
// Holds one request at most, so the last ChangeToScene before the next frame wins.
GameScene* sPendingScene = nullptr;
// Seconds; below 1 no reloading happens.
float sReloadInterval = 0.0f;
// Seconds gathered towards the next reload. It keeps the remainder past each interval, so reloads
// do not drift.
float sReloadTimer = 0.0f;

} // namespace

// Clears every global that points at this scene or its camera, so none is left pointing at a
// destroyed object.
GameScene::~GameScene()
{
    // A scene destroyed while current leaves the splash running until another scene opens.
    if (sCurrentScene == this) {
        sCurrentScene = nullptr;
    }
    if (sPendingScene == this) {
        sPendingScene = nullptr;
    }
    if (Graphics::GetActiveCamera() == &mCamera) {
        Graphics::SetActiveCamera(nullptr);
    }
    gwImplementation::DefaultScene::ForgetScene(*this);
}

void GameScene::OnRender()
{
    namespace Renderer = gwImplementation::Renderer;
    const Math::Vector2 centre = Graphics::ScreenCenter();
    Renderer::PushMatrix();
    Renderer::Translate(centre.x, centre.y, 0.0f);
    // The turn is applied about the screen centre: move the centre to the origin, rotate, then
    // move it back. Push and Pop keep the turn out of anything rendered later.
    Renderer::Rotate(-Graphics::GetActiveCamera()->GetRotation(), 0.0f, 0.0f, 1.0f);
    Renderer::Translate(-centre.x, -centre.y, 0.0f);
    GraphicList::OnRender();
    Renderer::PopMatrix();
}

void GameScene::OnOpen()
{
    mStepAccumulator = 0.0f;
    Graphics::SetActiveCamera(&mCamera);
}

void GameScene::OnClose() { Graphics::SetActiveManagedCamera(nullptr); }

void GameScene::OnReloadResources()
{
    Development::ReloadChangedConfigFiles();
    Graphics::theTextureManager.ReloadModifiedTextures();
}

void GameScene::Simulate() { OnSimulate(); }

void GameScene::ChangeToScene(GameScene& scene) { sPendingScene = &scene; }

GameScene* GameScene::GetCurrentScene() { return sCurrentScene; }

void GameScene::SetReloadInterval(float seconds)
{
    sReloadInterval = seconds;
    sReloadTimer = 0.0f;
}

void GameScene::PerformSceneChanges(float deltaTime)
{
    int changes = 0;
    // Each OnOpen may call ChangeToScene again, so this loops. The cap stops scenes that keep
    // asking for each other in OnOpen.
    while (sPendingScene != nullptr && changes < sMaximumSceneChangesPerFrame) {
        if (sCurrentScene != nullptr) {
            sCurrentScene->OnClose();
        }
        sCurrentScene = sPendingScene;
        sPendingScene = nullptr;
        // It may ask for another scene at once.
        sCurrentScene->OnOpen();
        ++changes;
    }
    // Reaching the cap is reported even when the last change left nothing pending.
    if (changes == sMaximumSceneChangesPerFrame) {
        Core::Error::TriggerError(__FILE__, __LINE__,
                                  "gwError: Too many scenes trying to change instantly in OnOpen(), or infinite loop detected.");
    }
    GameScene& scene = sCurrentScene != nullptr ? *sCurrentScene : gwImplementation::DefaultScene::Instance();
    scene.PerformFrame(deltaTime);
}

void GameScene::PerformFrame(float deltaTime)
{
    // The order matters: simulation steps use input read for simulation, and Update runs after the
    // steps and the network.
    ReloadPeriodically(deltaTime);
    RunSimulationSteps(deltaTime);
    Network::UpdateNetwork(deltaTime);
    InputAction::UpdateAllForUpdate(deltaTime);
    Update(deltaTime);
    Graphics::GetActiveCamera()->UpdateShake(deltaTime);
    RenderFrame();
    // On close the scene is closed here and stops being current. This also drops the step backlog
    // of its next open via OnOpen.
    if (GameApplication::IsMarkedForClose()) {
        OnClose();
        if (sCurrentScene == this) {
            sCurrentScene = nullptr;
        }
    }
}

void GameScene::ReloadPeriodically(float deltaTime)
{
    // An interval below one second, including the default of 0, turns reloading off and leaves the
    // timer untouched.
    if (sReloadInterval < 1.0f) {
        return;
    }
    sReloadTimer += deltaTime;
    // For example, with an interval of 2 and a timer reaching 2.05, the reload runs and 0.05
    // carries into the next period.
    if (sReloadTimer > sReloadInterval) {
        sReloadTimer -= sReloadInterval;
        OnReloadResources();
    }
}

void GameScene::RunSimulationSteps(float deltaTime)
{
    const float step = GameTimer::GetSecondsPerStep();
    mStepAccumulator += deltaTime;
    // What the cap leaves over stays for the next frames.
    for (int steps = 0; mStepAccumulator > step && steps < sMaximumStepsPerFrame; ++steps) {
        InputAction::UpdateAllForSimulate(step);
        Simulate();
        mStepAccumulator -= step;
    }
}

void GameScene::RenderFrame()
{
    // Without a GL context nothing is cleared or drawn, but the frame's logic still ran.
    if (!gwImplementation::Renderer::IsContextAvailable()) {
        return;
    }
    glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    gwImplementation::Renderer::BeginRendering();
    Render();
    gwImplementation::Renderer::EndRendering();
}

} // namespace Grellwick::Game
