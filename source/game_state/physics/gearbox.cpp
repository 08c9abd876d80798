/*
 * Turns shift demands into gear changes and the gear into an engine speed. Step decides automatic
 * shifts from the previous step's engine speed and adds the shift buttons. ApplyShifts moves the
 * gear, and shiftReady, kept across steps, blocks further shifts until a step passes with neither
 * button held. The new engine speed then comes from the body's forward speed, the wheel radius,
 * the final drive and the gear's ratio.
 */
#include "source/game_state/physics/gearbox.h"

#include "kel/physics/kel_physical_vehicle.h"
#include "source/game_state/racecar_controller.h"

#include <array>
#include <numbers>

namespace Vellmara::GameState::PhysicsModels {

namespace {

// Indexed by gear: neutral at 0 has no ratio, 1 to 6 are forward and 7 is reverse with a negative
// ratio.
constexpr std::array<double, 8> kGearRatios = {0.0, 4.163, 2.38, 1.8, 1.0, 0.9, 0.75, -3.163};
// The automatic box shifts up above and down below these engine speeds (rpm).
constexpr double kShiftUpSpeed = 5000.0;
constexpr double kShiftDownSpeed = 3000.0;

// Both demands may apply in one step. Up takes reverse to neutral and stops at topGear. Down takes
// neutral to reverse and first to neutral, and leaves reverse alone. Any demand clears shiftReady,
// even when the gear cannot move.
void ApplyShifts(Gearbox& gearbox, bool shiftUp, bool shiftDown)
{
    if (shiftUp) {
        if (gearbox.gear == kReverseGear) {
            gearbox.gear = kNeutralGear;
        }
        else if (gearbox.gear < gearbox.topGear) {
            ++gearbox.gear;
        }
        gearbox.shiftReady = 0;
    }
    if (shiftDown) {
        if (gearbox.gear == kNeutralGear) {
            gearbox.gear = kReverseGear;
        }
        else if (gearbox.gear >= 1 && gearbox.gear <= 6) {
            --gearbox.gear;
        }
        gearbox.shiftReady = 0;
    }
}

} // namespace

double GetGearRatio(int32 gear)
{
    // Negative or out-of-range gears fall through to 0, so they give neither engine speed nor
    // torque.
    return gear >= 0 && static_cast<size_t>(gear) < kGearRatios.size() ? kGearRatios[static_cast<size_t>(gear)] : 0.0;
}

double Gearbox::Step(Gearbox& gearbox, double engineSpeed, double wheelRadius,
                     const Kelvane::Physics::RaycastVehicle& vehicle, const RacecarControllerInterface& controller)
{
    // Reverse is never shifted automatically; only the buttons or the standstill choice take the
    // box out of it.
    const bool automatic = gearbox.automatic == 1 && gearbox.gear != kReverseGear;
    const bool shiftUp = (automatic && engineSpeed > kShiftUpSpeed) || controller.mShiftUp == 1;
    // gear > 1 keeps automatic downshifts from reaching neutral.
    const bool shiftDown = (automatic && engineSpeed < kShiftDownSpeed && gearbox.gear > 1) || controller.mShiftDown == 1;
    if (gearbox.shiftReady == 1) {
        ApplyShifts(gearbox, shiftUp, shiftDown);
    }
    else if (controller.mShiftUp != 1 && controller.mShiftDown != 1) {
        gearbox.shiftReady = 1;
    }

    if (gearbox.gear == kNeutralGear || vehicle.GetBody() == nullptr) {
        return 0.0;
    }
    const Grellwick::Math::TypedMatrix4<double>& vehicleToWorld = vehicle.GetBody()->mObjectToWorld;
    const Grellwick::Math::TypedVector3<double> velocity = vehicle.GetLinearVelocity();
    // Forward is minus the third row.
    const float forwardSpeed = -(static_cast<float>(vehicleToWorld[8]) * static_cast<float>(velocity.x) +
                                 static_cast<float>(vehicleToWorld[9]) * static_cast<float>(velocity.y) +
                                 static_cast<float>(vehicleToWorld[10]) * static_cast<float>(velocity.z));
    // Rolling backwards turns the engine as reverse does, whatever the gear.
    const double ratio = forwardSpeed < 0.0f ? GetGearRatio(kReverseGear) : GetGearRatio(gearbox.gear);
    // Example: 10 m/s in first gives 10 / 0.29337 x 4.3 x 4.163 / 2π x 60, about 5827 rpm. Rolling
    // backwards, the negative speed and negative reverse ratio give a positive speed.
    return forwardSpeed / wheelRadius * kFinalDrive * ratio / (2.0 * std::numbers::pi) * 60.0;
}

} // namespace Vellmara::GameState::PhysicsModels
