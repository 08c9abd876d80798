#pragma once
// A racecar is driven through a controller: once per fixed step the racecar
// asks it to refresh its control values, which the racecar's physics model
// then reads. The player's and the network's controllers derive from this;
// the race simulation itself uses the two below.

#include "grellwick/core/gw_defines.h"

namespace Vellmara::GameState {

class RacecarControllerInterface {
public:
    static constexpr uint16 kSteeringCentred = 32767;
    static constexpr uint16 kFullInput = 65535;

    RacecarControllerInterface() = default;
    virtual ~RacecarControllerInterface() = default;

    // The racecar calls this once per fixed step, before its physics model simulates.
    void CallUpdateControls() { UpdateControls(); }

    // -1 full left .. +1 full right; exactly 0 within 0.001 of the centre.
    float GetSteering() const;
    // 0 .. 1.
    float GetThrottle() const { return static_cast<float>(mThrottle) / kFullInput; }
    float GetBrake() const { return static_cast<float>(mBrake) / kFullInput; }

    // Full ranges map 0 .. 65535 to 0 .. 100 %; buttons are 1 while held.
    uint16 mSteering = kSteeringCentred;
    uint16 mThrottle = 0;
    uint16 mBrake = 0;
    uint8 mShiftUp = 0;
    uint8 mShiftDown = 0;
    uint8 mHandbrake = 0;

protected:
    virtual void UpdateControls() = 0;
};

// Keeps the initial controls: centred, no throttle, no brake, no buttons.
class NullRacecarController : public RacecarControllerInterface {
protected:
    void UpdateControls() override {}
};

// Centres the steering and brakes fully; throttle and buttons stay as they are.
class BrakeOnlyRacecarController : public RacecarControllerInterface {
protected:
    void UpdateControls() override
    {
        mSteering = kSteeringCentred;
        mBrake = kFullInput;
    }
};

} // namespace Vellmara::GameState
