/*
 * Runs local practice: opening builds the session and seats the player, each step simulates it and
 * reads the reset, pause and slow-motion keys, each frame drives the camera and graphics, and
 * closing undoes the opening. The scene listens to the race session, timing and scoring and every
 * racecar, and OnHandleEvent routes their events to the phase, seat and lap handlers. State that
 * must survive openings lives in file statics rather than members, and the static getters hand it
 * to the name tags through RacingView.
 */
#include "source/game_client/scenes/racing_scene.h"

#include "grellwick/core/gw_error.h"
#include "grellwick/math/gw_ranged_cast.h"
#include "grellwick/system/gw_input_state.h"
#include "source/core/command_line.h"
#include "source/core/game_settings.h"
#include "source/core/log_line.h"
#include "source/game_client/client_start_up.h"
#include "source/game_client/entities_2d/lap_time_popup_entity.h"
#include "source/game_client/entities_2d/mouse_hiding_entity.h"
#include "source/game_client/entities_2d/start_procedure_lights_entity.h"
#include "source/game_client/entities_2d/win_lose_screen_graphic.h"
#include "source/game_client/player_racecar_controller.h"
#include "source/game_client/scenes/scene_manager.h"
#include "source/game_state/game_state_events.h"
#include "source/game_state/race_session_state.h"
#include "source/game_state/racecar_state.h"
#include "source/game_state/racetrack_state.h"
#include "source/game_state/timing_and_scoring_state.h"

namespace Vellmara::GameClient {

namespace {

using Corvanix::Core::Development::TimeProfiler;
using Grellwick::Core::Error::TriggerError;
using Grellwick::Input::Key;
using GameState::DriverIndex;
using GameState::RacecarIndex;
namespace Events = GameState::Events;
namespace InputState = Grellwick::Input::InputState;
namespace RaceSessionState = GameState::RaceSessionState;

// The racing view's free camera, in units per second with Shift held.
constexpr float kFreeCameraSpeed = 50.0f;
// While 0 is held the session runs one step in this many.
constexpr int32 kSlowMotionDivisor = 4;
// The start lights need the Grid phase to last a little longer than the
// session's own start: it is asked again with this countdown.
constexpr int32 kGridCountdownMilliseconds = 250;

// Process-wide: they outlive the scene's openings.
DriverIndex sPlayerDriverIndex = GameState::kInvalidDriverIndex;
RacecarIndex sPlayerRacecarIndex = GameState::kInvalidRacecarIndex;
// Read by OnSimulate before HandlePauseKeys runs, so a change made by the keys takes effect from
// the next step.
bool sPaused = false;
// Counts steps with 0 held and is never reset, so a new hold keeps the one-in-four rhythm but
// starts wherever the last count stopped.
int32 sSlowMotionCounter = 0;
// Made the first time the scene renders.
std::unique_ptr<Kelvane::Graphics::Visualization> sDebugVisualization;

// The single local driver; StartLocalPractice expects the session to give it index 0.
const GameState::DriverInfo kPlayerDriverInfo{"singleplayer", "Player One", 0};

Kelvane::Graphics::ShadowSettings ShadowSettingsFrom(const GameSettings& settings)
{
    // The engine's defaults but for the single-pass choice.
    Kelvane::Graphics::ShadowSettings shadows;
    // Used only when show_shadows is on; single-pass is chosen when the key is absent.
    shadows.singlePass = settings.GetBoolean("single_pass_shadows", true);
    return shadows;
}

} // namespace

RacingScene::RacingScene() : mResetAction(Key::Space)
{
    SetEnvironmentMap(0, {1024, false, 0});
}

RacingScene::~RacingScene()
{
    // Deleted while open (at shutdown) it must leave no listener behind, nor
    // its member graphics and entities in its lists.
    StopListening();
    RemoveAllEntities();
    ClearGraphics();
}

void RacingScene::StopListening()
{
    // Called from OnClose and from the destructor.
    for (GameState::RacecarState& racecar : GameState::GetRacecarTable()) {
        racecar.RemoveEventListener(this);
    }
    GameState::TimingAndScoringState::RemoveEventListener(this);
    RaceSessionState::RemoveEventListener(this);
}

void RacingScene::OnOpen()
{
    Base3dScene::OnOpen();
    // Applied on every opening, so settings changed in between take effect on the next race.
    ApplyGraphicsSettings();
    mCameraController.ResetView({0.0f, 0.0f, 0.0f}, {20.0f, 20.0f, 20.0f});
    // Without the game's window (the scenes' tests) there is no cursor to hide.
    if (theApplication != nullptr) {
        AddEntity(new MouseHidingEntity(*theApplication));
    }
    AddGraphic(&mSwarmHealthBar);
    // Only mode 0, local practice, reaches the session code below.
    if (GetClientMode() != 0) {
        // Networked play is switched off; the dedicated server is the only
        // multiplayer side.
        TriggerError(__FILE__, __LINE__, "Vellmara Disabled Multiplayer.");
        return;
    }
    LogLine("Gameplay", kLogAlways, "Vellmara Singleplayer");
    StartLocalPractice();
}

void RacingScene::StartLocalPractice()
{
    // Everything below reads this new session and its racetrack, so it must come first.
    RaceSessionState::Create(true, GetCommandLineTrack());
    RaceSessionState::SetPhase(GameState::RaceSessionPhase::Practice);
    mRacetrackGraphic.SetVisible(true);

    // Local practice has one driver, so its first entry must get index 0; AttachPlayerController
    // only acts on racecar 0 and the checks below enforce both indices.
    sPlayerDriverIndex = RaceSessionState::EnterCompetition(kPlayerDriverInfo);
    if (sPlayerDriverIndex != 0) {
        TriggerError(__FILE__, __LINE__, "Expected driver index of 0 when in local practice mode.");
    }
    // The player starts on grid spot 0, the spot paired with racecar index 0.
    const GameState::Matrix4d gridSpotToWorld = GameState::RacetrackState::GetGridSpotToWorld(0);
    sPlayerRacecarIndex = RaceSessionState::ReserveRacecar(sPlayerDriverIndex);
    if (sPlayerRacecarIndex != RacecarIndex{0}) {
        TriggerError(__FILE__, __LINE__, "Expected player racecar index of 0 when in local practice mode.");
    }
    // Guards the racecar access in case the reservation gave an invalid index.
    if (GameState::IsValidRacecarIndex(sPlayerRacecarIndex)) {
        GameState::RacecarState& racecar = GameState::GetRacecar(sPlayerRacecarIndex);
        racecar.SetPhysicsModel(0);
        racecar.SetVehicleToWorld(gridSpotToWorld);
        AttachPlayerController();
    }

    RaceSessionState::AddEventListener(this);
    GameState::TimingAndScoringState::AddEventListener(this);
    // Slot by slot, so graphic i shows racecar i and the scene listens to the same racecar.
    for (size_t index = 0; index < mRacecarGraphics.size(); ++index) {
        mRacecarGraphics[index] = std::make_unique<RacecarGraphic>();
        mRacecarGraphics[index]->SetRacecar(RacecarIndex{static_cast<uint8>(index)});
        GameState::GetRacecarTable()[index].AddEventListener(this);
    }
    AddRacingInterface();
}

void RacingScene::AddRacingInterface()
{
    // The tachometer and the standings are shown too: they are the player's
    // gauge and place, and are given the followed racecar every frame.
    AddGraphic(&mTachometer);
    AddEntity(mStandings);
    for (size_t index = 0; index < GameState::kNumberOfRacecars; ++index) {
        // Each tag reads the player index and the camera through mRacingView, a member that lives
        // as long as the scene.
        AddManagedGraphic(new RacecarNameTag(RacecarIndex{static_cast<uint8>(index)}, mRacingView));
    }
    // The screen's callback goes to NextLevelScene, which moves the session to the next racetrack
    // and reopens this scene.
    AddManagedGraphic(new WinLoseScreenGraphic(sPlayerRacecarIndex, [] {
        GameClient::ChangeToScene(SceneId::NextLevelScene);
    }));
}

void RacingScene::OnClose()
{
    // Listeners go first so no event reaches the scene while its graphics and entities are being
    // removed.
    StopListening();

    RemoveAllEntities();
    ClearGraphics();
    mRacetrackGraphic.SetVisible(false);
    // Reset rather than hidden so no racecar graphic remains outside an opening;
    // StartLocalPractice makes new ones.
    for (std::unique_ptr<RacecarGraphic>& graphic : mRacecarGraphics) {
        graphic.reset();
    }
    // An opening in a networked mode returns before creating a session, so closing must not assume
    // one.
    if (RaceSessionState::IsCreated()) {
        RaceSessionState::LeaveCompetitionAll();
    }
    Base3dScene::OnClose();
}

void RacingScene::OnSimulate()
{
    TimeProfiler::StartSample(mProfiler, SimulateProfiler);
    Base3dScene::OnSimulate();
    // The reset below runs before the simulation, so the racecar starts this step from its grid
    // place.
    const bool hasRacecar = GameState::IsValidRacecarIndex(sPlayerRacecarIndex) && RaceSessionState::IsCreated();
    if (mResetAction.IsPressed() && hasRacecar) {
        GameState::GetRacecar(sPlayerRacecarIndex).ResetToGrid();
    }
    // The pause tested here is the one left by the previous step's HandlePauseKeys.
    if (!sPaused && RaceSessionState::IsCreated()) {
        SimulateLocal();
    }
    // Handled after the simulation, so a pause set here stops the next step, not this one.
    HandlePauseKeys();
    if (hasRacecar) {
        // Forced every step while the player has a racecar, so the camera always returns to
        // following it.
        mCameraController.SetMode(CameraMode::LockedFollow);
        mCameraController.SetFollowedRacecar(sPlayerRacecarIndex);
    }
    mCameraController.Simulate();
    TimeProfiler::StopSample(mProfiler, SimulateProfiler);
}

void RacingScene::HandlePauseKeys()
{
    // The keys' state is the frame's: every step of one frame sees the same
    // press, so P flips the pause in the frame's first step only (a frame of
    // two steps would otherwise flip it back).
    if (InputState::IsKeyPressed(Key::P)) {
        if (!mPauseFlippedThisFrame) {
            sPaused = !sPaused;
            mPauseFlippedThisFrame = true;
        }
    } else if (InputState::IsKeyDown(Key::Key0)) {
        ++sSlowMotionCounter;
        // With 0 held, counts 1, 2 and 3 leave the pause on and count 4 clears it, so one step in
        // four runs.
        sPaused = sSlowMotionCounter % kSlowMotionDivisor != 0;
    } else if (InputState::IsKeyReleased(Key::Key0)) {
        // Releasing 0 always resumes, even when P had paused the session before.
        sPaused = false;
    }
}

void RacingScene::OnUpdate(float deltaTime)
{
    TimeProfiler::StartSample(mProfiler, UpdateProfiler);
    mPauseFlippedThisFrame = false;
    mCameraController.SetFreeCameraSpeed(kFreeCameraSpeed);
    mCameraController.Update(GetCamera(), deltaTime);
    // The camera update runs first so the gauges get the racecar it follows in this frame.
    const RacecarIndex followed = mCameraController.GetFollowedRacecar();
    mTachometer.SetRacecar(followed);
    mSwarmHealthBar.SetRacecar(followed);
    mStandings.SetRacecar(followed);
    Base3dScene::OnUpdate(deltaTime);
    mRacetrackGraphic.OnUpdate(deltaTime);
    for (std::unique_ptr<RacecarGraphic>& graphic : mRacecarGraphics) {
        // Slots are null outside an opening, since OnClose resets them.
        if (graphic != nullptr) {
            graphic->Update();
        }
    }
    // Escape is ignored here while the settings screen is open.
    if (!mSettingsScreen.IsOpen() && InputState::IsKeyReleased(Key::Escape)) {
        // A run started on a racetrack file ends with Escape.
        if (!GetCommandLineTrack().empty()) {
            // Quit is requested and the change to the title below still follows.
            SceneManager::Quit();
        }
        GameClient::ChangeToScene(SceneId::TitleScene);
    }
    TimeProfiler::StopSample(mProfiler, UpdateProfiler);
    TimeProfiler::StartSample(mProfiler, RenderProfiler);
}

void RacingScene::OnRender3D()
{
    Base3dScene::OnRender3D();
    // Kept across closings and never recreated; only its contents are cleared below.
    if (sDebugVisualization == nullptr) {
        sDebugVisualization = std::make_unique<Kelvane::Graphics::Visualization>();
    }
    if (IsDebugDrawingEnabled()) {
        // The session is drawn only when it exists; the racetrack and the visualization draw
        // regardless.
        if (RaceSessionState::IsCreated()) {
            RaceSessionState::DebugRender();
        }
        mRacetrackGraphic.RenderDebug();
        sDebugVisualization->Render();
    }
    // While paused the lines of the last step stay on screen.
    if (!sPaused) {
        sDebugVisualization->Clear(false);
    }
}

void RacingScene::OnPresent() { PresentWithOverlay(); }

void RacingScene::OnHandleEvent(const Corvanix::Core::Event& event)
{
    switch (event.GetEventType()) {
    case Events::kRaceSessionPhaseChanged:
        OnPhaseChanged(event);
        break;
    case Events::kDriver:
        // Checked for its class only.
        static_cast<void>(event.As<Events::DriverEvent>());
        break;
    case Events::kDriverEnteredRacecar:
        OnDriverEnteredRacecar(event);
        break;
    case Events::kDriverLeftRacecar:
        // The player leaving the racecar is an error in local practice; other drivers leaving are
        // ignored.
        if (event.As<Events::RacecarSeatEvent>().mDriverIndex == sPlayerDriverIndex) {
            TriggerError(__FILE__, __LINE__, "Error: Player should always have a racecar in singleplayer mode.");
        }
        break;
    case Events::kTimingReset:
        LogLine("Gameplay", kLogError, "RacingScene detected Timing and Scoring Reset Competition!");
        break;
    case Events::kLapCompleted:
        OnLapCompleted(event);
        break;
    default:
        break;
    }
}

void RacingScene::OnPhaseChanged(const Corvanix::Core::Event& event)
{
    const auto& phaseChange = event.As<Events::RaceSessionPhaseChangeEvent>();
    // In local practice a Grid phase arriving with no countdown is asked for again with
    // kGridCountdownMilliseconds and adds no lights; every other phase change, including that
    // re-asked Grid when its event carries the countdown, adds a fresh set of start lights.
    if (GetClientMode() == 0 && phaseChange.mPhaseTimer == 0 &&
        phaseChange.mPhase == GameState::RaceSessionPhase::Grid) {
        RaceSessionState::ChangePhase(GameState::RaceSessionPhase::Grid, kGridCountdownMilliseconds);
        return;
    }
    AddEntity(new StartProcedureLightsEntity());
}

void RacingScene::OnDriverEnteredRacecar(const Corvanix::Core::Event& event)
{
    const auto& seatChange = event.As<Events::RacecarSeatEvent>();
    // Seat changes of other drivers are ignored.
    if (seatChange.mDriverIndex != sPlayerDriverIndex) {
        return;
    }
    if (seatChange.mRacecarIndex != sPlayerRacecarIndex) {
        TriggerError(__FILE__, __LINE__, "Error: Why is there mismatch of (single) player RacecarIndex?");
        return;
    }
    AttachPlayerController();
}

void RacingScene::OnLapCompleted(const Corvanix::Core::Event& event)
{
    const auto& timing = event.As<Events::TimingEvent>();
    if (!GameState::IsValidDriverIndex(sPlayerDriverIndex)) {
        return;
    }
    const GameState::DriverState& player = GameState::GetDriver(sPlayerDriverIndex);
    // Timing events identify drivers by license and name, so both must match the player's for the
    // popup to show.
    if (timing.mDriverLicense != player.GetDriverLicense() || timing.mDriverName != player.GetDriverName()) {
        return;
    }
    AddEntity(new LapTimePopupEntity(timing.mLapTime));
}

void RacingScene::ApplyGraphicsSettings()
{
    const GameSettings& settings = GetSettings();
    // Each effect is set one way or the other, so an effect turned off in the settings goes away
    // on reopening.
    if (settings.GetBoolean("show_bloom", false)) {
        EnableBloom();
    } else {
        DisableBloom();
    }
    if (settings.GetBoolean("show_ao", false)) {
        EnableAmbientOcclusion();
    } else {
        DisableAmbientOcclusion();
    }
    if (settings.GetBoolean("show_shadows", false)) {
        EnableShadows(ShadowSettingsFrom(settings));
    } else {
        DisableShadows();
    }
    if (settings.GetBoolean("show_particles", false)) {
        EnableParticles();
    } else {
        DisableParticles();
    }
    // The key defaults to 2 when absent; RangedCast brings the integer setting to the uint16 the
    // render scale takes.
    SetRenderScale(Grellwick::Math::RangedCast<uint16>(settings.GetInteger("super_sampling", 2)));
}

void RacingScene::AttachPlayerController()
{
    // Only index 0, the slot local practice reserves for the player, gets a controller; any other
    // index, including the invalid one, gets nothing.
    if (sPlayerRacecarIndex == RacecarIndex{0}) {
        GameState::GetRacecar(sPlayerRacecarIndex).SetController(std::make_unique<PlayerRacecarController>());
    }
}

void RacingScene::SimulateLocal() { RaceSessionState::Simulate(); }

GameState::RacecarIndex RacingScene::GetPlayerRacecarIndex() { return sPlayerRacecarIndex; }

GameState::DriverIndex RacingScene::GetPlayerDriverIndex() { return sPlayerDriverIndex; }

bool RacingScene::IsPaused() { return sPaused; }

Grellwick::Math::Matrix4 RacingScene::GetCameraViewProjection()
{
    // Static, so it finds the registered racing scene through the scene manager; with no such
    // scene a default-constructed matrix is returned.
    RacingScene* scene = SceneManager::GetScene<RacingScene>(SceneId::RacingScene);
    if (scene == nullptr) {
        return {};
    }
    Kelvane::Graphics::Camera& camera = scene->GetCamera();
    return Grellwick::Math::MultiplyMatricesCopy(camera.GetWorldToView(), camera.GetViewToProjection());
}

} // namespace Vellmara::GameClient
