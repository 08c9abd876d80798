#pragma once
// A scene of the game: an entity manager with a camera and the fixed-step
// frame. Each frame runs as many 10 ms simulation steps as the measured time
// allows (at most 5), then the network update, a variable-step update with the
// frame time and rendering. One scene is current at a time; a change asked for
// with ChangeToScene takes effect at the start of the next frame.

#include "grellwick/game/gw_entity_manager.h"
#include "grellwick/graphics/gw_camera.h"

namespace Grellwick::Game {

class GameScene : public EntityManager {
public:
    static constexpr int sMaximumStepsPerFrame = 5;
    static constexpr int sMaximumSceneChangesPerFrame = 10;

    GameScene() = default;
    // A scene that goes away is no longer current, pending or waited for by
    // the splash.
    ~GameScene() override = 0;

    // The whole scene turns about the screen centre with the active camera.
    void OnRender() override;
    // Becomes the current scene: the step backlog is dropped and the scene's
    // camera becomes the active one.
    virtual void OnOpen();
    // Stops being the current scene: the default camera is used until the
    // next scene opens.
    virtual void OnClose();
    // Re-reads the changed configuration files and textures.
    virtual void OnReloadResources();

    // One fixed simulation step (OnSimulate).
    void Simulate();

    Graphics::Camera& GetCamera() { return mCamera; }

    // The scene opens at the start of the next frame; a later call before then
    // replaces the request.
    static void ChangeToScene(GameScene& scene);
    // Null before the first scene opens.
    static GameScene* GetCurrentScene();
    // Seconds between calls of OnReloadResources; below 1 switches them off,
    // which is the default. The time towards the next call starts over.
    static void SetReloadInterval(float seconds);

    // The frame after the clock and the controllers were read: pending scene
    // changes (at most 10, the tenth reported), then the frame of the current
    // scene, or of the splash while there is none. deltaTime in seconds.
    static void PerformSceneChanges(float deltaTime);

private:
    void PerformFrame(float deltaTime);
    void ReloadPeriodically(float deltaTime);
    void RunSimulationSteps(float deltaTime);
    void RenderFrame();

    Graphics::Camera mCamera;
    // Seconds of measured time not yet simulated.
    float mStepAccumulator = 0.0f;
};

} // namespace Grellwick::Game
