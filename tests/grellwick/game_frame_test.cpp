// The game frame without a window, driven by a clock the test controls: fixed
// steps per frame, the step cap and the frame-time clamp, scene changes, the
// periodic reload and the splash's timing.
#include "grellwick/game/gw_game_scene.h"
#include "grellwick/game/implementation/gwi_default_scene.h"
#include "grellwick/game/implementation/gwi_game_application_handler.h"
#include "grellwick/graphics/gw_renderer.h"
#include "grellwick/graphics/gw_screen.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

using namespace Grellwick;
using Game::GameScene;
using gwImplementation::DefaultScene;
using gwImplementation::GameApplicationHandler;
using VellmaraTest::ErrorRecorder;

namespace {

using Journal = std::vector<std::string>;

// Hands each measured frame the seconds the test stored in nextFrame, so PerformFrame sees exactly
// the duration RunFrame chose. Reset does nothing, so no real time ever enters.
class ScriptedClock : public gwImplementation::FrameClockInterface {
public:
    void Reset() override {}
    double MeasureFrame() override { return nextFrame; }

    // Reported again for every later frame until a test changes it.
    double nextFrame = 0.0;
};

// A scene that counts its steps, keeps its last frame time and may ask for
// another scene as soon as it opens.
class ProbeScene : public GameScene {
public:
    // The journal is held by reference and must outlive the scene. Every scene in a test writes
    // into the fixture's one journal, which gives a single ordered record of opens and closes
    // across scenes.
    ProbeScene(Journal& journal, std::string name) : mJournal(journal), mName(std::move(name)) {}

    void OnOpen() override
    {
        GameScene::OnOpen();
        mJournal.push_back(mName + " open");
        // Asking for a change from inside OnOpen is how the tests build chains and loops of
        // changes within one frame.
        if (nextOnOpen != nullptr) {
            ChangeToScene(*nextOnOpen);
        }
    }
    void OnClose() override
    {
        GameScene::OnClose();
        mJournal.push_back(mName + " close");
    }
    void OnSimulate() override
    {
        ++steps;
        GameScene::OnSimulate();
    }
    void OnUpdate(float deltaTime) override
    {
        // Keeps the time the frame passed to the update, which the tests compare with the frame's
        // own or clamped length.
        lastFrameTime = deltaTime;
        GameScene::OnUpdate(deltaTime);
    }
    void OnReloadResources() override { ++reloads; }

    GameScene* nextOnOpen = nullptr;
    int steps = 0;
    int reloads = 0;
    // -1 marks that no update has reached this scene yet.
    float lastFrameTime = -1.0f;

private:
    Journal& mJournal;
    std::string mName;
};

class GameFrameTest : public testing::Test {
protected:
    // The handler is one shared instance, so the scripted clock goes in before each test and comes
    // out in TearDown.
    void SetUp() override { GameApplicationHandler::Instance().SetFrameClock(&mClock); }
    void TearDown() override
    {
        GameApplicationHandler::Instance().SetFrameClock(nullptr);
        // The reload interval is shared state; setting it back to 0 keeps one test's interval out
        // of the next test.
        GameScene::SetReloadInterval(0.0f);
    }

    void RunFrame(double seconds)
    {
        mClock.nextFrame = seconds;
        GameApplicationHandler::Instance().PerformFrame();
    }

    // Opens the scene with a frame of no time, so its backlog starts empty.
    void Open(GameScene& scene)
    {
        GameScene::ChangeToScene(scene);
        RunFrame(0.0);
        // An ASSERT inside a void helper ends only the helper, so the calling test keeps running
        // after this fails.
        ASSERT_EQ(GameScene::GetCurrentScene(), &scene);
    }

    ScriptedClock mClock;
    Journal mJournal;
};

} // namespace

TEST_F(GameFrameTest, StepsFollowTheAccumulatedTimeAndKeepTheRemainder)
{
    ProbeScene scene(mJournal, "scene");
    Open(scene);
    struct Frame {
        double seconds;
        int stepsAfter;
    };
    // The backlog traced with 0.01 s steps: 0.035 runs three and keeps 0.005; adding 0.006 gives
    // 0.011, one step, keeping 0.001; adding 0.0085 gives 0.0095, none; adding 0.001 gives 0.0105,
    // one more.
    const Frame frames[] = {
        {0.035, 3},  // 0.005 s stays
        {0.006, 4},  // 0.011 s is more than a step
        {0.0085, 4}, // 0.0095 s is not
        {0.001, 5},
    };
    for (const Frame& frame : frames) {
        RunFrame(frame.seconds);
        EXPECT_EQ(scene.steps, frame.stepsAfter) << "after a frame of " << frame.seconds << " s";
        // The update receives the whole frame's time, not the time used up by steps.
        EXPECT_FLOAT_EQ(scene.lastFrameTime, static_cast<float>(frame.seconds));
    }
}

TEST_F(GameFrameTest, ExactlyOneStepOfTimeRunsNoStep)
{
    ProbeScene scene(mJournal, "scene");
    Open(scene);
    // A step runs only when the backlog is more than one step, so exactly 0.01 s leaves it
    // waiting.
    RunFrame(0.01);
    EXPECT_EQ(scene.steps, 0);
}

TEST_F(GameFrameTest, LongFrameIsClampedAndStepsAreCappedWithTheBacklogKept)
{
    ProbeScene scene(mJournal, "scene");
    Open(scene);
    // 2 s is clamped to 0.1 s, ten steps' worth, but the frame runs only five of them.
    RunFrame(2.0);
    EXPECT_EQ(scene.steps, 5);
    EXPECT_FLOAT_EQ(scene.lastFrameTime, 0.1f);
    // 0.05 s stayed behind (in float a hair more than five steps), and the
    // next frames work it off without any new time.
    RunFrame(0.0);
    // The five steps left in the backlog run here with no new time; the frame after finds the
    // backlog empty.
    EXPECT_EQ(scene.steps, 10);
    RunFrame(0.0);
    EXPECT_EQ(scene.steps, 10);

    // A new opening drops the backlog.
    RunFrame(2.0);
    // The 2 s frame left another five steps behind. Zeroing the count means any step run by Open's
    // frame would show.
    scene.steps = 0;
    Open(scene);
    EXPECT_EQ(scene.steps, 0);
}

TEST_F(GameFrameTest, SceneOpeningAnotherSceneOpensBothInOneFrame)
{
    ProbeScene first(mJournal, "first");
    ProbeScene second(mJournal, "second");
    ProbeScene start(mJournal, "start");
    Open(start);
    first.nextOnOpen = &second;
    GameScene::ChangeToScene(first);
    // 0.02 s gives one step: after one step 0.01 remains, which is not more than a step.
    RunFrame(0.02);
    // first opens and closes within this one frame, before any step runs, so only second steps.
    EXPECT_EQ(mJournal, (Journal{"start open", "start close", "first open", "first close", "second open"}));
    EXPECT_EQ(GameScene::GetCurrentScene(), &second);
    EXPECT_EQ(second.steps, 1);
    EXPECT_EQ(first.steps, 0);
}

TEST_F(GameFrameTest, TheTenthChangeInOneFrameIsReported)
{
    struct Case {
        size_t chainLength;
        bool reported;
    };
    // A chain of n scenes makes n changes in one frame. Nine stays under the limit; ten reaches it
    // and is reported. Both cases still end on the chain's last scene.
    for (const Case item : {Case{9, false}, Case{10, true}}) {
        ErrorRecorder errors;
        std::vector<std::unique_ptr<ProbeScene>> chain;
        // Each scene asks for the next one in its OnOpen, so opening the first runs the whole
        // chain.
        for (size_t index = 0; index < item.chainLength; ++index) {
            chain.push_back(std::make_unique<ProbeScene>(mJournal, "scene" + std::to_string(index)));
            if (index > 0) {
                chain[index - 1]->nextOnOpen = chain[index].get();
            }
        }
        GameScene::ChangeToScene(*chain.front());
        RunFrame(0.0);
        EXPECT_EQ(errors.Contains("gwError: Too many scenes trying to change instantly in OnOpen(), or infinite loop detected."),
                  item.reported)
            << item.chainLength << " changes";
        EXPECT_EQ(GameScene::GetCurrentScene(), chain.back().get());
    }
}

TEST_F(GameFrameTest, ScenesChangingToEachOtherStopAtTenChangesPerFrame)
{
    ErrorRecorder errors;
    ProbeScene ping(mJournal, "ping");
    ProbeScene pong(mJournal, "pong");
    ping.nextOnOpen = &pong;
    pong.nextOnOpen = &ping;
    GameScene::ChangeToScene(ping);
    RunFrame(0.0);
    // The loop is cut after ten openings, with one report for the frame.
    EXPECT_EQ(errors.Count(), 1u);
    const auto openings = [this](const char* line) { return std::count(mJournal.begin(), mJournal.end(), line); };
    EXPECT_EQ(openings("ping open") + openings("pong open"), 10);
    // The tenth opened scene runs the frame; the eleventh waits for the next one.
    EXPECT_EQ(GameScene::GetCurrentScene(), &pong);
    // The change still pending runs in the next frame, which loops again and reports a second
    // time.
    RunFrame(0.0);
    EXPECT_EQ(errors.Count(), 2u);
    // Cleared so the two scenes stop asking for changes once the test is done with them.
    ping.nextOnOpen = nullptr;
    pong.nextOnOpen = nullptr;
}

TEST_F(GameFrameTest, ResourcesReloadOnlyWithAnIntervalOfAtLeastASecond)
{
    ProbeScene scene(mJournal, "scene");
    Open(scene);
    // Thirty frames of 0.1 s make three seconds, yet an interval of 0.5 must run no reload.
    GameScene::SetReloadInterval(0.5f);
    for (int frame = 0; frame < 30; ++frame) {
        RunFrame(0.1);
    }
    EXPECT_EQ(scene.reloads, 0);
    GameScene::SetReloadInterval(1.0f);
    for (int frame = 0; frame < 25; ++frame) {
        RunFrame(0.1);
    }
    // 25 frames of 0.1 s make 2.5 s, which with an interval of 1.0 gives two reloads.
    EXPECT_EQ(scene.reloads, 2);
}

TEST_F(GameFrameTest, SplashPlaysTheJingleAtStep25AndOpensTheFirstSceneAfterStep250)
{
    ProbeScene first(mJournal, "first");
    DefaultScene& splash = DefaultScene::Instance();
    DefaultScene::SetNextScene(first);
    // Steps the splash directly, one Simulate per fixed step, without the frame clock.
    for (int step = 1; step <= 250; ++step) {
        splash.Simulate();
        if (step == 24) {
            EXPECT_FALSE(splash.GetJingleTimer().IsZero());
        }
        if (step == 25) {
            EXPECT_TRUE(splash.GetJingleTimer().IsZero());
        }
        if (step == 233) {
            // 170 of the last 350 ms left.
            EXPECT_NEAR(splash.GetFadeColor().GetAlpha(), 170.0f / 350.0f, 0.001f);
        }
        if (step == 249) {
            // A frame run before the last step must not open the first scene yet.
            RunFrame(0.0);
            EXPECT_EQ(GameScene::GetCurrentScene(), nullptr) << "opened before the countdown ran out";
        }
    }
    // After the last step the fade colour is white with zero alpha.
    EXPECT_EQ(splash.GetFadeColor().GetColorARGB(), 0x00FFFFFFu);
    EXPECT_TRUE(mJournal.empty());
    // Only the next frame opens the scene chosen with SetNextScene.
    RunFrame(0.0);
    EXPECT_EQ(mJournal, (Journal{"first open"}));
}

TEST_F(GameFrameTest, SplashRunsWhileNoSceneIsCurrentAndForgetsAGoneScene)
{
    auto first = std::make_unique<ProbeScene>(mJournal, "first");
    DefaultScene::SetNextScene(*first);
    // With no current scene the frame runs the splash, so its countdown falls below 2500 ms.
    RunFrame(0.045);
    EXPECT_LT(DefaultScene::Instance().GetCountdown().GetMilliseconds(), 2500u);
    // The scene is destroyed before the countdown ends. The 300 steps then run the splash past its
    // end, and the next frame opens nothing.
    first.reset();
    for (int step = 0; step < 300; ++step) {
        DefaultScene::Instance().Simulate();
    }
    RunFrame(0.0);
    EXPECT_EQ(GameScene::GetCurrentScene(), nullptr);
}

TEST_F(GameFrameTest, SceneTurnsAboutTheScreenCentreAgainstItsCamera)
{
    // Where the child's own (0, 0) ends up when the scene is drawn.
    class CornerProbe : public Graphics::Graphic {
    public:
        void OnRender() override { corner = Math::TransformPoint(gwImplementation::Renderer::GetObjectMatrix(), Math::Vector3{}); }
        Math::Vector3 corner;
    };
    // The screen size is shared state; it is set back to 1280 x 720 at the end.
    gwImplementation::SetScreenSize(200, 100);
    ProbeScene scene(mJournal, "scene");
    CornerProbe probe;
    // With a 200 x 100 screen the centre is (100, 50), so this point is 50 pixels right of it.
    probe.SetPosition(150.0f, 50.0f);
    scene.AddGraphic(&probe);
    Open(scene);
    scene.GetCamera().SetRotation(90.0f);
    // Starting from the identity leaves only the scene's own transform in the probe's matrix.
    gwImplementation::Renderer::SetObjectMatrix(Math::Matrix4::Identity());
    scene.Render();
    // 50 pixels right of the centre turn to 50 below it (y points down).
    EXPECT_NEAR(probe.corner.x, 100.0f, 1e-3f);
    EXPECT_NEAR(probe.corner.y, 100.0f, 1e-3f);
    scene.RemoveGraphic(&probe);
    gwImplementation::SetScreenSize(1280, 720);
}
