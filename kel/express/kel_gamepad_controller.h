#pragma once
// A game pad as six axes and eight buttons, whatever device feeds it.
// GamepadControllerInterface keeps the state and answers queries; a derived
// controller refreshes it once per frame. GamepadController refreshes it from
// framework input actions, which its owner binds to keys, buttons or axes.
// Main thread only.

#include "grellwick/core/gw_defines.h"
#include "grellwick/system/gw_input_action.h"
#include "kel/express/implementation/kely_combined_axis_signal_converter.h"

#include <array>

namespace Kelvane::Express {

class GamepadControllerInterface {
public:
    static constexpr int32 sAxisCount = 6;
    static constexpr int32 sButtonCount = 8;

    virtual ~GamepadControllerInterface() = default;

    // The axis value, or 0 while its magnitude is below the dead zone (a
    // negative dead zone never zeroes). Axes outside 0..5 are reported and
    // answer 0.
    float GetAxis(int32 axis, float deadZone) const;
    // Down now and up at the previous update. Buttons outside 0..7 are
    // reported and answer false.
    bool IsButtonPressed(int32 button) const;

    // Once per frame: the current button states become the previous ones,
    // then the state is refreshed.
    void Update(float deltaTime);

protected:
    virtual void RefreshState() = 0;

    struct ButtonState {
        bool current = false;
        bool previous = false;
    };

    std::array<float, sAxisCount> mAxes{};
    std::array<ButtonState, sButtonCount> mButtons{};
};

class GamepadController : public GamepadControllerInterface, public Grellwick::Core::Noncopyable {
public:
    using InputAction = Grellwick::Game::InputAction;

    // Every action starts without bindings, so the pad reads all zero until
    // its owner binds them.
    GamepadController();
    ~GamepadController() override = default;

    // The two actions of an axis: its value is the positive (second) action's
    // value minus the negative (first) one's. The triggers, axes 4 and 5, read
    // their first action alone, through a converter that takes one half of a
    // combined trigger axis: the lower half for 4, the upper half for 5.
    // Indices out of range are reported and answer null.
    InputAction* GetAxisAction(int32 axis, bool positive);
    InputAction* GetButtonAction(int32 button);

protected:
    void RefreshState() override;

private:
    static constexpr int32 sLeftTriggerAxis = 4;
    static constexpr int32 sRightTriggerAxis = 5;

    // Declared before the actions, which point at them, so they outlive them.
    kelImplementation::CombinedAxisSignalConverter mLeftTriggerConverter{0.49f, 0.0f};
    kelImplementation::CombinedAxisSignalConverter mRightTriggerConverter{0.51f, 1.0f};
    // Per axis: the negative action, then the positive one.
    std::array<std::array<InputAction, 2>, sAxisCount> mAxisActions;
    std::array<InputAction, sButtonCount> mButtonActions;
};

} // namespace Kelvane::Express
