// Binding names: the key-name table, turning a name into an input action
// (keys, virtual controllers' buttons and axes), refused names from a damaged
// settings file, display names, capturing the next input a player touches,
// and names kept in "settings.cfg" and read back.
#include "source/core/input/key_binder.h"

#include "grellwick/system/gw_input_device_manager.h"
#include "grellwick/system/gw_input_state.h"
#include "grellwick/virtual_controllers.h"
#include "source/core/game_settings.h"
#include "support/log_capture.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

namespace {

using Corvanix::Core::Input::KeyBinder;
using Corvanix::Core::Input::KeyNameRecord;
using Corvanix::Core::Input::KeyNameTable;
using Grellwick::Game::InputAction;
using Grellwick::Input::Key;
using Grellwick::System::InputDeviceManager;
namespace InputState = Grellwick::Input::InputState;

constexpr float kStep = 0.01f;

class KeyBinderTest : public testing::Test {
protected:
    void SetUp() override { InputState::ClearAllKeys(); }
    void TearDown() override { InputState::ClearAllKeys(); }

    // Joysticks of 8 axes and 12 buttons, each axis at rest in the middle.
    std::vector<SDL_Joystick*> AttachJoysticks(int count)
    {
        std::vector<SDL_Joystick*> joysticks;
        for (int index = 0; index < count; ++index) {
            joysticks.push_back(mControllers.AttachJoystick(8, 12));
        }
        EXPECT_EQ(InputDeviceManager::CreateDevices(), count);
        for (SDL_Joystick* joystick : joysticks) {
            for (int axis = 0; axis < 8; ++axis) {
                SDL_JoystickSetVirtualAxis(joystick, axis, 0);
            }
        }
        InputDeviceManager::UpdateDevices();
        return joysticks;
    }

    // One frame as the game reads its input: devices, then a fixed step's pass.
    static void Pass()
    {
        InputDeviceManager::UpdateDevices();
        InputAction::UpdateAllForSimulate(kStep);
    }

    VellmaraTest::VirtualControllers mControllers;
};

TEST_F(KeyBinderTest, TableNamesEveryKeyOnceWithUniqueLongNames)
{
    std::set<int32> codes;
    std::set<std::string_view> longNames;
    for (const KeyNameRecord& record : KeyNameTable) {
        codes.insert(static_cast<int32>(record.keyCode));
        longNames.insert(record.longName);
        // Controller names are never shadowed by a key.
        EXPECT_FALSE(record.longName.starts_with("j") || record.longName.starts_with("axis")) << record.longName;
    }
    EXPECT_EQ(codes.size(), KeyNameTable.size());
    EXPECT_EQ(*codes.rbegin(), 109);
    EXPECT_EQ(longNames.size(), KeyNameTable.size());

    KeyBinder binder;
    const std::pair<Key, const char*> names[] = {
        {Key::Slash, "Slash"}, {Key::Backslash, "Backslash"}, {Key::NumberLockModifier, "NumberLockModifier"},
        {Key::Numpad7, "Numpad7"}, {Key::F12, "F12"}, {Key::Invalid, "InvalidKey"}};
    for (const auto& [key, name] : names) {
        binder.mKey = key;
        EXPECT_EQ(binder.GetBindingName(), name);
    }
    // A device with neither a button nor an axis names nothing.
    binder.mKey = Key::Invalid;
    binder.mDevice = 3;
    EXPECT_EQ(binder.GetBindingName(), "InvalidKey");
    binder.mButton = 11;
    EXPECT_EQ(binder.GetBindingName(), "j3_11");
}

TEST_F(KeyBinderTest, DisplayNamesAreShortNamesOrTheControllerNameItself)
{
    const std::pair<const char*, const char*> cases[] = {
        {"NumberLock", "NumLock"}, {"UpArrow", "Up"}, {"Escape", "Esc"}, {"Numpad4", "NP4"}, {"Tilde", "~"},
        {"Backslash", "\\"}, {"A", "A"}, {"axis0_1", "axis0_1"}, {"j2_11", "j2_11"}, {"Left", "---"}, {"", "---"}};
    for (const auto& [name, shown] : cases) {
        EXPECT_EQ(KeyBinder::GetDisplayName(name), shown) << name;
    }
    EXPECT_EQ(KeyBinder::MakeButtonBindingName(0, 3), "j0_3");
    EXPECT_EQ(KeyBinder::MakeAxisBindingName(1, 5), "axis1_5");
    EXPECT_EQ(KeyBinder::MakeAxisBindingName(7, 255), "axis7_255");
}

TEST_F(KeyBinderTest, KeyNamesBindTheirKeyAndShortNamesBindNothing)
{
    InputAction arrow = KeyBinder::ActionFromName("LeftArrow", false);
    InputAction shortName = KeyBinder::ActionFromName("Left", false);
    InputAction empty = KeyBinder::ActionFromName("", false);
    InputAction numberLock = KeyBinder::ActionFromName("NumberLock", false);
    InputState::SetKeyDown(Key::LeftArrow);
    InputState::SetKeyDown(Key::NumberLock);
    Pass();
    EXPECT_TRUE(arrow.IsDown());
    EXPECT_TRUE(numberLock.IsDown());
    EXPECT_FALSE(shortName.IsDown());
    EXPECT_FALSE(empty.IsDown());
    EXPECT_EQ(shortName.GetValue(), 0.0f);
}

TEST_F(KeyBinderTest, ControllerNamesBindTheirDeviceButtonOrAxis)
{
    const std::vector<SDL_Joystick*> joysticks = AttachJoysticks(3);
    InputAction button = KeyBinder::ActionFromName("j2_11", false);
    InputAction axis = KeyBinder::ActionFromName("axis0_3", false);
    InputAction inverted = KeyBinder::ActionFromName("axis0_3", true);
    // Too short to name a number: no binding.
    InputAction shortButton = KeyBinder::ActionFromName("j0_", false);
    InputAction shortAxis = KeyBinder::ActionFromName("axis0_", false);

    SDL_JoystickSetVirtualButton(joysticks[1], 11, SDL_PRESSED);
    SDL_JoystickSetVirtualButton(joysticks[0], 0, SDL_PRESSED);
    SDL_JoystickSetVirtualAxis(joysticks[0], 0, 32767);
    SDL_JoystickSetVirtualAxis(joysticks[0], 3, 32767);
    Pass();
    EXPECT_FALSE(button.IsDown());
    EXPECT_EQ(axis.GetValue(), 1.0f);
    EXPECT_EQ(inverted.GetValue(), 0.0f);
    EXPECT_FALSE(shortButton.IsDown());
    EXPECT_FALSE(shortAxis.IsDown());
    EXPECT_EQ(shortAxis.GetValue(), 0.0f);

    SDL_JoystickSetVirtualButton(joysticks[2], 11, SDL_PRESSED);
    Pass();
    EXPECT_TRUE(button.IsDown());
}

// Names a damaged or hand-edited settings file may hold: each is refused with
// a warning instead of being narrowed into another device, button or axis.
TEST_F(KeyBinderTest, NumbersOutOfRangeAreRefusedForTheFallback)
{
    VellmaraTest::ErrorRecorder errors;
    const std::vector<SDL_Joystick*> joysticks = AttachJoysticks(1);
    for (int button = 0; button < 12; ++button) {
        SDL_JoystickSetVirtualButton(joysticks[0], button, SDL_PRESSED);
    }
    for (int axis = 0; axis < 8; ++axis) {
        SDL_JoystickSetVirtualAxis(joysticks[0], axis, 32767);
    }
    for (const char* name : {"axis-1_0", "axis0_-1", "axis9_0", "axis0_8", "axis12_3", "j8_0", "j-1_0", "j0_32",
                             "j0_-5", "j0_99999999999"}) {
        SCOPED_TRACE(name);
        VellmaraTest::LogCapture log("refused.log", "Gameplay");
        InputAction refused = KeyBinder::ActionFromName(name, false);
        Pass();
        EXPECT_FALSE(refused.IsDown());
        EXPECT_EQ(refused.GetValue(), 0.0f);
        EXPECT_TRUE(log.Contains(std::string("Warning: The binding name \"") + name + "\" is refused"));
        EXPECT_EQ(KeyBinder::CheckedBindingName(name, "UpArrow"), "UpArrow");
        EXPECT_TRUE(log.Contains("\"UpArrow\" is used instead."));
    }
    EXPECT_TRUE(errors.Empty());
    std::filesystem::remove("refused.log");
    // Names that are not refused stay, bound or not.
    for (const char* name : {"axis7_7", "j7_31", "LeftArrow", "Left", ""}) {
        EXPECT_EQ(KeyBinder::CheckedBindingName(name, "UpArrow"), name);
    }
}

TEST_F(KeyBinderTest, CaptureTakesTheFirstKeyOfTheList)
{
    KeyBinder binder;
    EXPECT_FALSE(binder.CaptureBinding());
    EXPECT_EQ(binder.GetBindingName(), "InvalidKey");

    // Not in the list: function keys, Escape, the modifiers.
    InputState::SetKeyDown(Key::F1);
    InputState::SetKeyDown(Key::Escape);
    InputState::SetKeyDown(Key::LeftShift);
    EXPECT_FALSE(binder.CaptureBinding());

    InputState::SetKeyDown(Key::Z);
    InputState::SetKeyDown(Key::A);
    ASSERT_TRUE(binder.CaptureBinding());
    EXPECT_EQ(binder.GetBindingName(), "A");
    EXPECT_EQ(binder.mDevice, Grellwick::InvalidByteValue);

    // A key held from the previous frame is not pressed again (the process's
    // first refresh clears every key: have it done first).
    InputState::Refresh();
    InputState::ClearAllKeys();
    InputState::SetKeyDown(Key::A);
    ASSERT_TRUE(binder.CaptureBinding());
    InputState::Refresh();
    EXPECT_TRUE(InputState::IsKeyDown(Key::A));
    EXPECT_FALSE(binder.CaptureBinding());
    EXPECT_EQ(binder.mKey, Key::Invalid);
}

TEST_F(KeyBinderTest, CaptureTakesAControllerButtonBeforeItsAxes)
{
    const std::vector<SDL_Joystick*> joysticks = AttachJoysticks(2);
    KeyBinder binder;
    binder.ReadAxes();
    EXPECT_EQ(binder.mAxisSnapshot[2 * KeyBinder::kMaximumAxes], KeyBinder::kUnreadAxisValue);
    EXPECT_FALSE(binder.CaptureBinding());

    SDL_JoystickSetVirtualButton(joysticks[1], 4, SDL_PRESSED);
    SDL_JoystickSetVirtualButton(joysticks[0], 2, SDL_PRESSED);
    SDL_JoystickSetVirtualAxis(joysticks[0], 1, 32767);
    InputDeviceManager::UpdateDevices();
    ASSERT_TRUE(binder.CaptureBinding());
    EXPECT_EQ(binder.GetBindingName(), "j0_2");

    // The buttons are held now; the moved axis is next.
    InputDeviceManager::UpdateDevices();
    ASSERT_TRUE(binder.CaptureBinding());
    EXPECT_EQ(binder.GetBindingName(), "axis0_1");
    EXPECT_EQ(binder.mButton, Grellwick::InvalidByteValue);
    // The capture took a fresh snapshot: the same position is no movement.
    EXPECT_FALSE(binder.CaptureBinding());
}

TEST_F(KeyBinderTest, AnAxisMustMoveByMoreThanATenth)
{
    const std::vector<SDL_Joystick*> joysticks = AttachJoysticks(1);
    KeyBinder binder;
    binder.ReadAxes();
    // 6553 of 65535 is just under a tenth of the range, 6554 just over.
    SDL_JoystickSetVirtualAxis(joysticks[0], 5, 6553);
    InputDeviceManager::UpdateDevices();
    EXPECT_FALSE(binder.CaptureBinding());
    SDL_JoystickSetVirtualAxis(joysticks[0], 5, 6554);
    InputDeviceManager::UpdateDevices();
    ASSERT_TRUE(binder.CaptureBinding());
    EXPECT_EQ(binder.GetBindingName(), "axis0_5");
}

TEST_F(KeyBinderTest, AControllerConnectedAfterTheSnapshotIsCapturedAtOnce)
{
    KeyBinder binder;
    binder.ReadAxes();
    AttachJoysticks(1);
    ASSERT_TRUE(binder.CaptureBinding());
    EXPECT_EQ(binder.GetBindingName(), "axis0_0");
}

// Bindings kept in "settings.cfg" come back as the same names and bind the
// same inputs.
TEST_F(KeyBinderTest, BindingsRoundTripThroughTheSettingsFile)
{
    const std::vector<SDL_Joystick*> joysticks = AttachJoysticks(2);
    Vellmara::GameSettings saved;
    saved.SetDefaults();
    saved.SetString("control_steering", KeyBinder::MakeAxisBindingName(1, 2));
    saved.SetBoolean("control_steering_inverted", true);
    saved.SetString("control_shift_up", KeyBinder::MakeButtonBindingName(0, 11));
    saved.SetString("control_handbrake", "NumberLock");
    saved.SaveToFile("settings.cfg");

    Vellmara::GameSettings loaded;
    loaded.LoadFromFile("settings.cfg");
    std::filesystem::remove("settings.cfg");
    EXPECT_EQ(loaded.GetString("control_steering", ""), "axis1_2");
    EXPECT_EQ(loaded.GetString("control_shift_up", ""), "j0_11");
    EXPECT_EQ(loaded.GetString("control_brake", ""), "DownArrow");

    InputAction steering = KeyBinder::ActionFromName(loaded.GetString("control_steering", ""),
                                                     loaded.GetBoolean("control_steering_inverted", false));
    InputAction shiftUp = KeyBinder::ActionFromName(loaded.GetString("control_shift_up", ""), false);
    InputAction handbrake = KeyBinder::ActionFromName(loaded.GetString("control_handbrake", ""), false);
    SDL_JoystickSetVirtualAxis(joysticks[1], 2, -32768);
    SDL_JoystickSetVirtualButton(joysticks[0], 11, SDL_PRESSED);
    InputState::SetKeyDown(Key::NumberLock);
    Pass();
    EXPECT_EQ(steering.GetValue(), 1.0f);
    EXPECT_TRUE(shiftUp.IsDown());
    EXPECT_TRUE(handbrake.IsDown());
}

} // namespace
