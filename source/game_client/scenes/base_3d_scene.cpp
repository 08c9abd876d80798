/*
 * Shared machinery of the client's 3D scenes: the engine's scene passes wrapped with the overlay
 * and debug-drawing switches, and the developer overlay drawn after presentation. The two switches
 * are file-level statics, so every scene reads and flips the same flags. ImGui's frame is begun in
 * OnUpdate and finished in OnRenderDevelopment under the same condition, so each begun frame is
 * also drawn.
 */
#include "source/game_client/scenes/base_3d_scene.h"

#include "grellwick/system/gw_input_state.h"
#include "source/core/development/developer_terminal.h"
#include "source/core/development/gw_imgui_implementation.h"
#include "source/network/latency_graphs.h"

#include <imgui.h>

namespace Vellmara::GameClient {

namespace {

using Corvanix::Core::Development::TimeProfiler;
using Grellwick::Input::Key;
namespace ImGuiBackend = Corvanix::Core::Development::ImGuiBackend;
namespace InputState = Grellwick::Input::InputState;

bool sDeveloperOverlayShown = false;
bool sDebugDrawingEnabled = false;

constexpr float kQuarterTurn = 1.5707964f;

// Up now and down in the previous frame.
bool WasReleased(Key key) { return InputState::IsKeyReleased(key); }

void ToggleDeveloperOverlay()
{
    // Flag and terminal are flipped together so they stay in step; ResetDevelopmentSwitches relies
    // on this to close the terminal when it hides the overlay.
    sDeveloperOverlayShown = !sDeveloperOverlayShown;
    Corvanix::Core::Development::TheDeveloperTerminal().Toggle();
}

} // namespace

Base3dScene::Base3dScene()
    : GameScene(kQuarterTurn, 1.0f, 5000.0f, false),
      mProfiler{TimeProfiler("Simulate", 2000), TimeProfiler("Update", 1000), TimeProfiler("Render", 8000)}
{
}

void Base3dScene::OnUpdate(float deltaTime)
{
    GameScene::OnUpdate(deltaTime);
    // Tilde and F1 released in the same frame toggle once.
    if (WasReleased(Key::Tilde) || WasReleased(Key::F1)) {
        ToggleDeveloperOverlay();
    }
    if (WasReleased(Key::F2)) {
        sDebugDrawingEnabled = !sDebugDrawingEnabled;
    }
    // The flag changes only above this line, so within a frame this test and the one in
    // OnRenderDevelopment agree and each ImGui frame begun here is rendered.
    if (sDeveloperOverlayShown && ImGuiBackend::IsInitialized()) {
        ImGuiBackend::NewFrame(deltaTime);
    }
}

void Base3dScene::OnSimulate() { GameScene::OnSimulate(); }

void Base3dScene::OnOpen() { GameScene::OnOpen(); }

void Base3dScene::OnClose() { GameScene::OnClose(); }

void Base3dScene::OnRender3D() { RenderScene(); }

void Base3dScene::OnRenderInterface() { Grellwick::Game::GameScene::OnRender(); }

void Base3dScene::OnPresent() { GameScene::OnPresent(); }

void Base3dScene::PresentWithOverlay()
{
    // Qualified so the base presentation runs: a virtual call would reach a derived OnPresent,
    // which itself calls this method.
    Base3dScene::OnPresent();
    Corvanix::Core::Development::TimeProfiler::StopSample(mProfiler, RenderProfiler);
    OnRenderDevelopment();
}

void Base3dScene::OnRenderDevelopment()
{
    if (!sDeveloperOverlayShown || !ImGuiBackend::IsInitialized()) {
        return;
    }
    Corvanix::Core::Development::TheDeveloperTerminal().Draw();
    // FirstUseEver applies size and position only on the window's first appearance, so later moves
    // or resizes by the user are kept.
    ImGui::SetNextWindowSize(ImVec2(480.0f, 340.0f), ImGuiCond_FirstUseEver);
    ImGui::SetNextWindowPos(ImVec2(794.0f, 10.0f), ImGuiCond_FirstUseEver);
    if (ImGui::Begin("Profiler")) {
        TimeProfiler::DrawTable(mProfiler[SimulateProfiler], mProfiler[UpdateProfiler], mProfiler[RenderProfiler]);
        Network::DrawConnectionGraphs();
    }
    // End is called whether or not Begin returned true, as ImGui requires.
    ImGui::End();
    ImGuiBackend::RenderDrawData();
}

bool IsDeveloperOverlayShown() { return sDeveloperOverlayShown; }
bool IsDebugDrawingEnabled() { return sDebugDrawingEnabled; }

void ResetDevelopmentSwitches()
{
    if (sDeveloperOverlayShown) {
        ToggleDeveloperOverlay();
    }
    sDebugDrawingEnabled = false;
}

} // namespace Vellmara::GameClient
