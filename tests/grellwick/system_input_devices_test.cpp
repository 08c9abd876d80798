// Controllers through SDL virtual joysticks: no display or hardware needed.
#include "grellwick/system/gw_input_device_manager.h"

#include "support/test_support.h"
#include "virtual_controllers.h"

#include <SDL2/SDL.h>
#include <gtest/gtest.h>

namespace {

using Grellwick::System::InputDeviceManager;

class InputDevicesTest : public testing::Test {
protected:
    // These return the SDL handle, so tests can set the virtual buttons and axes that
    // UpdateDevices then reads.
    SDL_Joystick* AttachPad() { return mControllers.AttachPad(); }
    SDL_Joystick* AttachJoystick(int axes, int buttons) { return mControllers.AttachJoystick(axes, buttons); }

    VellmaraTest::VirtualControllers mControllers;
};

TEST_F(InputDevicesTest, WithoutControllersEveryQueryAnswersNothing)
{
    VellmaraTest::ErrorRecorder errors;
    // With nothing attached, zero devices are found, and every query below answers 0 or false
    // without reporting an error.
    EXPECT_EQ(InputDeviceManager::CreateDevices(), 0);
    InputDeviceManager::UpdateDevices();
    EXPECT_EQ(InputDeviceManager::GetButtonCount(0), 0);
    EXPECT_EQ(InputDeviceManager::GetAxisCount(0), 0);
    EXPECT_FALSE(InputDeviceManager::IsButtonDown(0, 0));
    EXPECT_FALSE(InputDeviceManager::IsButtonPressed(0, 0));
    EXPECT_EQ(InputDeviceManager::GetAxisValue(0, 0, 0), 0.0f);
    // Device 255 is out of range but reads 0 without an error. The third argument selects the
    // value range; only 0 and 1 are accepted.
    EXPECT_EQ(InputDeviceManager::GetAxisValue(255, 0, 1), 0.0f);
    EXPECT_TRUE(errors.Empty());

    EXPECT_EQ(InputDeviceManager::GetAxisValue(0, 0, 2), 0.0f);
    // Range 2 is rejected, returns 0 and is reported as an external error.
    EXPECT_TRUE(errors.Contains("gwExternalError: Invalid value for parameter range."));
}

TEST_F(InputDevicesTest, PadsComeBeforeJoysticks)
{
    // The joystick is attached first but is still numbered after the pads.
    AttachJoystick(3, 5);
    AttachPad();
    AttachPad();
    ASSERT_EQ(InputDeviceManager::CreateDevices(), 3);
    // Pads always show 14 buttons and 6 axes, whatever SDL reports.
    for (uint8 pad : {0, 1}) {
        EXPECT_EQ(InputDeviceManager::GetButtonCount(pad), 14);
        EXPECT_EQ(InputDeviceManager::GetAxisCount(pad), 6);
    }
    EXPECT_EQ(InputDeviceManager::GetButtonCount(2), 5);
    EXPECT_EQ(InputDeviceManager::GetAxisCount(2), 3);
}

TEST_F(InputDevicesTest, LargeJoystickIsCappedAndNeverReadOutOfRange)
{
    SDL_Joystick* joystick = AttachJoystick(10, 40);
    ASSERT_EQ(InputDeviceManager::CreateDevices(), 1);
    // The joystick has 40 buttons and 10 axes, but the manager keeps only 32 buttons and 8 axes.
    EXPECT_EQ(InputDeviceManager::GetButtonCount(0), 32);
    EXPECT_EQ(InputDeviceManager::GetAxisCount(0), 8);

    SDL_JoystickSetVirtualButton(joystick, 31, SDL_PRESSED);
    SDL_JoystickSetVirtualButton(joystick, 35, SDL_PRESSED);
    SDL_JoystickSetVirtualAxis(joystick, 7, 32767);
    SDL_JoystickSetVirtualAxis(joystick, 9, 32767);
    InputDeviceManager::UpdateDevices();
    EXPECT_TRUE(InputDeviceManager::IsButtonDown(0, 31));
    // Button 35 lies beyond the 32-button cap, so it reads up although SDL has it pressed.
    EXPECT_FALSE(InputDeviceManager::IsButtonDown(0, 35));
    EXPECT_FALSE(InputDeviceManager::IsButtonDown(0, 255));
    EXPECT_FLOAT_EQ(InputDeviceManager::GetAxisValue(0, 7, 0), 1.0f);
    // Axis 9 lies beyond the 8-axis cap, so it reads 0 although SDL has it at full.
    EXPECT_EQ(InputDeviceManager::GetAxisValue(0, 9, 0), 0.0f);
    EXPECT_EQ(InputDeviceManager::GetAxisValue(0, 255, 1), 0.0f);
}

TEST_F(InputDevicesTest, JoystickAxesSpanTheUnsignedRange)
{
    SDL_Joystick* joystick = AttachJoystick(2, 1);
    ASSERT_EQ(InputDeviceManager::CreateDevices(), 1);
    SDL_JoystickSetVirtualAxis(joystick, 0, -32768);
    SDL_JoystickSetVirtualAxis(joystick, 1, 32767);
    InputDeviceManager::UpdateDevices();
    // Range 0 maps -32768..32767 onto 0..1.
    EXPECT_EQ(InputDeviceManager::GetAxisValue(0, 0, 0), 0.0f);
    // Range 1 divides the raw value by 32767, so -32768 lands just below -1.
    EXPECT_FLOAT_EQ(InputDeviceManager::GetAxisValue(0, 0, 1), -32768.0f / 32767.0f);
    EXPECT_EQ(InputDeviceManager::GetAxisValue(0, 1, 0), 1.0f);
    EXPECT_EQ(InputDeviceManager::GetAxisValue(0, 1, 1), 1.0f);
}

TEST_F(InputDevicesTest, PadAxesFollowThePadLayout)
{
    SDL_Joystick* pad = AttachPad();
    ASSERT_EQ(InputDeviceManager::CreateDevices(), 1);
    // Pad axes 0 to 5 are left x, left y, right x, right y, left trigger and right trigger, in the
    // order they are set here.
    SDL_JoystickSetVirtualAxis(pad, SDL_CONTROLLER_AXIS_LEFTX, 0);
    SDL_JoystickSetVirtualAxis(pad, SDL_CONTROLLER_AXIS_LEFTY, -32768);
    SDL_JoystickSetVirtualAxis(pad, SDL_CONTROLLER_AXIS_RIGHTX, 32767);
    SDL_JoystickSetVirtualAxis(pad, SDL_CONTROLLER_AXIS_RIGHTY, 32767);
    SDL_JoystickSetVirtualAxis(pad, SDL_CONTROLLER_AXIS_TRIGGERLEFT, 32767);
    SDL_JoystickSetVirtualAxis(pad, SDL_CONTROLLER_AXIS_TRIGGERRIGHT, -32768);
    InputDeviceManager::UpdateDevices();

    // A stick at rest reads 32768.
    EXPECT_EQ(InputDeviceManager::GetAxisValue(0, 0, 1), 0.0f);
    EXPECT_FLOAT_EQ(InputDeviceManager::GetAxisValue(0, 0, 0), 32768.0f / 65535.0f);
    // Pushed up is the top of the range, pulled down the bottom.
    EXPECT_EQ(InputDeviceManager::GetAxisValue(0, 1, 0), 1.0f);
    EXPECT_EQ(InputDeviceManager::GetAxisValue(0, 2, 0), 1.0f);
    EXPECT_FLOAT_EQ(InputDeviceManager::GetAxisValue(0, 3, 0), 1.0f / 65535.0f);
    // A full trigger is 255 steps of 256, a released one 0.
    EXPECT_FLOAT_EQ(InputDeviceManager::GetAxisValue(0, 4, 0), 65280.0f / 65535.0f);
    // A trigger set to -32768 reads 0, the same as released.
    EXPECT_EQ(InputDeviceManager::GetAxisValue(0, 5, 0), 0.0f);
}

TEST_F(InputDevicesTest, PadButtonsFollowThePadOrder)
{
    SDL_Joystick* pad = AttachPad();
    ASSERT_EQ(InputDeviceManager::CreateDevices(), 1);
    const struct {
        SDL_GameControllerButton sdlButton;
        uint8 button;
    } order[] = {
        {SDL_CONTROLLER_BUTTON_DPAD_UP, 0},       {SDL_CONTROLLER_BUTTON_DPAD_DOWN, 1},     {SDL_CONTROLLER_BUTTON_DPAD_LEFT, 2},
        {SDL_CONTROLLER_BUTTON_DPAD_RIGHT, 3},    {SDL_CONTROLLER_BUTTON_START, 4},         {SDL_CONTROLLER_BUTTON_BACK, 5},
        {SDL_CONTROLLER_BUTTON_LEFTSTICK, 6},     {SDL_CONTROLLER_BUTTON_RIGHTSTICK, 7},    {SDL_CONTROLLER_BUTTON_LEFTSHOULDER, 8},
        {SDL_CONTROLLER_BUTTON_RIGHTSHOULDER, 9}, {SDL_CONTROLLER_BUTTON_A, 10},            {SDL_CONTROLLER_BUTTON_B, 11},
        {SDL_CONTROLLER_BUTTON_X, 12},            {SDL_CONTROLLER_BUTTON_Y, 13},
    };
    for (const auto& entry : order) {
        // One button at a time is pressed, and all 14 pad buttons are checked, so only the
        // expected one may read down. The release at 973 is picked up by the next iteration's
        // UpdateDevices together with the next press.
        SDL_JoystickSetVirtualButton(pad, entry.sdlButton, SDL_PRESSED);
        InputDeviceManager::UpdateDevices();
        for (uint8 button = 0; button < 14; ++button) {
            EXPECT_EQ(InputDeviceManager::IsButtonDown(0, button), button == entry.button)
                << "SDL button " << entry.sdlButton << ", pad button " << int(button);
        }
        SDL_JoystickSetVirtualButton(pad, entry.sdlButton, SDL_RELEASED);
    }
}

TEST_F(InputDevicesTest, ButtonIsPressedInExactlyOneFrame)
{
    SDL_Joystick* joystick = AttachJoystick(0, 2);
    ASSERT_EQ(InputDeviceManager::CreateDevices(), 1);
    SDL_JoystickSetVirtualButton(joystick, 1, SDL_PRESSED);
    InputDeviceManager::UpdateDevices();
    // The pressed edge holds only for the first UpdateDevices after the change. Down stays true
    // after that.
    EXPECT_TRUE(InputDeviceManager::IsButtonPressed(0, 1));
    InputDeviceManager::UpdateDevices();
    EXPECT_FALSE(InputDeviceManager::IsButtonPressed(0, 1));
    EXPECT_TRUE(InputDeviceManager::IsButtonDown(0, 1));
}

TEST_F(InputDevicesTest, AtMostEightDevicesAndFourPads)
{
    for (int pad = 0; pad < 5; ++pad) {
        AttachPad();
    }
    for (int joystick = 0; joystick < 5; ++joystick) {
        AttachJoystick(2, 2);
    }
    // Devices 0 to 3 are pads with 14 buttons. Devices 4 to 7 all show 2 buttons, so the fifth pad
    // is not among them.
    ASSERT_EQ(InputDeviceManager::CreateDevices(), 8);
    for (uint8 device = 0; device < 4; ++device) {
        EXPECT_EQ(InputDeviceManager::GetButtonCount(device), 14);
    }
    for (uint8 device = 4; device < 8; ++device) {
        EXPECT_EQ(InputDeviceManager::GetButtonCount(device), 2);
    }
    // Index 8 is past the last device and reads 0 buttons.
    EXPECT_EQ(InputDeviceManager::GetButtonCount(8), 0);
}

TEST_F(InputDevicesTest, UnpluggedPadKeepsItsStateWhileAJoystickReadsReleased)
{
    SDL_Joystick* pad = AttachPad();
    SDL_Joystick* joystick = AttachJoystick(1, 1);
    ASSERT_EQ(InputDeviceManager::CreateDevices(), 2);
    SDL_JoystickSetVirtualButton(pad, SDL_CONTROLLER_BUTTON_A, SDL_PRESSED);
    SDL_JoystickSetVirtualButton(joystick, 0, SDL_PRESSED);
    SDL_JoystickSetVirtualAxis(joystick, 0, 32767);
    InputDeviceManager::UpdateDevices();
    ASSERT_TRUE(InputDeviceManager::IsButtonDown(0, 10));
    ASSERT_TRUE(InputDeviceManager::IsButtonDown(1, 0));

    // Detaching runs from the highest index down, so the indices not yet detached stay the same.
    for (int index = SDL_NumJoysticks() - 1; index >= 0; --index) {
        SDL_JoystickDetachVirtual(index);
    }
    InputDeviceManager::UpdateDevices();
    // After the unplug, pad button 10 (A in the pad order) still reads down, while the joystick's
    // button reads up and its axis reads 0.
    EXPECT_TRUE(InputDeviceManager::IsButtonDown(0, 10));
    EXPECT_FALSE(InputDeviceManager::IsButtonDown(1, 0));
    EXPECT_EQ(InputDeviceManager::GetAxisValue(1, 0, 0), 0.0f);
}

TEST_F(InputDevicesTest, RecreationKeepsTheSameNumbering)
{
    AttachPad();
    SDL_Joystick* joystick = AttachJoystick(1, 1);
    ASSERT_EQ(InputDeviceManager::CreateDevices(), 2);
    // A second CreateDevices finds the same two devices, and the joystick is still index 1.
    ASSERT_EQ(InputDeviceManager::CreateDevices(), 2);
    SDL_JoystickSetVirtualButton(joystick, 0, SDL_PRESSED);
    InputDeviceManager::UpdateDevices();
    EXPECT_TRUE(InputDeviceManager::IsButtonDown(1, 0));
    InputDeviceManager::DestroyDevices();
    // After DestroyDevices, queries on former devices answer 0.
    EXPECT_EQ(InputDeviceManager::GetButtonCount(0), 0);
}

} // namespace
