#pragma once
// The common base of the client's 3D scenes: the engine scene with the
// client's camera (a quarter-turn field of view, planes at 1 and 5000), three
// profilers for the frame's passes, and the developer overlay (terminal,
// "Profiler" window, network graphs) that Tilde or F1 shows and hides. F2
// switches the debug drawing of the racing scene. Both switches are
// process-wide and keep their state across scene changes. Main thread only;
// built after the graphics context and the engine's resources exist.
//
// The scenes wrap their passes with the profilers: OnSimulate in the
// Simulate sample, OnUpdate in the Update sample, and from the end of the
// update to the end of OnPresent in the Render sample, after which they draw
// the overlay with OnRenderDevelopment over the presented frame.

#include "kel/game/kel_game_scene.h"
#include "source/core/development/time_profiler.h"

namespace Vellmara::GameClient {

class Base3dScene : public Kelvane::Game::GameScene {
public:
    enum ProfilerIndex { SimulateProfiler = 0, UpdateProfiler = 1, RenderProfiler = 2 };

    Base3dScene();
    ~Base3dScene() override = default;

    // The engine scene's update, then the overlay and debug-drawing switches;
    // while the overlay is shown, the ImGui frame starts here.
    void OnUpdate(float deltaTime) override;
    void OnSimulate() override;
    void OnOpen() override;
    void OnClose() override;
    void OnRender3D() override;
    void OnRenderInterface() override;
    void OnPresent() override;
    // While the overlay is shown: the terminal, the "Profiler" window with
    // the profilers' table and the network graphs, and ImGui's drawing.
    virtual void OnRenderDevelopment();

    const Corvanix::Core::Development::TimeProfiler& GetProfiler(ProfilerIndex index) const { return mProfiler[index]; }

protected:
    // The client scenes' OnPresent: the presentation, the end of the Render
    // sample, then the overlay over the presented frame.
    void PresentWithOverlay();

    Corvanix::Core::Development::TimeProfiler mProfiler[3];
};

bool IsDeveloperOverlayShown();
bool IsDebugDrawingEnabled();
// Hides the overlay (closing the terminal with it) and turns debug drawing
// off, as at start.
void ResetDevelopmentSwitches();

} // namespace Vellmara::GameClient
