/*
 * Implements the game pad's queries and its per-frame refresh. GetAxis and IsButtonPressed read
 * the arrays that Update fills. Update first moves each button's current state into previous, then
 * calls the derived RefreshState. In GamepadController, RefreshState reads the bound input
 * actions. Out-of-range indices are reported through TriggerError and answered with a neutral
 * value.
 */
#include "kel/express/kel_gamepad_controller.h"

#include "grellwick/core/gw_error.h"

#include <cmath>

namespace Kelvane::Express {

using Grellwick::Core::Error::TriggerError;

namespace {

bool IsAxisInRange(int32 axis)
{
    if (axis < 0 || axis >= GamepadControllerInterface::sAxisCount) {
        TriggerError(__FILE__, __LINE__, "kelxExternalError: Expected axis to be within range.");
        return false;
    }
    return true;
}

bool IsButtonInRange(int32 button)
{
    if (button < 0 || button >= GamepadControllerInterface::sButtonCount) {
        TriggerError(__FILE__, __LINE__, "kelxExternalError: Expected button to be within range.");
        return false;
    }
    return true;
}

} // namespace

float GamepadControllerInterface::GetAxis(int32 axis, float deadZone) const
{
    if (!IsAxisInRange(axis)) {
        return 0.0f;
    }
    const float value = mAxes[static_cast<size_t>(axis)];
    // A magnitude equal to the dead zone passes: with deadZone 0.2, -0.15 gives 0, while -0.2 and
    // -0.25 come back unchanged.
    return deadZone > std::fabs(value) ? 0.0f : value;
}

bool GamepadControllerInterface::IsButtonPressed(int32 button) const
{
    if (!IsButtonInRange(button)) {
        return false;
    }
    const ButtonState& state = mButtons[static_cast<size_t>(button)];
    // True for one update only: for a button held over several frames, previous is set from the
    // second update on.
    return state.current && !state.previous;
}

void GamepadControllerInterface::Update(float)
{
    for (ButtonState& button : mButtons) {
        // Copied before RefreshState so previous keeps last frame's reading; in the other order
        // current would always equal previous and no press would ever register.
        button.previous = button.current;
    }
    RefreshState();
}

GamepadController::GamepadController()
{
    // Only the negative slot of each trigger gets a converter, because RefreshState reads the
    // triggers from slot 0 alone.
    mAxisActions[sLeftTriggerAxis][0].SetSignalConverter(&mLeftTriggerConverter);
    mAxisActions[sRightTriggerAxis][0].SetSignalConverter(&mRightTriggerConverter);
}

GamepadController::InputAction* GamepadController::GetAxisAction(int32 axis, bool positive)
{
    return IsAxisInRange(axis) ? &mAxisActions[static_cast<size_t>(axis)][positive ? 1 : 0] : nullptr;
}

GamepadController::InputAction* GamepadController::GetButtonAction(int32 button)
{
    return IsButtonInRange(button) ? &mButtonActions[static_cast<size_t>(button)] : nullptr;
}

void GamepadController::RefreshState()
{
    for (size_t axis = 0; axis < mAxes.size(); ++axis) {
        // Every axis, triggers included, gets positive minus negative here, e.g. 0.8 - 0.3 = 0.5;
        // the two trigger entries are then overwritten below.
        mAxes[axis] = mAxisActions[axis][1].GetValue() - mAxisActions[axis][0].GetValue();
    }
    // The triggers are one-sided.
    mAxes[sLeftTriggerAxis] = mAxisActions[sLeftTriggerAxis][0].GetValue();
    mAxes[sRightTriggerAxis] = mAxisActions[sRightTriggerAxis][0].GetValue();
    for (size_t button = 0; button < mButtons.size(); ++button) {
        mButtons[button].current = mButtonActions[button].IsDown();
    }
}

} // namespace Kelvane::Express
