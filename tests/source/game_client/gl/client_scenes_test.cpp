// The client's three scenes made by the scene manager, run frame by frame as
// the main loop runs them, with the player's keys and mouse given to the key
// state: local practice on a test loop (phases, driving, pause, slow motion,
// reset, Escape), the next-level scene's way to the next racetrack and back,
// and the title's fade, buttons and message box.
#include "kel/gl/game_scene_fixture.h"
#include "tests/source/game_client/gl/client_scenes_setup.h"

#include "tests/source/game_state/test_racetrack.h"

#include "grellwick/game/gw_game_application.h"
#include "grellwick/game/gw_game_scene.h"
#include "grellwick/graphics/gw_sprite_manager.h"
#include "grellwick/system/gw_input_state.h"
#include "source/core/command_line.h"
#include "source/core/game_settings.h"
#include "source/game_client/entities_2d/lap_time_popup_entity.h"
#include "source/game_client/entities_2d/start_procedure_lights_entity.h"
#include "source/game_client/entities_2d/win_lose_screen_graphic.h"
#include "source/game_client/player_racecar_controller.h"
#include "source/game_client/scenes/next_level_scene.h"
#include "source/game_client/scenes/racing_scene.h"
#include "source/game_client/scenes/scene_manager.h"
#include "source/game_client/scenes/title_scene.h"
#include "source/game_client/user_interface/interface_placement.h"
#include "source/game_state/race_session_state.h"
#include "source/game_state/racecar_controller.h"
#include "source/game_state/racecar_state.h"
#include "source/game_state/racetrack_state.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

using Grellwick::Input::Key;
using Vellmara::GameClient::RacingScene;
using Vellmara::GameClient::SceneId;
using Vellmara::GameClient::TitleScene;
using Vellmara::GameState::RaceSessionPhase;
using VellmaraTest::ErrorRecorder;
namespace GameState = Vellmara::GameState;
namespace InputState = Grellwick::Input::InputState;
namespace RaceSessionState = Vellmara::GameState::RaceSessionState;
namespace SceneManager = Vellmara::GameClient::SceneManager;

constexpr GameState::RacecarIndex kPlayerRacecar{0};
// Frames of 40 ms: four fixed steps each (the remainders add up now and then to a fifth).
constexpr float kFrameTime = 0.04f;

// Writes down every phase change of the race session.
class PhaseRecorder : public Corvanix::Core::EventListener {
public:
    void OnHandleEvent(const Corvanix::Core::Event& event) override
    {
        if (event.GetEventType() == GameState::Events::kRaceSessionPhaseChanged) {
            const auto& change = event.As<GameState::Events::RaceSessionPhaseChangeEvent>();
            changes.push_back({change.mPhase, change.mPhaseTimer});
        }
    }

    std::vector<std::pair<RaceSessionPhase, int32>> changes;
};

GameState::Vector3d PlayerPosition()
{
    const GameState::Matrix4d vehicleToWorld = GameState::GetRacecar(kPlayerRacecar).GetVehicleToWorld();
    return {vehicleToWorld[12], vehicleToWorld[13], vehicleToWorld[14]};
}

// The scene's entities of class T.
template <typename T>
size_t CountOf(const Grellwick::Game::EntityManager& scene)
{
    return static_cast<size_t>(std::count_if(scene.GetEntities().begin(), scene.GetEntities().end(),
                                             [](const Grellwick::Game::Entity* entity) {
                                                 return dynamic_cast<const T*>(entity) != nullptr;
                                             }));
}

double Distance(const GameState::Vector3d& from, const GameState::Vector3d& to)
{
    return std::sqrt((to.x - from.x) * (to.x - from.x) + (to.y - from.y) * (to.y - from.y) +
                     (to.z - from.z) * (to.z - from.z));
}

class ClientScenesTest : public VellmaraTest::GameSceneTest {
protected:
    void SetUp() override
    {
        // The window's context loads the sprite sheets' textures when it opens.
        MakeDataFolder();
        GameSceneTest::SetUp();
        VellmaraTest::StartClientScenes();
    }

    void TearDown() override
    {
        VellmaraTest::EndClientScenes();
        GameSceneTest::TearDown();
        std::filesystem::remove_all("data");
    }

    // The build's data set for what the scenes draw, and two test loops as
    // the racetracks "default" and "second", each naming the other as next.
    static void MakeDataFolder()
    {
        const std::filesystem::path built(VELLMARA_DATA_FOLDER);
        std::filesystem::create_directories("data/meshes");
        for (const char* folder : {"audio", "interface", "materials", "meshes/racecars"}) {
            std::filesystem::create_directory_symlink(built / folder, std::filesystem::path("data") / folder);
        }
        // The fixture writes a particle texture of its own beside them.
        std::filesystem::create_directories("data/textures");
        for (const char* texture : {"palette64.png", "palette256.png"}) {
            std::filesystem::create_symlink(built / "textures" / texture, std::filesystem::path("data/textures") / texture);
        }
        TestRacetrack::WriteCatalogues();
        TestRacetrack::LoopOptions first;
        first.fileName = "default";
        first.nextTrack = "second";
        TestRacetrack::WriteLoopRacetrack(first);
        TestRacetrack::LoopOptions second;
        second.fileName = "second";
        second.radius = 30.0f;
        second.nextTrack = "default";
        TestRacetrack::WriteLoopRacetrack(second);
    }

    static void RunLoopFrame() { Grellwick::Game::GameScene::PerformSceneChanges(kFrameTime); }

    static void RunLoopFrames(int count)
    {
        for (int frame = 0; frame < count; ++frame) {
            RunLoopFrame();
        }
    }

    // The key goes down for one frame and comes up in the next.
    static void TapKey(Key key) { VellmaraTest::TapKey(key, RunLoopFrame); }

    static void OpenScene(SceneId scene)
    {
        Vellmara::GameClient::ChangeToScene(scene);
        RunLoopFrame();
    }

    static Grellwick::Game::GameScene* Current() { return Grellwick::Game::GameScene::GetCurrentScene(); }

    // Frames until the session reaches the phase; false when it does not in
    // the given number.
    static bool RunUntilPhase(RaceSessionPhase phase, int frames)
    {
        for (int frame = 0; frame < frames && RaceSessionState::GetPhase() != phase; ++frame) {
            RunLoopFrame();
        }
        return RaceSessionState::GetPhase() == phase;
    }

    // A left click in the middle of the button, in window pixels.
    static void Click(const Vellmara::GameClient::UserInterface::SpriteButtonGraphic& button)
    {
        // Placed by its bottom-right corner.
        const Grellwick::Math::Vector2 corner = button.GetPosition();
        const float scale = Vellmara::GameClient::UserInterface::GetInterfaceScale();
        InputState::UpdateMousePosition(static_cast<int>(corner.x - button.GetPixelWidth() * scale / 2),
                                        static_cast<int>(corner.y - button.GetPixelHeight() * scale / 2));
        TapKey(Key::LeftMouse);
    }

    ErrorRecorder mErrors;
};

TEST_F(ClientScenesTest, LocalPracticeRunsThePhasesAndThePlayerDrives)
{
    PhaseRecorder phases;
    RaceSessionState::AddEventListener(&phases);
    OpenScene(SceneId::RacingScene);
    ASSERT_EQ(Current(), SceneManager::GetScene(SceneId::RacingScene));
    ASSERT_TRUE(RaceSessionState::IsCreated());
    EXPECT_EQ(GameState::RacetrackState::GetLoadedRacetrackFilepath(), "data/racetracks/default.trk");
    EXPECT_EQ(RacingScene::GetPlayerDriverIndex(), 0);
    EXPECT_EQ(RacingScene::GetPlayerRacecarIndex(), kPlayerRacecar);
    EXPECT_EQ(GameState::GetDriver(0).GetDriverName(), "Player One");
    EXPECT_EQ(GameState::GetDriver(0).GetDriverLicense(), "singleplayer");
    EXPECT_NE(dynamic_cast<Vellmara::GameClient::PlayerRacecarController*>(
                  &GameState::GetRacecar(kPlayerRacecar).GetController()),
              nullptr);

    // The seated player starts the grid at once; the scene answers the Grid
    // change with a countdown, and the race starts when it runs out.
    ASSERT_TRUE(RunUntilPhase(RaceSessionPhase::Racing, 120));
    const std::vector<std::pair<RaceSessionPhase, int32>> expected = {
        {RaceSessionPhase::Practice, 0}, {RaceSessionPhase::Grid, 0}, {RaceSessionPhase::Grid, 250}, {RaceSessionPhase::Racing, 0}};
    EXPECT_EQ(phases.changes, expected);
    EXPECT_EQ(SceneManager::GetScene<RacingScene>(SceneId::RacingScene)->GetCameraController().GetMode(),
              Vellmara::GameClient::CameraMode::LockedFollow);

    // Throttle on the up arrow, the player's default binding.
    const GameState::Vector3d start = PlayerPosition();
    InputState::SetKeyDown(Key::UpArrow);
    RunLoopFrames(40);
    InputState::SetKeyUp(Key::UpArrow);
    InputState::Refresh();
    EXPECT_GT(Distance(start, PlayerPosition()), 2.0);
    RaceSessionState::RemoveEventListener(&phases);
    EXPECT_TRUE(mErrors.Empty()) << mErrors.Messages().front();
}

TEST_F(ClientScenesTest, PauseSlowMotionAndResetAnswerTheirKeys)
{
    OpenScene(SceneId::RacingScene);
    ASSERT_TRUE(RunUntilPhase(RaceSessionPhase::Racing, 120));
    InputState::SetKeyDown(Key::UpArrow);
    RunLoopFrames(20);
    InputState::SetKeyUp(Key::UpArrow);

    // P stops the session: neither the race clock nor the racecar moves.
    TapKey(Key::P);
    ASSERT_TRUE(RacingScene::IsPaused());
    const uint32 pausedAt = RaceSessionState::GetRaceTimer();
    const GameState::Vector3d pausedPosition = PlayerPosition();
    RunLoopFrames(5);
    EXPECT_EQ(RaceSessionState::GetRaceTimer(), pausedAt);
    EXPECT_EQ(Distance(pausedPosition, PlayerPosition()), 0.0);

    // Space puts the racecar back on its grid place, also while paused.
    TapKey(Key::Space);
    const GameState::Matrix4d gridSpot = GameState::RacetrackState::GetGridSpotToWorld(0);
    EXPECT_LT(Distance(PlayerPosition(), {gridSpot[12], gridSpot[13], gridSpot[14]}), 0.5);

    // P again resumes at full speed: 20 frames of 40 ms are 80 steps or a few more.
    TapKey(Key::P);
    ASSERT_FALSE(RacingScene::IsPaused());
    uint32 before = RaceSessionState::GetRaceTimer();
    RunLoopFrames(20);
    EXPECT_GE(RaceSessionState::GetRaceTimer() - before, 800u);

    // While 0 is held the session runs one step in four; releasing it
    // resumes full speed.
    InputState::SetKeyDown(Key::Key0);
    before = RaceSessionState::GetRaceTimer();
    RunLoopFrames(20);
    const uint32 slowMotion = RaceSessionState::GetRaceTimer() - before;
    EXPECT_GE(slowMotion, 180u);
    EXPECT_LE(slowMotion, 250u);
    InputState::Refresh();
    InputState::SetKeyUp(Key::Key0);
    RunLoopFrame();
    InputState::Refresh();
    EXPECT_FALSE(RacingScene::IsPaused());

    // The debug drawing (F2) draws the session's and the racetrack's lines.
    TapKey(Key::F2);
    ASSERT_TRUE(Vellmara::GameClient::IsDebugDrawingEnabled());
    RunLoopFrames(2);
    EXPECT_TRUE(mErrors.Empty()) << mErrors.Messages().front();
}

TEST_F(ClientScenesTest, TheRacingInterfaceFollowsTheRace)
{
    OpenScene(SceneId::RacingScene);
    auto* racing = SceneManager::GetScene<RacingScene>(SceneId::RacingScene);
    ASSERT_NE(racing, nullptr);
    // The Grid change with a countdown brings the lights, the one without none.
    ASSERT_EQ(RaceSessionState::GetPhase(), RaceSessionPhase::Grid);
    EXPECT_EQ(CountOf<Vellmara::GameClient::StartProcedureLightsEntity>(*racing), 1u);

    // A lap of the player pops its time up; one of another driver does not.
    struct Lap {
        const char* license;
        const char* name;
        size_t popups;
    };
    for (const Lap& lap : {Lap{"singleplayer", "Player One", 1}, Lap{"someone-else", "Player One", 0},
                           Lap{"singleplayer", "Player Two", 0}}) {
        SCOPED_TRACE(std::string(lap.license) + " " + lap.name);
        const size_t before = CountOf<Vellmara::GameClient::LapTimePopupEntity>(*racing);
        racing->OnHandleEvent(GameState::Events::TimingEvent(lap.license, lap.name, 61234, 1));
        EXPECT_EQ(CountOf<Vellmara::GameClient::LapTimePopupEntity>(*racing) - before, lap.popups);
    }

    // A finished racecar shows the win screen, whose Enter goes on to the
    // next racetrack through the next-level scene.
    ASSERT_TRUE(RunUntilPhase(RaceSessionPhase::Racing, 120));
    GameState::GetRacecar(kPlayerRacecar).MarkRacecarFinished();
    RunLoopFrames(2);
    TapKey(Key::Enter);
    RunLoopFrames(2);
    EXPECT_EQ(Current(), racing);
    EXPECT_EQ(GameState::RacetrackState::GetLoadedRacetrackFilepath(), "data/racetracks/second.trk");
    EXPECT_TRUE(mErrors.Empty()) << mErrors.Messages().front();
}

TEST_F(ClientScenesTest, EscapeLeavesTheRaceForTheTitleAndTearsTheSessionDown)
{
    OpenScene(SceneId::RacingScene);
    RunLoopFrames(2);
    TapKey(Key::Escape);
    RunLoopFrame();
    EXPECT_EQ(Current(), SceneManager::GetScene(SceneId::TitleScene));
    EXPECT_FALSE(RaceSessionState::IsCreated());
    EXPECT_FALSE(GameState::GetDriver(0).IsEntered());
    EXPECT_FALSE(SceneManager::GetScene<RacingScene>(SceneId::RacingScene)->GetRacetrackGraphic().IsVisible());
    EXPECT_FALSE(Grellwick::Game::GameApplication::IsMarkedForClose());
}

TEST_F(ClientScenesTest, EscapeEndsARunStartedOnARacetrackFile)
{
    VellmaraTest::FreshProcessForExitTests freshProcess;
    EXPECT_EXIT(
        {
            Vellmara::SetCommandLineTrack("data/racetracks/second.trk");
            OpenScene(SceneId::RacingScene);
            const bool onFile =
                GameState::RacetrackState::GetLoadedRacetrackFilepath() == "data/racetracks/second.trk";
            InputState::Refresh();
            InputState::SetKeyDown(Key::Escape);
            RunLoopFrame();
            InputState::Refresh();
            InputState::SetKeyUp(Key::Escape);
            RunLoopFrame();
            std::exit(onFile && Grellwick::Game::GameApplication::IsMarkedForClose() ? 0 : 1);
        },
        testing::ExitedWithCode(0), "");
}

TEST_F(ClientScenesTest, OnlyLocalPracticeOpensTheRace)
{
    for (const int mode : {1, 2}) {
        SCOPED_TRACE(mode);
        mErrors.Clear();
        Vellmara::GameClient::SetClientMode(mode);
        OpenScene(SceneId::RacingScene);
        EXPECT_EQ(mErrors.Messages(), std::vector<std::string>{"Vellmara Disabled Multiplayer."});
        EXPECT_FALSE(RaceSessionState::IsCreated()) << "no session is built for a refused mode";
        OpenScene(SceneId::TitleScene);
    }
}

TEST_F(ClientScenesTest, NextLevelMovesToTheNextRacetrackAndBack)
{
    OpenScene(SceneId::RacingScene);
    for (const char* racetrack : {"second", "default"}) {
        SCOPED_TRACE(racetrack);
        OpenScene(SceneId::NextLevelScene);
        // One frame in transit: the racing scene opens at the start of the next.
        EXPECT_EQ(Current(), SceneManager::GetScene(SceneId::NextLevelScene));
        EXPECT_FALSE(RaceSessionState::IsCreated());
        RunLoopFrame();
        EXPECT_EQ(Current(), SceneManager::GetScene(SceneId::RacingScene));
        EXPECT_EQ(GameState::RacetrackState::GetLoadedRacetrackFilepath(),
                  std::string("data/racetracks/") + racetrack + ".trk");
    }
    EXPECT_TRUE(mErrors.Empty()) << mErrors.Messages().front();
}

TEST_F(ClientScenesTest, TitleFadesInAndPracticeStartsLocalPractice)
{
    Vellmara::GameClient::SetClientMode(2);
    OpenScene(SceneId::TitleScene);
    auto* title = SceneManager::GetScene<TitleScene>(SceneId::TitleScene);
    ASSERT_NE(title, nullptr);
    // Four steps into the fade, then the rest of its 50 steps.
    EXPECT_LT(title->GetPracticeButton().GetColor().GetAlpha(), 0.2f);
    RunLoopFrames(13);
    EXPECT_EQ(title->GetPracticeButton().GetColor().GetAlpha(), 1.0f);

    Click(title->GetPracticeButton());
    EXPECT_EQ(Current(), SceneManager::GetScene(SceneId::RacingScene));
    EXPECT_EQ(Vellmara::GameClient::GetClientMode(), 0);
    EXPECT_TRUE(RaceSessionState::IsCreated());
    EXPECT_TRUE(mErrors.Empty()) << mErrors.Messages().front();
}

TEST_F(ClientScenesTest, AMessageOnTheTitleDisablesTheButtonsUntilOkay)
{
    OpenScene(SceneId::RacingScene);
    TitleScene::GotoTitleWithMessage("The server went away.\nTry again later.");
    RunLoopFrames(15);
    auto* title = SceneManager::GetScene<TitleScene>(SceneId::TitleScene);
    ASSERT_EQ(Current(), title);
    EXPECT_TRUE(title->GetMessageBox().IsVisible());
    EXPECT_EQ(title->GetMessageBox().GetTextArea().GetLines().size(), 2u);
    for (const auto* button : {&title->GetPracticeButton(), &title->GetSettingsButton(), &title->GetExitButton()}) {
        EXPECT_FALSE(button->enabled) << button->GetText();
    }
    // Practice does nothing while the message is shown.
    Click(title->GetPracticeButton());
    EXPECT_EQ(Current(), title);

    // Okay sits at the message box's bottom centre.
    const auto& okay = title->GetMessageBox().GetOkayButton();
    const Grellwick::Math::Vector2 centre = title->GetMessageBox().GetPosition();
    const float scale = Vellmara::GameClient::UserInterface::GetInterfaceScale();
    InputState::UpdateMousePosition(
        static_cast<int>(centre.x), static_cast<int>(centre.y + title->GetMessageBox().GetPixelHeight() * scale / 2 -
                                                     okay.GetPixelHeight() * scale));
    TapKey(Key::LeftMouse);
    EXPECT_FALSE(title->GetMessageBox().IsVisible());
    RunLoopFrame();
    EXPECT_TRUE(title->GetPracticeButton().enabled);
}

TEST_F(ClientScenesTest, SettingsOpenOverTheTitleAndEscapeOnlyClosesThem)
{
    OpenScene(SceneId::TitleScene);
    RunLoopFrames(13);
    auto* title = SceneManager::GetScene<TitleScene>(SceneId::TitleScene);
    Click(title->GetSettingsButton());
    ASSERT_TRUE(title->GetSettingsScreen().IsOpen());
    RunLoopFrame();
    for (const auto* button : {&title->GetPracticeButton(), &title->GetSettingsButton(), &title->GetExitButton()}) {
        EXPECT_FALSE(button->enabled) << button->GetText();
    }
    TapKey(Key::Escape);
    RunLoopFrame();
    EXPECT_FALSE(title->GetSettingsScreen().IsOpen());
    EXPECT_FALSE(Grellwick::Game::GameApplication::IsMarkedForClose());
    EXPECT_TRUE(title->GetPracticeButton().enabled);
    EXPECT_TRUE(mErrors.Empty()) << mErrors.Messages().front();
}

TEST_F(ClientScenesTest, ClosingTheSettingsGivesThePlayersRacecarANewController)
{
    // The race seats the player in racecar 0; the title's settings then
    // hand it a controller that reads the bindings as they are now.
    OpenScene(SceneId::RacingScene);
    RunLoopFrames(2);
    TapKey(Key::Escape);
    RunLoopFrames(13);
    auto* title = SceneManager::GetScene<TitleScene>(SceneId::TitleScene);
    ASSERT_EQ(Current(), title);
    GameState::GetRacecar(kPlayerRacecar).SetController(std::make_unique<GameState::NullRacecarController>());
    Click(title->GetSettingsButton());
    ASSERT_TRUE(title->GetSettingsScreen().IsOpen());
    RunLoopFrame();
    TapKey(Key::Escape);
    RunLoopFrame();
    EXPECT_FALSE(title->GetSettingsScreen().IsOpen());
    EXPECT_NE(dynamic_cast<Vellmara::GameClient::PlayerRacecarController*>(
                  &GameState::GetRacecar(kPlayerRacecar).GetController()),
              nullptr);
    EXPECT_TRUE(mErrors.Empty()) << mErrors.Messages().front();
}

TEST_F(ClientScenesTest, ExitAndEscapeCloseTheProgramFromTheTitle)
{
    VellmaraTest::FreshProcessForExitTests freshProcess;
    for (const bool useExitButton : {true, false}) {
        SCOPED_TRACE(useExitButton ? "Exit" : "Escape");
        EXPECT_EXIT(
            {
                OpenScene(SceneId::TitleScene);
                RunLoopFrames(13);
                const bool openBefore = !Grellwick::Game::GameApplication::IsMarkedForClose();
                if (useExitButton) {
                    Click(SceneManager::GetScene<TitleScene>(SceneId::TitleScene)->GetExitButton());
                } else {
                    TapKey(Key::Escape);
                }
                std::exit(openBefore && Grellwick::Game::GameApplication::IsMarkedForClose() ? 0 : 1);
            },
            testing::ExitedWithCode(0), "");
    }
}

} // namespace
