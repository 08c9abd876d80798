#pragma once
// The racecar's gearbox and the engine speed it gives. Shifts are made by
// the shift buttons or, while automatic, by engine speed; after a shift the
// next one waits until neither shift button is held.

#include "grellwick/core/gw_defines.h"

namespace Kelvane::Physics {
class RaycastVehicle;
}

namespace Vellmara::GameState {
class RacecarControllerInterface;
}

namespace Vellmara::GameState::PhysicsModels {

inline constexpr int32 kNeutralGear = 0;
inline constexpr int32 kReverseGear = 7;
inline constexpr double kFinalDrive = 4.3;
inline constexpr double kWheelRadius = 0.29337; // m

// Neutral, gears 1 to 6, reverse; 0 for anything else.
double GetGearRatio(int32 gear);

struct Gearbox {
    // Back to neutral, ready to shift.
    void Reset()
    {
        gear = kNeutralGear;
        shiftReady = 1;
    }

    // Applies the shift demands of this step and returns the engine speed
    // (rpm) that the vehicle's forward speed gives in the resulting gear.
    static double Step(Gearbox& gearbox, double engineSpeed, double wheelRadius,
                       const Kelvane::Physics::RaycastVehicle& vehicle, const RacecarControllerInterface& controller);

    int32 gear = kNeutralGear;
    uint8 shiftReady = 1;
    uint8 automatic = 1;
    int32 topGear = 3;
};

} // namespace Vellmara::GameState::PhysicsModels
