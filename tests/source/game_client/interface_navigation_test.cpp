// Keyboard and controller navigation: the commands read from keys and a
// virtual pad, and the focus moving along a chain of controls.
#include "source/game_client/user_interface/base_control_graphic.h"
#include "source/game_client/user_interface/interface_navigation.h"

#include "grellwick/system/gw_input_state.h"
#include "tests/grellwick/virtual_controllers.h"

#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <string>
#include <vector>

namespace {

using Grellwick::Input::Key;
using Grellwick::System::InputDeviceManager;
using Vellmara::GameClient::UserInterface::BaseControlGraphic;
using Vellmara::GameClient::UserInterface::FocusChain;
using Vellmara::GameClient::UserInterface::NavigationInput;
using Vellmara::GameClient::UserInterface::ReadNavigationInput;
namespace InputState = Grellwick::Input::InputState;

class PlainControl : public BaseControlGraphic {
public:
    // Focusable by default, so only a control built with false refuses the focus.
    explicit PlainControl(bool focusable = true) : mFocusable(focusable) {}
    void OnRender() override {}
    bool IsFocusable() const override { return mFocusable; }

private:
    // Set once by the constructor and never changed, so a control's focusability is fixed for its
    // life.
    bool mFocusable;
};

// The commands as a word, one letter each, for readable comparisons.
std::string Letters(const NavigationInput& navigation)
{
    // Empty when no command is set.
    std::string letters;
    // The fixed order p n - + a b < > sets the order of the letters, so previous with activate
    // reads "pa" and never "ap".
    const std::array<std::pair<bool, char>, 8> flags = {{{navigation.previous, 'p'}, {navigation.next, 'n'},
        {navigation.decrease, '-'}, {navigation.increase, '+'}, {navigation.activate, 'a'}, {navigation.back, 'b'},
        {navigation.previousTab, '<'}, {navigation.nextTab, '>'}}};
    for (const auto& [set, letter] : flags) {
        if (set) {
            letters += letter;
        }
    }
    return letters;
}

// true gives an input with only next set, false one with only previous set; every other command
// stays false.
NavigationInput Press(bool next) { return next ? NavigationInput{.next = true} : NavigationInput{.previous = true}; }

class InterfaceNavigationTest : public testing::Test {
protected:
    // InputState keeps its keys between calls, so clearing them on both sides stops one test's
    // keys from reaching the next.
    void SetUp() override { InputState::ClearAllKeys(); }
    void TearDown() override { InputState::ClearAllKeys(); }

    // One main-loop iteration in which the keys go down.
    static NavigationInput PressKeys(const std::vector<Key>& keys)
    {
        // Clearing before Refresh leaves the previous frame with no keys down, so each key set
        // below reads as newly down and counts as a press.
        InputState::ClearAllKeys();
        InputState::Refresh();
        for (Key key : keys) {
            InputState::SetKeyDown(key);
        }
        return ReadNavigationInput();
    }
};

TEST_F(InterfaceNavigationTest, KeysGiveTheirCommandsOnlyInTheFrameTheyGoDown)
{
    // Shift with Tab is expected to give only "p", not "pn", and Key::A no command at all.
    const struct {
        std::vector<Key> keys;
        std::string expected;
    } cases[] = {
        {{Key::UpArrow}, "p"}, {{Key::DownArrow}, "n"}, {{Key::Tab}, "n"}, {{Key::Shift, Key::Tab}, "p"},
        {{Key::LeftArrow}, "-"}, {{Key::RightArrow}, "+"}, {{Key::Enter}, "a"}, {{Key::NumpadEnter}, "a"},
        {{Key::Space}, "a"}, {{Key::Escape}, "b"}, {{Key::PageUp}, "<"}, {{Key::PageDown}, ">"}, {{Key::A}, ""},
    };
    for (const auto& test : cases) {
        EXPECT_EQ(Letters(PressKeys(test.keys)), test.expected) << test.expected;
        // Held into the next frame: no new press.
        InputState::Refresh();
        // After Refresh the key is still down but was already down in the previous frame, so the
        // same keys must now give no command.
        EXPECT_EQ(Letters(ReadNavigationInput()), "") << test.expected;
    }
}

TEST_F(InterfaceNavigationTest, PadButtonsGiveTheirCommands)
{
    VellmaraTest::VirtualControllers controllers;
    SDL_Joystick* pad = controllers.AttachPad();
    // A joystick of another layout takes no part.
    SDL_Joystick* stick = controllers.AttachJoystick(2, 16);
    // Both devices are created, so the stick takes part in the reading and still must add no
    // command.
    ASSERT_EQ(InputDeviceManager::CreateDevices(), 2);
    const struct {
        SDL_GameControllerButton button;
        std::string expected;
    } cases[] = {
        {SDL_CONTROLLER_BUTTON_DPAD_UP, "p"}, {SDL_CONTROLLER_BUTTON_DPAD_DOWN, "n"},
        {SDL_CONTROLLER_BUTTON_DPAD_LEFT, "-"}, {SDL_CONTROLLER_BUTTON_DPAD_RIGHT, "+"}, {SDL_CONTROLLER_BUTTON_A, "a"},
        {SDL_CONTROLLER_BUTTON_B, "b"}, {SDL_CONTROLLER_BUTTON_BACK, "b"}, {SDL_CONTROLLER_BUTTON_LEFTSHOULDER, "<"},
        {SDL_CONTROLLER_BUTTON_RIGHTSHOULDER, ">"}, {SDL_CONTROLLER_BUTTON_Y, ""},
    };
    // Each button is pressed and then released with an UpdateDevices between; B and BACK both give
    // back, and Y gives nothing.
    for (const auto& test : cases) {
        SDL_JoystickSetVirtualButton(pad, test.button, SDL_PRESSED);
        InputDeviceManager::UpdateDevices();
        EXPECT_EQ(Letters(ReadNavigationInput()), test.expected) << test.button;
        SDL_JoystickSetVirtualButton(pad, test.button, SDL_RELEASED);
        InputDeviceManager::UpdateDevices();
        EXPECT_EQ(Letters(ReadNavigationInput()), "") << test.button;
    }
    // All sixteen of the stick's buttons down at once still give no command.
    for (int button = 0; button < 16; ++button) {
        SDL_JoystickSetVirtualButton(stick, button, SDL_PRESSED);
    }
    InputDeviceManager::UpdateDevices();
    EXPECT_EQ(Letters(ReadNavigationInput()), "");
}

TEST_F(InterfaceNavigationTest, FocusMovesAlongTheChainPassingOverWhatCannotTakeIt)
{
    PlainControl first;
    PlainControl label(false);
    PlainControl disabled;
    disabled.enabled = false;
    PlainControl hidden;
    hidden.SetVisible(false);
    PlainControl last;
    FocusChain chain;
    // The chain keeps the order of the Add calls: first, then three controls that cannot take the
    // focus, then last.
    for (PlainControl* control : {&first, &label, &disabled, &hidden, &last}) {
        chain.Add(control);
    }
    EXPECT_EQ(chain.GetFocused(), nullptr);

    // Each step: next or previous, and the control that then has the focus.
    const std::vector<std::pair<bool, PlainControl*>> steps = {
        {true, &first}, {true, &last}, {true, &first}, {false, &last}, {false, &first}};
    // Next from nothing gives first; next skips label, disabled and hidden to reach last; next
    // from last wraps to first, and previous from first wraps to last.
    for (const auto& [next, expected] : steps) {
        chain.Update(Press(next));
        EXPECT_EQ(chain.GetFocused(), expected);
        // Exactly one control reports IsFocused after each step, so the chain clears the old
        // control's flag as it sets the new one.
        for (PlainControl* control : {&first, &label, &disabled, &hidden, &last}) {
            EXPECT_EQ(control->IsFocused(), control == expected);
        }
    }
    // No command, or both at once, leaves the focus where it is.
    chain.Update(NavigationInput{});
    // Previous and next at once cancel, just as no command does.
    chain.Update(NavigationInput{.previous = true, .next = true});
    EXPECT_EQ(chain.GetFocused(), &first);

    // ClearFocus clears the control's flag as well as the chain's pointer.
    chain.ClearFocus();
    EXPECT_FALSE(first.IsFocused());
    EXPECT_EQ(chain.GetFocused(), nullptr);
    // With nothing focused, previous starts from the end.
    chain.Update(Press(false));
    EXPECT_EQ(chain.GetFocused(), &last);
}

TEST_F(InterfaceNavigationTest, AChainWithNothingToFocusKeepsNoFocus)
{
    FocusChain empty;
    // An empty chain is expected to stay without focus instead of failing.
    empty.Update(Press(true));
    EXPECT_EQ(empty.GetFocused(), nullptr);

    PlainControl label(false);
    FocusChain labels;
    labels.Add(&label);
    // A chain holding only controls that cannot take the focus also ends with nothing focused.
    labels.Update(Press(false));
    EXPECT_EQ(labels.GetFocused(), nullptr);
    EXPECT_FALSE(label.IsFocused());
}

} // namespace
