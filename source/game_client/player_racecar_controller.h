#pragma once
// The controller of the player at this machine: input actions built from the
// control bindings in the game settings, turned into the racecar's steering,
// throttle, brake, shift and handbrake values once per simulation step. The
// settings are read only at construction; the racing scene makes a new
// controller when the bindings change. Owned by the racecar it drives.
//
// Keys ramp steering, throttle and brake over half a second. A steering axis
// is split into a left and a right half with a dead band around its centre;
// a throttle or brake axis (a trigger) is followed directly. A steering key
// whose name says "Left" or "Right" steers with the arrow keys, "A" or "D"
// with A and D.

#include "source/core/input/signal_converter.h"
#include "source/game_state/racecar_controller.h"

#include "grellwick/system/gw_input_action.h"

#include <string>

namespace Vellmara::GameClient {

class PlayerRacecarController : public GameState::RacecarControllerInterface {
public:
    PlayerRacecarController();
    ~PlayerRacecarController() override = default;
    PlayerRacecarController(const PlayerRacecarController&) = delete;
    PlayerRacecarController& operator=(const PlayerRacecarController&) = delete;

protected:
    // Reads the actions as the framework's input pass of this step left them.
    void UpdateControls() override;

private:
    using InputAction = Grellwick::Game::InputAction;

    // Built from the steering binding name, read once.
    explicit PlayerRacecarController(const std::string& steeringName);
    void BindSteeringKeys(const std::string& steeringName);

    // Declared before the actions, which point at them, so they outlive them.
    // Left gives 0 from 0.49 up and 1 at 0.29 and below; right gives 0 up to
    // 0.51 and 1 at 0.71 and above.
    Corvanix::Core::Input::SteeringSignalConverter mSteerLeftConverter{0.49f, 0.29f};
    Corvanix::Core::Input::SteeringSignalConverter mSteerRightConverter{0.51f, 0.71f};
    Corvanix::Core::Input::SignalConverter mThrottleConverter;
    Corvanix::Core::Input::SignalConverter mBrakeConverter;

    InputAction mSteerLeftAction;
    InputAction mSteerRightAction;
    InputAction mThrottleAction;
    InputAction mBrakeAction;
    InputAction mShiftUpAction;
    InputAction mShiftDownAction;
    InputAction mHandbrakeAction;
};

} // namespace Vellmara::GameClient
