// Input actions over the process-wide key state and a virtual SDL joystick,
// with a converter that counts what it is asked.
#include "grellwick/system/gw_input_action.h"
#include "grellwick/system/gw_input_device_manager.h"
#include "grellwick/system/gw_input_state.h"
#include "support/test_support.h"

#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <memory>

namespace {

using Grellwick::Game::InputAction;
using Grellwick::Input::Key;
using Grellwick::System::InputDeviceManager;
namespace InputState = Grellwick::Input::InputState;

// Digital signals ramp by 0.25 per call; analog values pass through.
class CountingConverter : public Grellwick::Game::InputSignalConverterInterface {
public:
    // Each call moves the ramp 0.25 toward 1 while down and toward 0 while up, clamped to 0..1.
    // Four calls while held take it from 0 to 1. The second argument is ignored.
    float ConvertDigitalSignal(bool isDown, float) override
    {
        ++digitalCalls;
        ramp = std::clamp(ramp + (isDown ? 0.25f : -0.25f), 0.0f, 1.0f);
        return ramp;
    }
    // A value above 0.9 counts as down.
    bool IsAnalogSignalDown(float value, float) override
    {
        ++analogDownCalls;
        return value > 0.9f;
    }
    float ConvertAnalogSignal(float value, float) override
    {
        ++analogCalls;
        return value;
    }
    // The value is mirrored within 0..1, so an axis reading 0 becomes 1.
    float InvertAnalogSignal(float value) override
    {
        ++invertCalls;
        return 1.0f - value;
    }

    // These counters let tests check which bindings were converted and how often. The ramp value
    // persists across calls.
    int digitalCalls = 0;
    int analogDownCalls = 0;
    int analogCalls = 0;
    int invertCalls = 0;
    // This is shared by every action using this converter, so separate actions would step one ramp
    // together.
    float ramp = 0.0f;
};

// One pass of each kind, as a frame with one fixed step makes them.
void RunFrame()
{
    // Each pass updates every live action once. Press and release edges are tracked separately for
    // the simulate slot and the update slot.
    InputAction::UpdateAllForSimulate(0.01f);
    InputAction::UpdateAllForUpdate(0.016f);
}

class InputActionTest : public testing::Test {
protected:
    // Key state is process-wide, so it is cleared before and after each test to keep tests
    // independent.
    void SetUp() override { InputState::ClearAllKeys(); }
    void TearDown() override
    {
        InputState::ClearAllKeys();
        // This runs only when a joystick was attached. The manager's devices are destroyed before
        // the test's own handle is closed, then virtual device 0 is detached, and last the
        // subsystems are shut down.
        if (mJoystick != nullptr) {
            InputDeviceManager::DestroyDevices();
            SDL_JoystickClose(mJoystick);
            SDL_JoystickDetachVirtual(0);
            SDL_QuitSubSystem(SDL_INIT_JOYSTICK | SDL_INIT_GAMECONTROLLER);
        }
    }

    // Device 0: one axis, resting at the bottom of its range (0.0).
    void AttachJoystick()
    {
        ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_JOYSTICK | SDL_INIT_GAMECONTROLLER), 0) << SDL_GetError();
        // The device is a flight stick with 1 axis, 1 button and 0 hats. It becomes joystick index
        // 0, and the manager must find exactly that one device.
        ASSERT_EQ(SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_FLIGHT_STICK, 1, 1, 0), 0) << SDL_GetError();
        mJoystick = SDL_JoystickOpen(0);
        ASSERT_EQ(InputDeviceManager::CreateDevices(), 1);
        // -32768 is the bottom of the signed range, which the manager reads as 0.0.
        MoveAxis(-32768);
    }

    void MoveAxis(int16 value)
    {
        SDL_JoystickSetVirtualAxis(mJoystick, 0, value);
        // The manager reads SDL only in UpdateDevices, so the new value is visible to the next
        // action pass.
        InputDeviceManager::UpdateDevices();
    }

    SDL_Joystick* mJoystick = nullptr;
};

TEST_F(InputActionTest, ActionWithoutBindingsNeverChanges)
{
    InputAction action;
    for (int frame = 0; frame < 3; ++frame) {
        RunFrame();
        EXPECT_FALSE(action.IsDown());
        EXPECT_FALSE(action.IsPressed());
        EXPECT_FALSE(action.IsReleased());
        EXPECT_EQ(action.GetValue(), 0.0f);
    }
}

TEST_F(InputActionTest, PressAndReleaseAreSeenOncePerSlot)
{
    InputAction action(Key::Space);
    InputState::SetKeyDown(Key::Space);
    InputAction::UpdateAllForSimulate(0.01f);
    EXPECT_TRUE(action.IsPressed());
    InputAction::UpdateAllForUpdate(0.016f);
    // The press set in the simulate pass is seen again in the update pass of the same frame. The
    // next frame clears it in both.
    EXPECT_TRUE(action.IsPressed());
    EXPECT_EQ(action.GetValue(), 1.0f);
    RunFrame();
    EXPECT_TRUE(action.IsDown());
    EXPECT_FALSE(action.IsPressed());

    InputState::SetKeyUp(Key::Space);
    InputAction::UpdateAllForSimulate(0.01f);
    EXPECT_TRUE(action.IsReleased());
    InputAction::UpdateAllForUpdate(0.016f);
    EXPECT_TRUE(action.IsReleased());
    EXPECT_EQ(action.GetValue(), 0.0f);
    RunFrame();
    EXPECT_FALSE(action.IsReleased());
}

TEST_F(InputActionTest, EarlierKeyTakesOverWhenTheLaterIsReleased)
{
    InputAction action(Key::A);
    action.AddKeyBinding(Key::B);
    InputState::SetKeyDown(Key::A);
    InputState::SetKeyDown(Key::B);
    RunFrame();
    InputState::SetKeyUp(Key::B);
    RunFrame();
    // B is released, but A is still held, so the action stays down at full value.
    EXPECT_TRUE(action.IsDown());
    EXPECT_EQ(action.GetValue(), 1.0f);
}

TEST_F(InputActionTest, ReleasedDriverKeepsFeedingItsConverter)
{
    CountingConverter ramp;
    InputAction action(Key::W);
    action.AddKeyBinding(Key::S);
    action.SetSignalConverter(&ramp);
    InputState::SetKeyDown(Key::W);
    RunFrame();
    RunFrame();
    // Two frames make four digital calls, taking the ramp from 0 up to 1.
    EXPECT_EQ(action.GetValue(), 1.0f);
    // Only the driving binding is converted: W, twice per frame.
    EXPECT_EQ(ramp.digitalCalls, 4);
    InputState::SetKeyUp(Key::W);
    InputAction::UpdateAllForSimulate(0.01f);
    // After release, W still drives, so each pass steps the ramp down: 1.0, then 0.75, then 0.5.
    // The action reports up even though its value is not 0.
    EXPECT_EQ(action.GetValue(), 0.75f);
    InputAction::UpdateAllForUpdate(0.016f);
    EXPECT_EQ(action.GetValue(), 0.5f);
    EXPECT_FALSE(action.IsDown());

    // Back to the default converter: plain 1 and 0.
    action.SetSignalConverter(nullptr);
    InputState::SetKeyDown(Key::S);
    RunFrame();
    EXPECT_EQ(action.GetValue(), 1.0f);
    EXPECT_EQ(ramp.digitalCalls, 6);
}

TEST_F(InputActionTest, MovingAxisAndPressedKeyTakeTurnsDriving)
{
    AttachJoystick();
    InputAction action(Key::UpArrow);
    action.AddControllerAxisBinding(0, 0, false);
    RunFrame();
    EXPECT_EQ(action.GetValue(), 0.0f);

    MoveAxis(-10000);
    RunFrame();
    // The default conversion maps raw -10000 to (-10000 + 32768) / 65535, about 0.347.
    EXPECT_NEAR(action.GetValue(), 22768.0f / 65535.0f, 0.0001f);
    EXPECT_FALSE(action.IsDown());

    // The key drives while held and the axis rests.
    InputState::SetKeyDown(Key::UpArrow);
    RunFrame();
    EXPECT_EQ(action.GetValue(), 1.0f);
    EXPECT_TRUE(action.IsDown());

    // An axis later in order that keeps moving wins over the held key.
    MoveAxis(32767);
    InputAction::UpdateAllForSimulate(0.01f);
    // 32767 maps to (32767 + 32768) / 65535 = 1.0. The axis drives because it moved.
    EXPECT_EQ(action.GetValue(), 1.0f);
    MoveAxis(16000);
    InputAction::UpdateAllForSimulate(0.01f);
    // 16000 maps to 48768 / 65535, about 0.744. This is below the held key's 1.0, yet the moving
    // axis still drives.
    EXPECT_NEAR(action.GetValue(), 48768.0f / 65535.0f, 0.0001f);
    // Held key and resting axis: the key drives again.
    InputAction::UpdateAllForSimulate(0.01f);
    EXPECT_EQ(action.GetValue(), 1.0f);
}

TEST_F(InputActionTest, InvertedAxisAtRestStartsOutDriving)
{
    AttachJoystick();
    CountingConverter counting;
    InputAction action;
    action.AddControllerAxisBinding(0, 0, true);
    action.SetSignalConverter(&counting);
    InputAction::UpdateAllForSimulate(0.01f);
    // At rest the axis reads 0. Inverting it gives 1, so the first pass already reports a press.
    EXPECT_EQ(action.GetValue(), 1.0f);
    EXPECT_TRUE(action.IsPressed());
    // The inversion happens once and the analog conversion once. The digital converter is never
    // asked, since the binding is an axis.
    EXPECT_EQ(counting.invertCalls, 1);
    EXPECT_EQ(counting.analogCalls, 1);
    EXPECT_EQ(counting.digitalCalls, 0);
}

TEST_F(InputActionTest, AxisOfAMissingDeviceReadsZero)
{
    InputAction plain;
    plain.AddControllerAxisBinding(5, 0, false);
    InputAction inverted;
    inverted.AddControllerAxisBinding(5, 0, true);
    // A button on the missing device 5 also never reads down, so the plain action stays up.
    plain.AddControllerButtonBinding(5, 40);
    RunFrame();
    EXPECT_EQ(plain.GetValue(), 0.0f);
    EXPECT_FALSE(plain.IsDown());
    // The missing axis reads 0, and inverting it gives 1, so the inverted action is down.
    EXPECT_EQ(inverted.GetValue(), 1.0f);
    EXPECT_TRUE(inverted.IsDown());
}

TEST_F(InputActionTest, EveryLiveActionUpdatesOncePerPass)
{
    CountingConverter first;
    CountingConverter last;
    auto a = std::make_unique<InputAction>(Key::F1);
    auto b = std::make_unique<InputAction>(Key::F1);
    auto c = std::make_unique<InputAction>(Key::F1);
    a->SetSignalConverter(&first);
    c->SetSignalConverter(&last);
    InputState::SetKeyDown(Key::F1);
    RunFrame();
    // b is destroyed between frames. a and c are still each updated once per pass, two calls per
    // frame.
    b.reset();
    RunFrame();
    EXPECT_EQ(first.digitalCalls, 4);
    EXPECT_EQ(last.digitalCalls, 4);

    // A copy is an action of its own, with the same state to start from.
    InputAction copy(*c);
    EXPECT_TRUE(copy.IsDown());
    copy.SetSignalConverter(nullptr);
    RunFrame();
    // The copy has no converter, so only c adds 2 calls per frame to last.
    EXPECT_EQ(last.digitalCalls, 6);
    EXPECT_EQ(copy.GetValue(), 1.0f);
    InputAction assigned;
    assigned = copy;
    InputState::SetKeyUp(Key::F1);
    RunFrame();
    // The assigned action inherited the copy's down state, so releasing F1 shows a release edge on
    // both.
    EXPECT_TRUE(assigned.IsReleased());
    EXPECT_TRUE(copy.IsReleased());
}

} // namespace
