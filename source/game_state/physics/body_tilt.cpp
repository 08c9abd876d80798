/*
 * Estimates the body's acceleration from the velocity change over one 0.01 s step and turns it
 * into vehicle space. Roll and pitch then ease a fifth of the way towards targets drawn from that
 * acceleration.
 */
#include "source/game_state/physics/body_tilt.h"

#include "source/game_state/physics/racecar_controls.h"

#include <algorithm>

namespace Vellmara::GameState::PhysicsModels {

namespace {

constexpr double kStep = static_cast<double>(0.01f); // s
constexpr double kRadiansPerUnit = 0.17453292519943295; // 10 degrees
constexpr double kMaximumTarget = 2.0;
// Share of the remaining way to the target covered each step.
constexpr double kEasing = static_cast<double>(0.2f);

} // namespace

void BodyTilt::Step(const Matrix4d& vehicleToWorld, const Vector3d& linearVelocity)
{
    const Vector3d acceleration = (linearVelocity - previousLinearVelocity) / kStep;
    previousLinearVelocity = linearVelocity;

    Matrix4d worldToVehicle;
    Grellwick::Math::ComputeInverse(vehicleToWorld, worldToVehicle);
    const Vector3d local = Grellwick::Math::TransformDirection(worldToVehicle, acceleration);

    // Targets are in units of 10 degrees, clamped to 2. For example, 15 m/s² sideways gives 0.1,
    // so 1 degree of roll; 20 m/s² lengthwise gives 1, so 10 degrees of pitch with its sign
    // reversed.
    const double rollTarget = std::clamp(local.x / 10.0 / 15.0, -kMaximumTarget, kMaximumTarget);
    const double pitchTarget = std::clamp(local.z / 10.0 * 0.5, -kMaximumTarget, kMaximumTarget);
    roll += (rollTarget * kRadiansPerUnit - roll) * kEasing;
    pitch += (pitchTarget * -kRadiansPerUnit - pitch) * kEasing;
    tiltMatrix = Grellwick::Math::MultiplyMatricesCopy(RotationAboutAxis(2, roll), RotationAboutAxis(0, pitch));
}

} // namespace Vellmara::GameState::PhysicsModels
