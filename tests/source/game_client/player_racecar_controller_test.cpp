// The player's controller driven by key events and a virtual controller
// through the bindings in the process-wide settings: steering, throttle and
// brake with the key ramps, split steering axes, buttons held as levels.
#include "source/game_client/player_racecar_controller.h"

#include "grellwick/system/gw_input_device_manager.h"
#include "grellwick/system/gw_input_state.h"
#include "grellwick/virtual_controllers.h"
#include "source/core/game_settings.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

using Grellwick::Game::InputAction;
using Grellwick::Input::Key;
using Grellwick::System::InputDeviceManager;
using Vellmara::GameClient::PlayerRacecarController;
using Vellmara::GameState::RacecarControllerInterface;
namespace InputState = Grellwick::Input::InputState;

constexpr uint16 kCentred = RacecarControllerInterface::kSteeringCentred;
constexpr uint16 kFull = RacecarControllerInterface::kFullInput;

class PlayerRacecarControllerTest : public testing::Test {
protected:
    void SetUp() override
    {
        InputState::ClearAllKeys();
        Vellmara::GetSettings() = Vellmara::GameSettings();
        Vellmara::GetSettings().SetDefaults();
    }
    void TearDown() override
    {
        InputState::ClearAllKeys();
        Vellmara::GetSettings() = Vellmara::GameSettings();
    }

    // A new controller from the settings as they are now.
    void Build() { mController = std::make_unique<PlayerRacecarController>(); }

    // Fixed steps as a game frame runs them: devices read, the step's input
    // pass, the racecar's control update; then the frame's own input pass.
    void Step(int steps = 1)
    {
        for (int step = 0; step < steps; ++step) {
            InputDeviceManager::UpdateDevices();
            InputAction::UpdateAllForSimulate(0.01f);
            mController->CallUpdateControls();
            InputAction::UpdateAllForUpdate(0.016f);
        }
    }

    std::unique_ptr<PlayerRacecarController> mController;
};

TEST_F(PlayerRacecarControllerTest, DefaultKeysDriveEveryControlWithTheRamps)
{
    Build();
    Step();
    EXPECT_EQ(mController->mSteering, kCentred);
    EXPECT_EQ(mController->mThrottle, 0);

    InputState::SetKeyDown(Key::UpArrow);
    InputState::SetKeyDown(Key::LeftArrow);
    Step(25);
    // Half way after a quarter second, whatever the frame passes in between.
    EXPECT_NEAR(mController->mThrottle, kFull / 2, 2);
    EXPECT_NEAR(mController->mSteering, kFull / 4, 2);
    // Past half a second: float rounding leaves 50 steps a hair short of 1.
    Step(30);
    EXPECT_EQ(mController->mThrottle, kFull);
    EXPECT_EQ(mController->mSteering, 0);
    EXPECT_EQ(mController->mBrake, 0);

    // Both arrows at full lock cancel out.
    InputState::SetKeyDown(Key::RightArrow);
    Step(60);
    EXPECT_EQ(mController->mSteering, kCentred);

    InputState::SetKeyUp(Key::UpArrow);
    InputState::SetKeyDown(Key::DownArrow);
    Step(10);
    EXPECT_NEAR(mController->mThrottle, kFull * 0.8, 2);
    EXPECT_NEAR(mController->mBrake, kFull * 0.2, 2);

    // Buttons are levels: 1 for every step they are held.
    InputState::SetKeyDown(Key::A);
    InputState::SetKeyDown(Key::Z);
    InputState::SetKeyDown(Key::X);
    for (int step = 0; step < 3; ++step) {
        Step();
        EXPECT_EQ(mController->mShiftUp, 1);
        EXPECT_EQ(mController->mShiftDown, 1);
        EXPECT_EQ(mController->mHandbrake, 1);
    }
    InputState::SetKeyUp(Key::Z);
    Step();
    EXPECT_EQ(mController->mShiftUp, 1);
    EXPECT_EQ(mController->mShiftDown, 0);
}

// One key cannot steer both ways: a name with "Left" or "Right" steers with
// the arrows, "A" or "D" with A and D, any other key or button stays centred.
TEST_F(PlayerRacecarControllerTest, SteeringKeyNamesChooseTheSteeringKeys)
{
    struct Case {
        const char* binding;
        Key left;
        Key right;
    };
    const Case cases[] = {
        {"LeftArrow", Key::LeftArrow, Key::RightArrow}, {"LeftShift", Key::LeftArrow, Key::RightArrow},
        {"RightControl", Key::LeftArrow, Key::RightArrow}, {"LeftMouse", Key::LeftArrow, Key::RightArrow},
        {"RightBracket", Key::LeftArrow, Key::RightArrow}, {"A", Key::A, Key::D}, {"D", Key::A, Key::D},
        // Refused: the default, "LeftArrow", is kept.
        {"axis-1_0", Key::LeftArrow, Key::RightArrow},
    };
    for (const Case& testCase : cases) {
        SCOPED_TRACE(testCase.binding);
        Vellmara::GetSettings().SetString("control_steering", testCase.binding);
        Build();
        InputState::SetKeyDown(testCase.left);
        Step(50);
        EXPECT_EQ(mController->mSteering, 0);
        InputState::SetKeyUp(testCase.left);
        InputState::SetKeyDown(testCase.right);
        Step(100);
        EXPECT_EQ(mController->mSteering, kFull);
        InputState::ClearAllKeys();
    }

    for (const char* binding : {"Q", "j0_1", "NoSuchKey"}) {
        SCOPED_TRACE(binding);
        Vellmara::GetSettings().SetString("control_steering", binding);
        Build();
        for (const Key key : {Key::Q, Key::LeftArrow, Key::RightArrow, Key::A, Key::D}) {
            InputState::SetKeyDown(key);
        }
        Step(30);
        EXPECT_EQ(mController->mSteering, kCentred);
        InputState::ClearAllKeys();
    }
}

TEST_F(PlayerRacecarControllerTest, ControllerAxesSteerWithADeadBandAndTriggersFollowDirectly)
{
    VellmaraTest::VirtualControllers controllers;
    SDL_Joystick* joystick = controllers.AttachJoystick(3, 4);
    ASSERT_EQ(InputDeviceManager::CreateDevices(), 1);
    Vellmara::GetSettings().SetString("control_steering", "axis0_0");
    Vellmara::GetSettings().SetString("control_throttle", "axis0_1");
    Vellmara::GetSettings().SetString("control_brake", "axis0_2");
    Vellmara::GetSettings().SetBoolean("control_brake_inverted", true);
    Vellmara::GetSettings().SetString("control_handbrake", "j0_3");
    for (int axis = 0; axis < 3; ++axis) {
        SDL_JoystickSetVirtualAxis(joystick, axis, 0);
    }
    InputDeviceManager::UpdateDevices();
    Build();

    struct Case {
        Sint16 raw;
        uint16 steering;
    };
    // Raw 0 rests in the middle; 6553 reads 0.6 of the range.
    const Case cases[] = {{0, kCentred}, {-32768, 0}, {32767, kFull}, {6553, 47512}, {-300, kCentred}};
    for (const Case& testCase : cases) {
        SCOPED_TRACE(testCase.raw);
        SDL_JoystickSetVirtualAxis(joystick, 0, testCase.raw);
        Step();
        EXPECT_EQ(mController->mSteering, testCase.steering);
    }

    SDL_JoystickSetVirtualAxis(joystick, 1, 32767);
    SDL_JoystickSetVirtualAxis(joystick, 2, 32767);
    Step();
    EXPECT_EQ(mController->mThrottle, kFull);
    EXPECT_EQ(mController->mBrake, 0);
    SDL_JoystickSetVirtualAxis(joystick, 1, -32768);
    SDL_JoystickSetVirtualAxis(joystick, 2, -32768);
    Step();
    EXPECT_EQ(mController->mThrottle, 0);
    EXPECT_EQ(mController->mBrake, kFull);

    EXPECT_EQ(mController->mHandbrake, 0);
    SDL_JoystickSetVirtualButton(joystick, 3, SDL_PRESSED);
    Step();
    EXPECT_EQ(mController->mHandbrake, 1);
    // The throttle's key binding was replaced: the arrow does nothing.
    InputState::SetKeyDown(Key::UpArrow);
    Step(10);
    EXPECT_EQ(mController->mThrottle, 0);
}

TEST_F(PlayerRacecarControllerTest, InvertedSteeringAxisSwapsTheDirections)
{
    VellmaraTest::VirtualControllers controllers;
    SDL_Joystick* joystick = controllers.AttachJoystick(1, 0);
    ASSERT_EQ(InputDeviceManager::CreateDevices(), 1);
    Vellmara::GetSettings().SetString("control_steering", "axis0_0");
    Vellmara::GetSettings().SetBoolean("control_steering_inverted", true);
    SDL_JoystickSetVirtualAxis(joystick, 0, -32768);
    InputDeviceManager::UpdateDevices();
    Build();
    Step();
    EXPECT_EQ(mController->mSteering, kFull);
}

TEST_F(PlayerRacecarControllerTest, UnboundOrMissingControlsStayAtRest)
{
    Vellmara::GetSettings() = Vellmara::GameSettings();
    Vellmara::GetSettings().SetString("control_throttle", "NoSuchKey");
    Build();
    for (const Key key : {Key::UpArrow, Key::DownArrow, Key::LeftArrow, Key::A, Key::Z, Key::X}) {
        InputState::SetKeyDown(key);
    }
    Step(30);
    EXPECT_EQ(mController->mSteering, kCentred);
    EXPECT_EQ(mController->mThrottle, 0);
    EXPECT_EQ(mController->mBrake, 0);
    EXPECT_EQ(mController->mShiftUp, 0);
    EXPECT_EQ(mController->mHandbrake, 0);
}

} // namespace
