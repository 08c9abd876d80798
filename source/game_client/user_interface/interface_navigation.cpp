/*
 * Turns this frame's key presses and standard-pad button presses into one set of navigation
 * commands, and moves a single focus along an ordered list of controls. ReadNavigationInput is
 * read once a frame and its result passed to FocusChain::Update. The chain then asks each control
 * whether it is focusable, enabled and visible, and tells the old and new holders of the focus
 * through SetFocused.
 */
#include "source/game_client/user_interface/interface_navigation.h"

#include "grellwick/system/gw_input_device_manager.h"
#include "grellwick/system/gw_input_state.h"
#include "source/game_client/user_interface/base_control_graphic.h"

#include <initializer_list>

namespace Vellmara::GameClient::UserInterface {

namespace {

using Grellwick::Input::Key;
using Grellwick::System::InputDevice;
using Grellwick::System::InputDeviceManager;
namespace InputState = Grellwick::Input::InputState;

// Button numbers of a standard pad as the framework reads it.
namespace PadButton {
constexpr uint8 kUp = 0;
constexpr uint8 kDown = 1;
constexpr uint8 kLeft = 2;
constexpr uint8 kRight = 3;
constexpr uint8 kBack = 5;
constexpr uint8 kLeftShoulder = 8;
constexpr uint8 kRightShoulder = 9;
constexpr uint8 kA = 10;
constexpr uint8 kB = 11;
} // namespace PadButton

// True as soon as any one of the keys has a press edge this frame; an empty list gives false.
bool AnyKeyPressed(std::initializer_list<Key> keys)
{
    for (Key key : keys) {
        if (InputState::IsKeyPressed(key)) {
            return true;
        }
    }
    return false;
}

// Devices with the standard pad's layout are read as pads; other joysticks
// number their buttons their own way and take no part.
bool IsPad(uint8 device)
{
    // Both counts must match, so a device with the right buttons but a different number of axes is
    // ignored.
    return InputDeviceManager::GetButtonCount(device) == InputDevice::sPadButtons &&
           InputDeviceManager::GetAxisCount(device) == InputDevice::sPadAxes;
}

bool AnyPadPressed(std::initializer_list<uint8> buttons)
{
    // Every connected device is scanned, so a press on any standard pad counts, and the first
    // match ends the search.
    for (uint8 device = 0; device < InputDeviceManager::GetDeviceCount(); ++device) {
        if (!IsPad(device)) {
            continue;
        }
        for (uint8 button : buttons) {
            if (InputDeviceManager::IsButtonPressed(device, button)) {
                return true;
            }
        }
    }
    return false;
}

} // namespace

NavigationInput ReadNavigationInput()
{
    const bool tab = InputState::IsKeyPressed(Key::Tab);
    // Shift is read as held and Tab as a fresh press, so Shift must already be down when Tab is
    // pressed to move back.
    const bool shift = InputState::IsKeyDown(Key::Shift);
    NavigationInput navigation;
    // Up and down can both be true in one frame; the focus chain then moves nowhere.
    navigation.previous = AnyKeyPressed({Key::UpArrow}) || (tab && shift) || AnyPadPressed({PadButton::kUp});
    navigation.next = AnyKeyPressed({Key::DownArrow}) || (tab && !shift) || AnyPadPressed({PadButton::kDown});
    navigation.decrease = AnyKeyPressed({Key::LeftArrow}) || AnyPadPressed({PadButton::kLeft});
    navigation.increase = AnyKeyPressed({Key::RightArrow}) || AnyPadPressed({PadButton::kRight});
    navigation.activate = AnyKeyPressed({Key::Enter, Key::NumpadEnter, Key::Space}) || AnyPadPressed({PadButton::kA});
    navigation.back = AnyKeyPressed({Key::Escape}) || AnyPadPressed({PadButton::kB, PadButton::kBack});
    navigation.previousTab = AnyKeyPressed({Key::PageUp}) || AnyPadPressed({PadButton::kLeftShoulder});
    navigation.nextTab = AnyKeyPressed({Key::PageDown}) || AnyPadPressed({PadButton::kRightShoulder});
    return navigation;
}

void FocusChain::Add(BaseControlGraphic* control) { mControls.push_back(control); }

void FocusChain::Update(const NavigationInput& navigation)
{
    // Neither or both pressed means no move.
    if (navigation.next == navigation.previous) {
        return;
    }
    const int step = navigation.next ? 1 : -1;
    const int count = static_cast<int>(mControls.size());
    // With nothing focused, next starts at the first control and previous at the last.
    const int start = mFocused >= 0 ? mFocused + step : (step > 0 ? 0 : count - 1);
    // When no control can take the focus, FindFocusable gives -1 and the focus is cleared.
    Focus(FindFocusable(start, step));
}

void FocusChain::ClearFocus() { Focus(-1); }

BaseControlGraphic* FocusChain::GetFocused() const
{
    // mControls only grows, so an index once found by FindFocusable stays inside the list.
    return mFocused >= 0 ? mControls[static_cast<size_t>(mFocused)] : nullptr;
}

int FocusChain::FindFocusable(int start, int step) const
{
    const int count = static_cast<int>(mControls.size());
    for (int tried = 0; tried < count; ++tried) {
        // Wraps any index into 0..count-1, negatives too: with 4 controls, start -1 gives 3 and
        // start 4 gives 0. Over count tries each control is checked once, the focused one last, so
        // a lone focusable control keeps the focus.
        const int index = ((start + step * tried) % count + count) % count;
        const BaseControlGraphic* control = mControls[static_cast<size_t>(index)];
        if (control->IsFocusable() && control->enabled && control->IsVisible()) {
            return index;
        }
    }
    return -1;
}

void FocusChain::Focus(int index)
{
    // The old holder is told before mFocused changes, since GetFocused reads it; focusing the same
    // index again sends false and then true.
    if (BaseControlGraphic* focused = GetFocused()) {
        focused->SetFocused(false);
    }
    mFocused = index;
    if (BaseControlGraphic* focused = GetFocused()) {
        focused->SetFocused(true);
    }
}

} // namespace Vellmara::GameClient::UserInterface
