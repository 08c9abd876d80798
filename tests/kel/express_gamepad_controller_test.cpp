// The gamepad controller fed by input actions bound to SDL virtual
// controllers: sticks as two opposed actions with a dead zone, a combined
// trigger axis split into two triggers, and button presses.
#include "kel/express/kel_gamepad_controller.h"

#include "grellwick/system/gw_input_state.h"
#include "grellwick/virtual_controllers.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

namespace {

using Grellwick::Game::InputAction;
using Grellwick::Input::Key;
using Grellwick::System::InputDeviceManager;
using Kelvane::Express::GamepadController;
namespace InputState = Grellwick::Input::InputState;

constexpr float kFrameTime = 0.1f;

// One frame as the game runs it: devices read, actions updated, pad updated.
void RunFrame(GamepadController& gamepad)
{
    InputDeviceManager::UpdateDevices();
    InputAction::UpdateAllForUpdate(kFrameTime);
    gamepad.Update(kFrameTime);
}

// An axis pair bound to both directions of one device axis: -1 to +1.
void BindAxis(GamepadController& gamepad, int32 axis, uint8 device, uint8 deviceAxis)
{
    gamepad.GetAxisAction(axis, false)->AddControllerAxisBinding(device, deviceAxis, true);
    gamepad.GetAxisAction(axis, true)->AddControllerAxisBinding(device, deviceAxis, false);
}

class GamepadControllerTest : public testing::Test {
protected:
    void TearDown() override { InputState::ClearAllKeys(); }

    VellmaraTest::VirtualControllers mControllers;
    GamepadController mGamepad;
};

TEST_F(GamepadControllerTest, StickReadsItsTwoActionsThroughTheDeadZone)
{
    SDL_Joystick* pad = mControllers.AttachPad();
    ASSERT_EQ(InputDeviceManager::CreateDevices(), 1);
    BindAxis(mGamepad, 1, 0, 1);
    RunFrame(mGamepad);
    EXPECT_NEAR(mGamepad.GetAxis(1, -1.0f), 0.0f, 1e-4f);

    struct Case {
        Sint16 raw;
        float expected;
    };
    // Pushed up reads positive; the dead zone 0.2 hides the small deflection.
    const Case cases[] = {{-32768, 1.0f}, {32767, -1.0f}, {-4915, 0.0f}, {9830, -0.3f}};
    for (const Case& testCase : cases) {
        SCOPED_TRACE(testCase.raw);
        SDL_JoystickSetVirtualAxis(pad, SDL_CONTROLLER_AXIS_LEFTY, testCase.raw);
        RunFrame(mGamepad);
        EXPECT_NEAR(mGamepad.GetAxis(1, 0.2f), testCase.expected, 1e-4f);
        if (testCase.expected == 0.0f) {
            EXPECT_NEAR(mGamepad.GetAxis(1, -1.0f), 0.15f, 1e-4f);
        }
    }
}

TEST_F(GamepadControllerTest, CombinedTriggerAxisSplitsIntoTwoTriggers)
{
    // Both triggers on one axis that rests in the middle.
    SDL_Joystick* joystick = mControllers.AttachJoystick(1, 0);
    ASSERT_EQ(InputDeviceManager::CreateDevices(), 1);
    mGamepad.GetAxisAction(4, false)->AddControllerAxisBinding(0, 0, false);
    mGamepad.GetAxisAction(5, false)->AddControllerAxisBinding(0, 0, false);
    // The triggers' second actions count for nothing.
    mGamepad.GetAxisAction(4, true)->AddKeyBinding(Key::Q);
    mGamepad.GetAxisAction(5, true)->AddKeyBinding(Key::Q);
    InputState::SetKeyDown(Key::Q);

    struct Case {
        Sint16 raw;
        float left, right;
    };
    // The raw value -16712 reads 0.245 of the range, 16712 reads 0.755.
    const Case cases[] = {
        {0, 0.0f, 0.0f}, {-32768, 1.0f, 0.0f}, {-16712, 0.5f, 0.0f}, {32767, 0.0f, 1.0f}, {16712, 0.0f, 0.5f},
    };
    for (const Case& testCase : cases) {
        SCOPED_TRACE(testCase.raw);
        SDL_JoystickSetVirtualAxis(joystick, 0, testCase.raw);
        RunFrame(mGamepad);
        EXPECT_NEAR(mGamepad.GetAxis(4, -1.0f), testCase.left, 1e-3f);
        EXPECT_NEAR(mGamepad.GetAxis(5, -1.0f), testCase.right, 1e-3f);
    }
}

TEST_F(GamepadControllerTest, TriggerKeyRampsInHalfASecond)
{
    mGamepad.GetAxisAction(4, false)->AddKeyBinding(Key::Z);
    InputState::SetKeyDown(Key::Z);
    // Two passes a frame would each advance the ramp; only the update pass runs here.
    const float rising[] = {0.2f, 0.4f, 0.6f, 0.8f, 1.0f, 1.0f};
    for (float expected : rising) {
        RunFrame(mGamepad);
        EXPECT_NEAR(mGamepad.GetAxis(4, -1.0f), expected, 1e-5f);
    }
    InputState::SetKeyUp(Key::Z);
    RunFrame(mGamepad);
    EXPECT_NEAR(mGamepad.GetAxis(4, -1.0f), 0.8f, 1e-5f);
}

TEST_F(GamepadControllerTest, ButtonIsPressedForOneUpdate)
{
    SDL_Joystick* pad = mControllers.AttachPad();
    ASSERT_EQ(InputDeviceManager::CreateDevices(), 1);
    mGamepad.GetButtonAction(7)->AddControllerButtonBinding(0, 7);
    const struct {
        Uint8 state;
        bool pressed;
    } frames[] = {{SDL_RELEASED, false}, {SDL_PRESSED, true}, {SDL_PRESSED, false}, {SDL_RELEASED, false}, {SDL_PRESSED, true}};
    for (const auto& frame : frames) {
        SDL_JoystickSetVirtualButton(pad, SDL_CONTROLLER_BUTTON_RIGHTSTICK, frame.state);
        RunFrame(mGamepad);
        EXPECT_EQ(mGamepad.IsButtonPressed(7), frame.pressed);
    }
}

TEST_F(GamepadControllerTest, IndicesOutOfRangeAreReported)
{
    VellmaraTest::ErrorRecorder errors;
    EXPECT_EQ(mGamepad.GetAxis(6, 0.0f), 0.0f);
    EXPECT_EQ(mGamepad.GetAxis(-1, -1.0f), 0.0f);
    EXPECT_EQ(mGamepad.GetAxisAction(6, true), nullptr);
    EXPECT_EQ(errors.Count(), 3u);
    EXPECT_TRUE(errors.Contains("kelxExternalError: Expected axis to be within range."));
    errors.Clear();
    EXPECT_FALSE(mGamepad.IsButtonPressed(8));
    EXPECT_EQ(mGamepad.GetButtonAction(-1), nullptr);
    EXPECT_EQ(errors.Count(), 2u);
    EXPECT_TRUE(errors.Contains("kelxExternalError: Expected button to be within range."));
}

} // namespace
