#include "source/game_client/player_racecar_controller.h"

#include "source/core/game_settings.h"
#include "source/core/input/key_binder.h"

#include <algorithm>

namespace Vellmara::GameClient {

using Corvanix::Core::Input::KeyBinder;
using Grellwick::Input::Key;

namespace {

// The control's binding name from the process-wide settings; one that is
// refused falls back to the control's default binding.
std::string BindingName(const std::string& key)
{
    GameSettings defaults;
    defaults.SetDefaults();
    return KeyBinder::CheckedBindingName(GetSettings().GetString(key, ""), defaults.GetString(key, ""));
}

bool IsInverted(const std::string& key) { return GetSettings().GetBoolean(key + "_inverted", false); }

// Only steering, throttle and brake have an "_inverted" setting.
Grellwick::Game::InputAction ActionFromSetting(const std::string& key, bool canInvert)
{
    return KeyBinder::ActionFromName(BindingName(key), canInvert && IsInverted(key));
}

// A control value of 0..1 as 0..65535.
uint16 ToFullRange(float value) { return static_cast<uint16>(std::clamp(value, 0.0f, 1.0f) * 65535.0); }

} // namespace

PlayerRacecarController::PlayerRacecarController() : PlayerRacecarController(BindingName("control_steering")) {}

PlayerRacecarController::PlayerRacecarController(const std::string& steeringName)
    : mSteerLeftAction(KeyBinder::ActionFromName(steeringName, IsInverted("control_steering"))),
      mSteerRightAction(KeyBinder::ActionFromName(steeringName, IsInverted("control_steering"))),
      mThrottleAction(ActionFromSetting("control_throttle", true)),
      mBrakeAction(ActionFromSetting("control_brake", true)),
      mShiftUpAction(ActionFromSetting("control_shift_up", false)),
      mShiftDownAction(ActionFromSetting("control_shift_down", false)),
      mHandbrakeAction(ActionFromSetting("control_handbrake", false))
{
    BindSteeringKeys(steeringName);
    mSteerLeftAction.SetSignalConverter(&mSteerLeftConverter);
    mSteerRightAction.SetSignalConverter(&mSteerRightConverter);
    mThrottleAction.SetSignalConverter(&mThrottleConverter);
    mBrakeAction.SetSignalConverter(&mBrakeConverter);
}

// One key binding cannot steer both ways: the arrow keys or A and D stand in
// for it. Any other binding stays on both directions, which an axis needs
// (its converters split it) and which keeps a single key centred.
void PlayerRacecarController::BindSteeringKeys(const std::string& steeringName)
{
    if (steeringName.find("Left") != std::string::npos || steeringName.find("Right") != std::string::npos) {
        mSteerLeftAction = InputAction(Key::LeftArrow);
        mSteerRightAction = InputAction(Key::RightArrow);
    }
    else if (steeringName == "A" || steeringName == "D") {
        mSteerLeftAction = InputAction(Key::A);
        mSteerRightAction = InputAction(Key::D);
    }
}

void PlayerRacecarController::UpdateControls()
{
    const float left = mSteerLeftAction.GetValue();
    const float right = mSteerRightAction.GetValue();
    const float steering = std::clamp(right + (1.0f - left) - 1.0f, -1.0f, 1.0f);
    mSteering = static_cast<uint16>((steering * 0.5f + 0.5f) * 65535.0);
    mThrottle = ToFullRange(mThrottleAction.GetValue());
    mBrake = ToFullRange(mBrakeAction.GetValue());
    mShiftUp = mShiftUpAction.IsDown() ? 1 : 0;
    mShiftDown = mShiftDownAction.IsDown() ? 1 : 0;
    mHandbrake = mHandbrakeAction.IsDown() ? 1 : 0;
}

} // namespace Vellmara::GameClient
