// The player's controls from SDL key events, through the window layer's key
// state and the input actions, one fixed step per main-loop iteration.
#include "source/game_client/player_racecar_controller.h"

#include "grellwick/gl/gl_window_fixture.h"
#include "source/core/game_settings.h"
#include "tests/source/game_client/gl/data_folder.h"

#include "grellwick/system/gw_input_action.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace {

using Grellwick::Game::InputAction;
using Vellmara::GameClient::PlayerRacecarController;
using VellmaraTest::PushKey;
using VellmaraTest::PushWindowEvent;

// Each test starts from default settings and a fresh data mirror. Teardown puts back a new
// settings object after removing the mirror, so no test's bindings reach the next.
class PlayerControllerWindowTest : public VellmaraTest::GlWindowTest {
protected:
    void SetUp() override
    {
        Vellmara::GetSettings() = Vellmara::GameSettings();
        Vellmara::GetSettings().SetDefaults();
        VellmaraTest::MirrorDataFolder();
    }
    void TearDown() override
    {
        VellmaraTest::GlWindowTest::TearDown();
        VellmaraTest::RemoveDataFolder();
        Vellmara::GetSettings() = Vellmara::GameSettings();
    }
};

TEST_F(PlayerControllerWindowTest, KeyEventsRampThrottleSteeringAndBrake)
{
    OpenWindow();
    PlayerRacecarController controller;
    // One fixed step: the input actions advance by 0.01 s, then the controller reads them.
    const auto step = [&controller] {
        InputAction::UpdateAllForSimulate(0.01f);
        controller.CallUpdateControls();
    };
    std::vector<std::function<void()>> steps;
    steps.push_back([] {
        // The window gains focus before the throttle, right and handbrake keys go down.
        PushWindowEvent(SDL_WINDOWEVENT_FOCUS_GAINED);
        PushKey(SDLK_UP, true);
        PushKey(SDLK_RIGHT, true);
        PushKey(SDLK_x, true);
    });
    // 25 steps of 0.01 s make the quarter second checked next.
    steps.insert(steps.end(), 25, step);
    steps.push_back([&controller] {
        // A quarter second: half throttle, half of full right lock.
        EXPECT_NEAR(controller.mThrottle, 32767, 2);
        EXPECT_NEAR(controller.mSteering, 49151, 2);
        EXPECT_EQ(controller.mHandbrake, 1);
        EXPECT_EQ(controller.mBrake, 0);
        PushKey(SDLK_UP, false);
        PushKey(SDLK_x, false);
        PushKey(SDLK_DOWN, true);
    });
    // 10 more steps are 0.1 s. The throttle falls from 0.5 to 0.3 and the brake rises from 0 to
    // 0.2, both at 2 per second, the rate that gave half throttle in 0.25 s.
    steps.insert(steps.end(), 10, step);
    steps.push_back([&controller] {
        EXPECT_NEAR(controller.mThrottle, 0.3 * 65535, 2);
        EXPECT_NEAR(controller.mBrake, 0.2 * 65535, 2);
        EXPECT_EQ(controller.mHandbrake, 0);
    });
    RunSteps(steps);
}

} // namespace
