/*
 * Implements the racecar building blocks on the engine's raycast vehicle. AddRacecarWheels fixes
 * the wheel order, and later steps rely on it: indices 0 and 1 are the steered front wheels, and 2
 * and 3 the driven rear ones. StepBasicDrivetrain runs one control step in a fixed order. The
 * gearbox gives the engine speed, the standstill choice gives the pedals, and then steering, drag,
 * torques and standstill clamping follow.
 */
#include "source/game_state/physics/racecar_controls.h"

#include "grellwick/math/gw_vector.h"
#include "source/game_state/helpers/torque_curve.h"
#include "source/game_state/racecar_controller.h"

#include <algorithm>
#include <cmath>

namespace Vellmara::GameState::PhysicsModels {

using Kelvane::Physics::RaycastVehicle;
using Kelvane::Physics::RigidBody;

namespace {

// The mass passes through float precision before use.
constexpr double kVehicleMass = static_cast<double>(1042.809f); // kg
// Suspension: travel, rest length (m), stiffness (N), damping (N s/m).
constexpr double kSuspension[4] = {0.25, 0.125, 10000, 600};
// Attachment points in vehicle space; forward is -z, right is +x.
constexpr double kWheelX = 0.732454;
constexpr double kWheelY = -0.25;
constexpr double kWheelZ = 0.838906;

// Inputs at or below this are treated as released.
constexpr float kPedalDeadZone = 0.001f;
// A pedal must pass this to pick a gear at a standstill.
constexpr float kGearChoiceThreshold = 0.1f;
constexpr double kStandstillSpeed = 0.01; // m/s
// Steering softens from full at this speed to a quarter over the range (m/s).
constexpr double kSteeringSofteningStart = 5.0;
constexpr double kSteeringSofteningRange = 15.0;
constexpr double kAngularDamping = 0.8;
// Air density (kg/m^3) x drag coefficient x frontal area (m^2).
constexpr double kDragFactor = 0.6125 * 0.37 * 1.7113;
// Gravity (m/s^2) x rolling resistance coefficient.
constexpr double kRollingResistance = 10.0 * 0.02;
// Half of the drive reaches each rear wheel.
constexpr double kDriveShare = 0.5;
// The torque curve is read between these engine speeds (rpm).
constexpr double kMinimumCurveSpeed = 800.0;
constexpr double kMaximumCurveSpeed = 8500.0;
constexpr double kHeldSpeed = 0.001; // m/s
constexpr double kSpinAtRest = 0.1;  // rad/s

Vector3d Unit(const Vector3d& vector) { return Grellwick::Math::Vector3Normalized(vector); }

} // namespace

// Only the mass and the default lateral curve are set here.
Kelvane::Physics::RaycastVehicleParameters GetRacecarVehicleParameters() { return {kVehicleMass, kDefaultLateralCurve}; }

void AddRacecarWheels(RaycastVehicle& vehicle)
{
    // With forward at -z and right at +x, the first entry is front right. This order is the one
    // SetTireCurves and ApplyDrive index by.
    const Vector3d attachments[kWheelCount] = {
        {kWheelX, kWheelY, -kWheelZ}, {-kWheelX, kWheelY, -kWheelZ}, {kWheelX, kWheelY, kWheelZ}, {-kWheelX, kWheelY, kWheelZ}};
    for (const Vector3d& attachment : attachments) {
        // Each wheel's ray points straight down in vehicle space.
        vehicle.AddWheel(attachment, {0, -1, 0}, kSuspension, kWheelRadius);
    }
    vehicle.SetTireModel(RaycastVehicle::kImpulseLikeGrip);
    if (RigidBody* body = vehicle.GetBody()) {
        body->SetRestitution(0.0);
    }
}

void SetTireCurves(RaycastVehicle& vehicle, const Kelvane::Physics::TireFrictionCurve& front,
                   const Kelvane::Physics::TireFrictionCurve& rear)
{
    vehicle.SetWheelTireFriction(0, front);
    vehicle.SetWheelTireFriction(1, front);
    vehicle.SetWheelTireFriction(2, rear);
    vehicle.SetWheelTireFriction(3, rear);
}

double GetHorizontalSpeed(const Vector3d& velocity) { return std::sqrt(velocity.x * velocity.x + velocity.z * velocity.z); }

Pedals ChooseGearFromStandstill(Gearbox& gearbox, double horizontalSpeed, const RacecarControllerInterface& controller)
{
    Pedals pedals{controller.GetThrottle(), controller.GetBrake()};
    // A manual box keeps its gear and gets the pedals unswapped, even in reverse.
    if (gearbox.automatic != 1) {
        return pedals;
    }
    // Below 0.01 m/s the gear is forced back to neutral on every step, so the pedals choose again.
    // With brake 0.6 and throttle 0.5 the choice is reverse, and the pedals come back swapped:
    // throttle 0.6, brake 0.5.
    if (horizontalSpeed < kStandstillSpeed) {
        gearbox.gear = kNeutralGear;
    }
    if (gearbox.gear == kNeutralGear) {
        if (pedals.brake > kGearChoiceThreshold && pedals.brake > pedals.throttle) {
            gearbox.gear = kReverseGear;
        }
        else if (pedals.throttle > kGearChoiceThreshold) {
            gearbox.gear = 1;
        }
    }
    if (gearbox.gear == kReverseGear) {
        std::swap(pedals.throttle, pedals.brake);
    }
    return pedals;
}

void SteerFrontWheels(RaycastVehicle& vehicle, double maximumSteeringAngle, double horizontalSpeed, float steering)
{
    // Example at 12.5 m/s: softening is (12.5 - 5) / 15 = 0.5, so the angle is 0.625 of the
    // maximum, with its sign flipped against the steering input.
    const double softening =
        std::clamp((horizontalSpeed - kSteeringSofteningStart) / kSteeringSofteningRange, 0.0, 1.0);
    const double angle =
        -(maximumSteeringAngle + (0.25 * maximumSteeringAngle - maximumSteeringAngle) * softening) * steering;
    vehicle.SetWheelSteeringAngle(angle, 0);
    vehicle.SetWheelSteeringAngle(angle, 1);
}

void ApplyDampingAndDrag(RaycastVehicle& vehicle)
{
    vehicle.SetDamping(0.0, kAngularDamping);
    if (RigidBody* body = vehicle.GetBody()) {
        const Vector3d velocity = body->mLinearVelocity;
        // Drag points against the velocity and grows with its square. At 20 m/s it is 400 x about
        // 0.388, roughly 155 N.
        body->ApplyForce(-Unit(velocity) * velocity.LengthSquared() * kDragFactor);
    }
}

void ClearWheelTorques(RaycastVehicle& vehicle)
{
    // Every step starts from zero torque. A wheel then stays unpowered and unbraked whenever later
    // steps skip it, such as when fewer than two wheels touch the ground or the brake is off.
    for (size_t wheel = 0; wheel < kWheelCount; ++wheel) {
        vehicle.SetWheelDriveTorque(wheel, 0.0);
        vehicle.SetWheelBrakeTorque(wheel, 0.0);
    }
}

double ComputeDriveTorque(const Gearbox& gearbox, double engineSpeed, float throttle)
{
    // The rev-limit test comes first, so the curve's 8500 rpm clamp is never reached. Speeds below
    // 800 rpm read the curve at 800.
    if (throttle <= kPedalDeadZone || engineSpeed >= kRevLimit) {
        return 0.0;
    }
    const double torque =
        GetDefaultTorqueCurve().GetOutputValue(std::clamp(engineSpeed, kMinimumCurveSpeed, kMaximumCurveSpeed));
    // Neutral's ratio of 0 gives no torque, and reverse's negative ratio drives backwards. In
    // first at full throttle, each rear wheel gets 4.163 x 4.3 x 0.5, about 8.95 times the curve's
    // torque.
    return GetGearRatio(gearbox.gear) * torque * throttle * kFinalDrive * kDriveShare;
}

void ApplyDrive(RaycastVehicle& vehicle, double driveTorque)
{
    vehicle.SetWheelDriveTorque(2, driveTorque);
    vehicle.SetWheelDriveTorque(3, driveTorque);
}

void ApplyBrakes(RaycastVehicle& vehicle, float brake)
{
    // Braking is all or nothing: any input above the dead zone puts the full brake torque on all
    // four wheels.
    if (brake > kPedalDeadZone) {
        for (size_t wheel = 0; wheel < kWheelCount; ++wheel) {
            vehicle.SetWheelBrakeTorque(wheel, kBrakeTorque);
        }
    }
}

void ApplyRollingResistance(RaycastVehicle& vehicle)
{
    if (RigidBody* body = vehicle.GetBody()) {
        const Vector3d horizontal = {body->mLinearVelocity.x, 0.0, body->mLinearVelocity.z};
        // Constant in size, mass times 0.2; for 1042.809 kg that is about 209 N against the
        // horizontal motion.
        body->ApplyForce(-Unit(horizontal) * vehicle.GetMass() * kRollingResistance);
    }
}

void ClampStandstillAndSpin(RaycastVehicle& vehicle, double horizontalSpeed, float throttle)
{
    RigidBody* body = vehicle.GetBody();
    if (body == nullptr) {
        return;
    }
    // The speed was measured at the start of the step. Only the horizontal velocity is zeroed, so
    // the body can still fall.
    if (horizontalSpeed < kHeldSpeed && throttle <= kPedalDeadZone) {
        body->mLinearVelocity.x = 0.0;
        body->mLinearVelocity.z = 0.0;
    }
    // A spin slower than 0.1 rad/s is stopped outright.
    if (body->mAngularVelocity.Length() < kSpinAtRest) {
        body->mAngularVelocity = {};
    }
}

double StepBasicDrivetrain(RaycastVehicle& vehicle, Gearbox& gearbox, double engineSpeed,
                           const RacecarControllerInterface& controller, double maximumSteeringAngle)
{
    // The gearbox makes its automatic decisions from the previous step's engine speed. It returns
    // the new speed, which the drive torque below uses.
    engineSpeed = Gearbox::Step(gearbox, engineSpeed, kWheelRadius, vehicle, controller);
    // The curves are set anew on every step.
    SetTireCurves(vehicle, kDefaultLateralCurve, kFlatRearCurve);

    const double horizontalSpeed = GetHorizontalSpeed(vehicle.GetLinearVelocity());
    // Runs after the gearbox step, so at a standstill it overrides any shift just made.
    const Pedals pedals = ChooseGearFromStandstill(gearbox, horizontalSpeed, controller);
    SteerFrontWheels(vehicle, maximumSteeringAngle, horizontalSpeed, controller.GetSteering());
    ApplyDampingAndDrag(vehicle);
    ClearWheelTorques(vehicle);
    // Drive, brakes and rolling resistance need tires on the ground.
    if (vehicle.CountWheelsOnGround() >= 2) {
        ApplyDrive(vehicle, ComputeDriveTorque(gearbox, engineSpeed, pedals.throttle));
        ApplyBrakes(vehicle, pedals.brake);
        ApplyRollingResistance(vehicle);
    }
    ClampStandstillAndSpin(vehicle, horizontalSpeed, pedals.throttle);
    return engineSpeed;
}

Matrix4d RotationAboutAxis(int axis, double angle)
{
    // Turns the next axis towards the one after it: y towards z about x, z
    // towards x about y, x towards y about z.
    const int from = (axis + 1) % 3;
    const int to = (axis + 2) % 3;
    Matrix4d rotation;
    // Example for axis 1: from is z and to is x. Entries 10 and 0 get the cosine, 8 the sine and 2
    // minus the sine, so at a quarter turn the z row becomes (1, 0, 0). The other entries keep the
    // default matrix's values.
    rotation[from * 4 + from] = rotation[to * 4 + to] = std::cos(angle);
    rotation[from * 4 + to] = std::sin(angle);
    rotation[to * 4 + from] = -std::sin(angle);
    return rotation;
}

} // namespace Vellmara::GameState::PhysicsModels
