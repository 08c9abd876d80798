#pragma once
// The pieces every racecar model is made of: the racecar's vehicle with its
// four wheels, and the steps that turn a controller's values into steering,
// torques and forces. Each model strings them together in its own order.

#include "kel/physics/kel_physical_vehicle.h"
#include "source/game_state/physics/gearbox.h"
#include "source/game_state/physics/physics_model_interface.h"

namespace Vellmara::GameState::PhysicsModels {

// Lateral tire curves (start value, extreme slip, extreme value, steady slip,
// steady value, multiplier). The default one grips hardest at a slip of 1 m/s.
inline constexpr Kelvane::Physics::TireFrictionCurve kDefaultLateralCurve = {0, 1, 1.5, 1.5, 0.8, 1};
// The rear wheels' curve: the same grip at any slip, so the tail can step out.
inline constexpr Kelvane::Physics::TireFrictionCurve kFlatRearCurve = {0.75, 0, 0.75, 1, 0.75, 1};
inline constexpr Kelvane::Physics::TireFrictionCurve kZeroGripCurve = {0, 0, 0, 0, 0, 1};

// Front right, front left, rear right, rear left.
inline constexpr size_t kWheelCount = 4;
// Brake torque of a wheel under any brake input (N m).
inline constexpr double kBrakeTorque = 1125.0;
// No drive torque at or above this engine speed (rpm).
inline constexpr double kRevLimit = 7200.0;

Kelvane::Physics::RaycastVehicleParameters GetRacecarVehicleParameters();
// Adds the four wheels and selects the tire model and a body that does not bounce.
void AddRacecarWheels(Kelvane::Physics::RaycastVehicle& vehicle);
void SetTireCurves(Kelvane::Physics::RaycastVehicle& vehicle, const Kelvane::Physics::TireFrictionCurve& front,
                   const Kelvane::Physics::TireFrictionCurve& rear);

double GetHorizontalSpeed(const Vector3d& velocity);

// Throttle and brake as the drivetrain uses them: swapped in reverse, where
// the brake pedal drives backwards and the throttle brakes.
struct Pedals {
    float throttle = 0.0f;
    float brake = 0.0f;
};
// The automatic choice at a standstill: neutral, then first gear under
// throttle or reverse under a brake that outweighs it.
Pedals ChooseGearFromStandstill(Gearbox& gearbox, double horizontalSpeed, const RacecarControllerInterface& controller);

// The full angle below 5 m/s, a quarter of it from 20 m/s.
void SteerFrontWheels(Kelvane::Physics::RaycastVehicle& vehicle, double maximumSteeringAngle, double horizontalSpeed,
                      float steering);
// Angular damping and air drag.
void ApplyDampingAndDrag(Kelvane::Physics::RaycastVehicle& vehicle);
void ClearWheelTorques(Kelvane::Physics::RaycastVehicle& vehicle);
// Rear-wheel drive torque from the engine's torque curve; 0 when the throttle
// is off or the engine is at the rev limit.
double ComputeDriveTorque(const Gearbox& gearbox, double engineSpeed, float throttle);
void ApplyDrive(Kelvane::Physics::RaycastVehicle& vehicle, double driveTorque);
void ApplyBrakes(Kelvane::Physics::RaycastVehicle& vehicle, float brake);
void ApplyRollingResistance(Kelvane::Physics::RaycastVehicle& vehicle);
// Holds a racecar that is nearly still and not driven, and stops a slow spin.
void ClampStandstillAndSpin(Kelvane::Physics::RaycastVehicle& vehicle, double horizontalSpeed, float throttle);

// One step of the basic drivetrain after the vehicle's own step: gearbox,
// rear tire curves, then the controls. Returns the new engine speed.
double StepBasicDrivetrain(Kelvane::Physics::RaycastVehicle& vehicle, Gearbox& gearbox, double engineSpeed,
                           const RacecarControllerInterface& controller, double maximumSteeringAngle);

// Rotation by angle radians about axis 0 (x), 1 (y) or 2 (z), counter-
// clockwise seen from the axis's tip (row vectors, as every matrix here).
Matrix4d RotationAboutAxis(int axis, double angle);

} // namespace Vellmara::GameState::PhysicsModels
