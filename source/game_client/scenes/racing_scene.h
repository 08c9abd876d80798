#pragma once
// Where the player races: local practice against the clock on the race
// session's racetrack. Each opening builds a fresh session on the
// command-line track, else the session's racetrack, seats the player's
// driver in racecar 0 with a PlayerRacecarController and listens to the
// session, timing and the racecars; each closing tears it all down.
//
// Each fixed step runs the session (unless paused), Space (the racecar back
// on its grid place), P (pause), 0 (slow motion: one step in four while held)
// and the camera; each frame updates the camera, the racecar and racetrack
// graphics and handles Escape (to the title, or out of the program when it
// was started on a racetrack file). Networked play is switched off: opening
// the scene in any client mode but local practice is a fatal error.
//
// The player indices and the pause flag are process-wide and outlive
// openings. Main thread only; events arrive from the session's step.

#include "grellwick/math/gw_matrix.h"
#include "grellwick/system/gw_input_action.h"
#include "kel/graphics/kel_visualization.h"
#include "source/core/event_system.h"
#include "source/game_client/camera_controller.h"
#include "source/game_client/entities_2d/player_standings_entity.h"
#include "source/game_client/entities_2d/racecar_name_tag.h"
#include "source/game_client/entities_2d/racecar_tachometer.h"
#include "source/game_client/entities_2d/settings_screen_entity.h"
#include "source/game_client/entities_2d/swarm_health_bar.h"
#include "source/game_client/entities_3d/racecar_graphic.h"
#include "source/game_client/entities_3d/racetrack_graphic.h"
#include "source/game_client/scenes/base_3d_scene.h"
#include "source/game_state/driver_state.h"
#include "source/game_state/racecar_index.h"

#include <array>
#include <memory>

namespace Vellmara::GameClient {

class RacingScene : public Base3dScene, public Corvanix::Core::EventListener {
public:
    RacingScene();
    ~RacingScene() override;

    void OnOpen() override;
    void OnClose() override;
    void OnSimulate() override;
    void OnUpdate(float deltaTime) override;
    void OnRender3D() override;
    void OnPresent() override;
    void OnHandleEvent(const Corvanix::Core::Event& event) override;

    // Effects and render scale from the graphics settings.
    void ApplyGraphicsSettings();
    // Gives the player's racecar a new PlayerRacecarController (which reads
    // the bindings anew); nothing when the player has no racecar.
    void AttachPlayerController();
    // One step of the race session.
    void SimulateLocal();

    const CameraController& GetCameraController() const { return mCameraController; }
    const RacetrackGraphic& GetRacetrackGraphic() const { return mRacetrackGraphic; }
    const RacecarTachometer& GetTachometer() const { return mTachometer; }
    const SwarmHealthBar& GetSwarmHealthBar() const { return mSwarmHealthBar; }
    const PlayerStandingsEntity& GetStandings() const { return mStandings; }

    static GameState::RacecarIndex GetPlayerRacecarIndex();
    static GameState::DriverIndex GetPlayerDriverIndex();
    static bool IsPaused();
    // The racing scene's camera: world to view, then the projection.
    static Grellwick::Math::Matrix4 GetCameraViewProjection();

private:
    void StartLocalPractice();
    void StopListening();
    void HandlePauseKeys();
    void OnPhaseChanged(const Corvanix::Core::Event& event);
    void OnDriverEnteredRacecar(const Corvanix::Core::Event& event);
    void OnLapCompleted(const Corvanix::Core::Event& event);
    // The interface drawn over the race for the opening: the cursor hider,
    // the swarm health bar, the tachometer, the standings, a name tag per
    // racecar and the player's win or lose screen.
    void AddRacingInterface();

    // The name tags' view of this scene.
    class RacingView : public RacingViewInterface {
    public:
        GameState::RacecarIndex GetPlayerRacecarIndex() const override { return RacingScene::GetPlayerRacecarIndex(); }
        Grellwick::Math::Matrix4 GetCameraViewProjection() const override
        {
            return RacingScene::GetCameraViewProjection();
        }
    };

    Grellwick::Game::InputAction mResetAction;
    CameraController mCameraController;
    RacetrackGraphic mRacetrackGraphic;
    // One per racecar of the table while the scene is open: made at opening,
    // deleted at closing, so that no racecar shows behind another scene.
    std::array<std::unique_ptr<RacecarGraphic>, GameState::kNumberOfRacecars> mRacecarGraphics;
    // Each shows the racecar the camera follows, given to them every frame.
    RacecarTachometer mTachometer{GameState::kInvalidRacecarIndex};
    SwarmHealthBar mSwarmHealthBar{GameState::kInvalidRacecarIndex};
    PlayerStandingsEntity mStandings{GameState::kInvalidRacecarIndex};
    SettingsScreenEntity mSettingsScreen;
    RacingView mRacingView;
    // Set by the step that flipped the pause, cleared by the frame's update.
    bool mPauseFlippedThisFrame = false;
};

} // namespace Vellmara::GameClient
