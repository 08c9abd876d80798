/*
 * A transit scene whose update moves the session on to the next racetrack and returns to the
 * racing scene, with the usual profiler samples around each pass.
 */
#include "source/game_client/scenes/next_level_scene.h"

#include "source/game_client/scenes/scene_manager.h"
#include "source/game_state/race_session_state.h"

namespace Vellmara::GameClient {

using Corvanix::Core::Development::TimeProfiler;

void NextLevelScene::OnSimulate()
{
    TimeProfiler::StartSample(mProfiler, SimulateProfiler);
    Base3dScene::OnSimulate();
    TimeProfiler::StopSample(mProfiler, SimulateProfiler);
}

void NextLevelScene::OnUpdate(float deltaTime)
{
    TimeProfiler::StartSample(mProfiler, UpdateProfiler);
    Base3dScene::OnUpdate(deltaTime);
    GameState::RaceSessionState::AdvanceToNextRacetrack();
    GameClient::ChangeToScene(SceneId::RacingScene);
    TimeProfiler::StopSample(mProfiler, UpdateProfiler);
    // Started here and stopped in PresentWithOverlay, so the Render sample spans the rest of the
    // frame.
    TimeProfiler::StartSample(mProfiler, RenderProfiler);
}

void NextLevelScene::OnPresent() { PresentWithOverlay(); }

} // namespace Vellmara::GameClient
