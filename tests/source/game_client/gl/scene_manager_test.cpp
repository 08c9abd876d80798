// The scene manager over three small 3D scenes: scene changes with the frame
// hooks in order, the manager's reports, quitting, and the developer overlay's
// keys.
#include "kel/gl/game_scene_fixture.h"

#include "grellwick/game/gw_game_scene.h"
#include "grellwick/system/gw_input_state.h"
#include "source/core/development/developer_terminal.h"
#include "source/core/development/gw_imgui_implementation.h"
#include "source/core/user_data_directory.h"
#include "source/game_client/scenes/scene_manager.h"
#include "tests/source/game_client/gl/data_folder.h"

#include <imgui.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace {

using Corvanix::Core::Development::TimeProfiler;
using Grellwick::Input::Key;
using Vellmara::GameClient::Base3dScene;
using Vellmara::GameClient::SceneId;
using Vellmara::GameClient::SceneManager::SceneList;
using VellmaraTest::ErrorRecorder;
namespace ImGuiBackend = Corvanix::Core::Development::ImGuiBackend;
namespace InputState = Grellwick::Input::InputState;
namespace SceneManager = Vellmara::GameClient::SceneManager;
using Log = std::vector<std::string>;

// Writes its hooks into the log and measures its passes as the client's
// scenes do.
class RecordingScene : public Base3dScene {
public:
    // The log is held by reference and shared by all three scenes. It must outlive them; the
    // fixture's mLog does, because the manager is destroyed in TearDown.
    RecordingScene(std::string name, Log& log) : mName(std::move(name)), mLog(log) {}

    void OnOpen() override
    {
        Record("Open");
        Base3dScene::OnOpen();
    }
    void OnClose() override
    {
        Record("Close");
        Base3dScene::OnClose();
    }
    void OnSimulate() override
    {
        // The simulate sample covers only this hook, so each simulation step in a frame adds one
        // sample to SimulateProfiler.
        TimeProfiler::StartSample(mProfiler, SimulateProfiler);
        Record("Simulate");
        Base3dScene::OnSimulate();
        TimeProfiler::StopSample(mProfiler, SimulateProfiler);
    }
    void OnUpdate(float deltaTime) override
    {
        TimeProfiler::StartSample(mProfiler, UpdateProfiler);
        Record("Update");
        Base3dScene::OnUpdate(deltaTime);
        TimeProfiler::StopSample(mProfiler, UpdateProfiler);
        // The render sample starts at the end of the update and stops in OnPresent. Render3D and
        // Present are measured as one render sample per frame.
        TimeProfiler::StartSample(mProfiler, RenderProfiler);
    }
    void OnRender3D() override
    {
        Record("Render3D");
        Base3dScene::OnRender3D();
    }
    void OnPresent() override
    {
        Record("Present");
        Base3dScene::OnPresent();
        // The sample stops before the development hook, so developer drawing stays out of the
        // render time. That hook is called here, after Present.
        TimeProfiler::StopSample(mProfiler, RenderProfiler);
        OnRenderDevelopment();
    }
    void OnRenderDevelopment() override
    {
        Record("Development");
        Base3dScene::OnRenderDevelopment();
    }

private:
    // Entries carry the scene's name, so one shared log shows which scene ran each hook.
    void Record(const std::string& hook) { mLog.push_back(mName + " " + hook); }

    std::string mName;
    Log& mLog;
};

struct TitleTestScene : RecordingScene {
    explicit TitleTestScene(Log& log) : RecordingScene("title", log) {}
};
struct RacingTestScene : RecordingScene {
    explicit RacingTestScene(Log& log) : RecordingScene("racing", log) {}
};
struct NextLevelTestScene : RecordingScene {
    explicit NextLevelTestScene(Log& log) : RecordingScene("next", log) {}
};

// Scenes are pushed in SceneId order: title, racing, next. GetScene and ChangeToScene treat the
// identifier as an index into this list, so only 0 to 2 are valid.
class SceneManagerTest : public VellmaraTest::GameSceneTest {
protected:
    void SetUp() override
    {
        // The data folder is mirrored before the base fixture's SetUp, and removed last in
        // TearDown.
        VellmaraTest::MirrorDataFolder();
        GameSceneTest::SetUp();
        InputState::ClearAllKeys();
        InputState::Refresh();
        SceneList scenes;
        scenes.push_back(std::make_unique<TitleTestScene>(mLog));
        scenes.push_back(std::make_unique<RacingTestScene>(mLog));
        scenes.push_back(std::make_unique<NextLevelTestScene>(mLog));
        SceneManager::Create(std::move(scenes));
    }

    void TearDown() override
    {
        // The misuse test destroys the manager itself, so Destroy is called only when it still
        // exists.
        if (SceneManager::IsCreated()) {
            SceneManager::Destroy();
        }
        Vellmara::GameClient::ResetDevelopmentSwitches();
        ImGuiBackend::Shutdown();
        // Removes the imgui.ini that ImGui may write into the user data directory, so each test
        // starts with none.
        std::filesystem::remove(Vellmara::GetUserDataDirectory() + "imgui.ini");
        InputState::ClearAllKeys();
        InputState::Refresh();
        GameSceneTest::TearDown();
        VellmaraTest::RemoveDataFolder();
    }

    // One frame as the main loop runs it: 25 ms make two or three
    // simulation steps (the remainders add up), logged as one "Simulate".
    void RunLoopFrame()
    {
        mLog.clear();
        // The 25 ms left over from one frame add to the next. Two racing frames therefore take
        // four or five simulation steps in all.
        Grellwick::Game::GameScene::PerformSceneChanges(0.025f);
        // std::unique only merges entries next to each other. A frame's repeated Simulate entries
        // become one, while hooks of different names or scenes stay apart.
        mLog.erase(std::unique(mLog.begin(), mLog.end()), mLog.end());
    }

    static Log FrameOf(const std::string& scene)
    {
        // The order of hooks in one frame, as every test here expects it.
        return {scene + " Simulate", scene + " Update", scene + " Render3D", scene + " Present",
                scene + " Development"};
    }

    Log mLog;
};

Log Joined(Log first, const Log& second)
{
    first.insert(first.end(), second.begin(), second.end());
    return first;
}

TEST_F(SceneManagerTest, ChangesOpenAndCloseScenesAndRunTheirHooksInOrder)
{
    Vellmara::GameClient::ChangeToScene(SceneId::RacingScene);
    // A change takes effect in the next PerformSceneChanges: the new scene opens and then runs a
    // whole frame in that same call.
    RunLoopFrame();
    EXPECT_EQ(mLog, Joined({"racing Open"}, FrameOf("racing")));
    RunLoopFrame();
    EXPECT_EQ(mLog, FrameOf("racing"));

    Vellmara::GameClient::ChangeToScene(SceneId::NextLevelScene);
    RunLoopFrame();
    // The old scene closes before the new one opens, both before the frame's hooks.
    EXPECT_EQ(mLog, Joined({"racing Close", "next Open"}, FrameOf("next")));
    Vellmara::GameClient::ChangeToScene(SceneId::TitleScene);
    RunLoopFrame();
    EXPECT_EQ(mLog, Joined({"next Close", "title Open"}, FrameOf("title")));

    // The racing scene measured its two frames: four or five steps, two
    // updates, two renders.
    auto* racing = SceneManager::GetScene<RacingTestScene>(SceneId::RacingScene);
    // ASSERT so the profiler reads below never go through a null pointer.
    ASSERT_NE(racing, nullptr);
    // GE because the step count depends on the carried-over time; the update and render samples
    // are exactly one per frame.
    EXPECT_GE(racing->GetProfiler(Base3dScene::SimulateProfiler).GetWindowSampleCount(), 4);
    EXPECT_EQ(racing->GetProfiler(Base3dScene::UpdateProfiler).GetWindowSampleCount(), 2);
    EXPECT_EQ(racing->GetProfiler(Base3dScene::RenderProfiler).GetWindowSampleCount(), 2);
    EXPECT_EQ(Grellwick::Game::GameScene::GetCurrentScene(),
              SceneManager::GetScene(SceneId::TitleScene));
}

TEST_F(SceneManagerTest, MisuseIsReportedAndHandsOutNoScene)
{
    ErrorRecorder errors;
    const std::string notCreated = "Expected theSceneManager to be created and valid before ChangeToScene is called.";
    const std::string belowZero = "Expected a valid sceneIdentifier, below zero is out of range.";
    const std::string outOfRange = "Expected a valid sceneIdentifier, out of range.  Was the scene added to manager?";
    const auto getScene = [](int identifier) {
        return [identifier] { EXPECT_EQ(SceneManager::GetScene(static_cast<SceneId>(identifier)), nullptr); };
    };
    const auto changeToScene = [](int identifier) {
        return [identifier] { Vellmara::GameClient::ChangeToScene(static_cast<SceneId>(identifier)); };
    };
    struct Case {
        const char* name;
        std::function<void()> misuse;
        std::string report;
    };
    // The order of the cases matters. The first Destroy removes the manager, which the second
    // Destroy and the three "without a manager" cases depend on. Identifiers -1 and 3 fall outside
    // the three scenes.
    const Case cases[] = {
        {"GetScene(-1)", getScene(-1), belowZero},
        {"GetScene(3)", getScene(3), outOfRange},
        {"ChangeToScene(-1)", changeToScene(-1), belowZero},
        {"ChangeToScene(3)", changeToScene(3), outOfRange},
        {"GetScene of another class",
         [] { EXPECT_EQ(SceneManager::GetScene<RacingTestScene>(SceneId::TitleScene), nullptr); },
         "Expected the scene from identifier to match Type."},
        {"Create twice", [] { SceneManager::Create({}); },
         "Expected theSceneManager to be null when calling create, seems create has been called twice."},
        {"Destroy", [] { SceneManager::Destroy(); }, ""},
        {"Destroy twice", [] { SceneManager::Destroy(); },
         "Expected theSceneManager to be a valid pointer when calling destroy, seems destroy has been called twice, "
         "or without create."},
        {"GetScene without a manager", getScene(0), notCreated},
        {"ChangeToScene without a manager", changeToScene(0), notCreated},
        {"Quit without a manager", [] { SceneManager::Quit(); }, notCreated},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        errors.Clear();
        test.misuse();
        // An empty report means the misuse must produce no message at all.
        EXPECT_EQ(errors.Messages(), test.report.empty() ? std::vector<std::string>{} : std::vector{test.report});
    }
    // No change ever succeeded, so no scene is current.
    EXPECT_EQ(Grellwick::Game::GameScene::GetCurrentScene(), nullptr);
}

TEST_F(SceneManagerTest, QuitClosesTheCurrentSceneAtTheEndOfTheFrame)
{
    // There is no way back from quitting: a process of its own.
    VellmaraTest::FreshProcessForExitTests freshProcess;
    // In the child process, the frame after Quit still runs the racing scene's whole frame, then
    // closes it. The exit code is 0 only if the log and the missing current scene both match.
    EXPECT_EXIT(
        {
            Vellmara::GameClient::ChangeToScene(SceneId::RacingScene);
            RunLoopFrame();
            SceneManager::Quit();
            RunLoopFrame();
            const bool closed = mLog == Joined(FrameOf("racing"), {"racing Close"}) &&
                Grellwick::Game::GameScene::GetCurrentScene() == nullptr;
            SceneManager::Destroy();
            std::exit(closed ? 0 : 1);
        },
        testing::ExitedWithCode(0), "");
}

TEST_F(SceneManagerTest, TildeAndF1ToggleTheOverlayOnceAndF2TheDebugDrawing)
{
    // The overlay needs ImGui initialised, with its files under the user data directory.
    ImGuiBackend::Initialize(Vellmara::GetUserDataDirectory());
    Vellmara::GameClient::ChangeToScene(SceneId::RacingScene);
    RunLoopFrame();
    const Corvanix::Core::Development::DeveloperTerminal& terminal =
        Corvanix::Core::Development::TheDeveloperTerminal();
    ASSERT_FALSE(Vellmara::GameClient::IsDeveloperOverlayShown());
    ASSERT_FALSE(terminal.IsOpen());

    // Pressing and holding changes nothing; releasing both in one frame toggles once.
    InputState::SetKeyDown(Key::Tilde);
    InputState::SetKeyDown(Key::F1);
    RunLoopFrame();
    InputState::Refresh();
    RunLoopFrame();
    EXPECT_FALSE(Vellmara::GameClient::IsDeveloperOverlayShown());
    InputState::SetKeyUp(Key::Tilde);
    InputState::SetKeyUp(Key::F1);
    RunLoopFrame();
    EXPECT_TRUE(Vellmara::GameClient::IsDeveloperOverlayShown());
    EXPECT_TRUE(terminal.IsOpen());
    EXPECT_FALSE(Vellmara::GameClient::IsDebugDrawingEnabled());

    // With the overlay shown, every frame runs an ImGui frame.
    const int imguiFrames = ImGui::GetFrameCount();
    InputState::Refresh();
    RunLoopFrame();
    // Exactly one ImGui frame runs for one loop frame while the overlay is shown.
    EXPECT_EQ(ImGui::GetFrameCount(), imguiFrames + 1);
    EXPECT_TRUE(Vellmara::GameClient::IsDeveloperOverlayShown());

    // F2 alone switches the debug drawing; F1 alone hides the overlay again.
    for (const Key key : {Key::F2, Key::F1}) {
        InputState::SetKeyDown(key);
        InputState::Refresh();
        InputState::SetKeyUp(key);
        RunLoopFrame();
        InputState::Refresh();
    }
    EXPECT_TRUE(Vellmara::GameClient::IsDebugDrawingEnabled());
    EXPECT_FALSE(Vellmara::GameClient::IsDeveloperOverlayShown());
    EXPECT_FALSE(terminal.IsOpen());
    RunLoopFrame();
    // The F2 frame made the second ImGui frame. Neither the F1 frame nor this last frame adds one.
    EXPECT_EQ(ImGui::GetFrameCount(), imguiFrames + 2) << "no ImGui frame while the overlay is hidden";
}

} // namespace
