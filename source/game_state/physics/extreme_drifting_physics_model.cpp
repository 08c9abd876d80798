/*
 * Runs the drift model each fixed step: the vehicle's own step, the gearbox, tire curves picked by
 * drift state, then the controls, the drift handling and the body lean. The drift state lives in
 * mHandbrake and mDriftTimer. StepDrift refreshes or runs down the timer, and IsDrifting reads
 * both.
 */
#include "source/game_state/physics/extreme_drifting_physics_model.h"

#include "source/game_state/physics/racecar_controls.h"
#include "source/game_state/racecar_controller.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace Vellmara::GameState::PhysicsModels {

using Kelvane::Physics::RaycastVehicle;
using Kelvane::Physics::RigidBody;

namespace {

constexpr int32 kTopGear = 3;
constexpr double kMaximumSteeringAngle = 0.3490658503988659; // 20 degrees
// A heading this far off the motion (rad, 5 degrees) keeps the drift going.
constexpr double kDriftAngle = 0.08726646259971647;
constexpr uint32 kDriftHoldTime = 250; // ms after the heading is back in line
constexpr double kLateralSlideDamping = 1.35; // per second
// The direct yaw reaches its full rate at this speed (m/s).
constexpr double kFullYawSpeed = static_cast<double>(29.057600021362305f);
constexpr double kStep = 0.01; // s
constexpr double kDriftDriveFactor = 2.0;
constexpr double kShortVector = static_cast<double>(0.00001f);

// Reads the first three entries of one row of a flat 4x4 matrix.
Vector3d Row(const Matrix4d& matrix, int row) { return {matrix[row * 4], matrix[row * 4 + 1], matrix[row * 4 + 2]}; }

// 0 when either vector is too short to have a direction.
double AngleBetween(const Vector3d& first, const Vector3d& second)
{
    const double firstLength = first.Length();
    const double secondLength = second.Length();
    // Near standstill the angle counts as 0, so a stopped racecar counts as in line and the drift
    // timer runs down.
    if (firstLength < kShortVector || secondLength < kShortVector) {
        return 0.0;
    }
    const double cosine = Grellwick::Math::DotProduct(first, second) / (firstLength * secondLength);
    return std::acos(std::clamp(cosine, -1.0, 1.0));
}

} // namespace

ExtremeDriftingPhysicsModel::ExtremeDriftingPhysicsModel(Kelvane::Physics::PhysicalWorld& world)
    : EngineDrivenPhysicsModel(world, kTopGear)
{
}

void ExtremeDriftingPhysicsModel::ResetPhysics()
{
    EngineDrivenPhysicsModel::ResetPhysics();
    mHandbrake = 0;
    mDriftTimer = Grellwick::Game::GameTimer(0);
}

void ExtremeDriftingPhysicsModel::Simulate(const RacecarControllerInterface& controller)
{
    RaycastVehiclePhysicsModelInterface::Simulate(controller);
    mEngineSpeed = Gearbox::Step(mGearbox, mEngineSpeed, kWheelRadius, GetVehicle(), controller);
    // IsDrifting reads the handbrake as StepControls left it in the previous step, so the tire
    // curves trail the handbrake by one step.
    if (IsDrifting()) {
        SetTireCurves(GetVehicle(), kZeroGripCurve, kZeroGripCurve);
    }
    else {
        SetTireCurves(GetVehicle(), kDefaultLateralCurve, kFlatRearCurve);
    }
    StepControls(controller);
    mBodyTilt.Step(GetVehicleToWorld(), GetLinearVelocity());
}

void ExtremeDriftingPhysicsModel::StepControls(const RacecarControllerInterface& controller)
{
    RaycastVehicle& vehicle = GetVehicle();
    const double horizontalSpeed = GetHorizontalSpeed(GetLinearVelocity());
    const Pedals pedals = ChooseGearFromStandstill(mGearbox, horizontalSpeed, controller);
    // The handbrake counts as held only while the control is exactly 1.
    mHandbrake = controller.mHandbrake == 1 ? 1 : 0;
    // Steering angles and wheel torques are cleared each step before being set again, so nothing
    // carries over from the previous step.
    for (size_t wheel = 0; wheel < kWheelCount; ++wheel) {
        vehicle.SetWheelSteeringAngle(0.0, wheel);
    }
    ClearWheelTorques(vehicle);

    const bool drifting = IsDrifting();
    if (drifting) {
        StepDrift(horizontalSpeed, controller.GetSteering());
    }
    SteerFrontWheels(vehicle, kMaximumSteeringAngle, horizontalSpeed, controller.GetSteering());
    ApplyDampingAndDrag(vehicle);
    // Drive and brakes act whatever the wheels touch: the drift may lift them.
    const double drive = ComputeDriveTorque(mGearbox, mEngineSpeed, pedals.throttle);
    ApplyDrive(vehicle, drifting ? drive * kDriftDriveFactor : drive);
    ApplyBrakes(vehicle, pedals.brake);
    if (vehicle.CountWheelsOnGround() >= 2) {
        ApplyRollingResistance(vehicle);
    }
    ClampStandstillAndSpin(vehicle, horizontalSpeed, pedals.throttle);
}

void ExtremeDriftingPhysicsModel::StepDrift(double horizontalSpeed, float steering)
{
    RigidBody* body = GetVehicle().GetBody();
    if (body == nullptr) {
        return;
    }
    // The body's forward is taken as the third row negated. A gap of 5 degrees or more between it
    // and the velocity restarts the 250 ms hold; otherwise the timer runs down by one step.
    const Vector3d forward = -Row(body->mObjectToWorld, 2);
    if (AngleBetween(forward, body->mLinearVelocity) >= kDriftAngle) {
        mDriftTimer = Grellwick::Game::GameTimer(kDriftHoldTime);
    }
    else {
        mDriftTimer.DecrementStep();
    }

    const Vector3d side = Row(body->mObjectToWorld, 0);
    const Vector3d horizontal = {body->mLinearVelocity.x, 0.0, body->mLinearVelocity.z};
    const float lateral = static_cast<float>(Grellwick::Math::DotProduct(side, horizontal));
    // At 1.35 per second over a 0.01 s step, this removes 1.35 percent of the sideways speed each
    // step, so 10 m/s sideways loses 0.135 m/s.
    body->mLinearVelocity -= side * (lateral * kLateralSlideDamping * kStep);

    // The yaw grows with speed up to kFullYawSpeed. At full steering and that speed the body turns
    // pi times 0.01 rad per step, and half as much at half that speed.
    const double yawShare = std::clamp(horizontalSpeed / kFullYawSpeed, 0.0, 1.0);
    const Matrix4d yaw = RotationAboutAxis(1, steering * -yawShare * std::numbers::pi * kStep);
    body->mObjectToWorld = Grellwick::Math::MultiplyMatricesCopy(yaw, body->mObjectToWorld);
}

} // namespace Vellmara::GameState::PhysicsModels
