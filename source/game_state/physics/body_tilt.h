#pragma once
// A purely visual lean of the racecar's body: it rolls with sideways and
// pitches with lengthwise acceleration, easing towards at most 20 degrees.
// The vehicle's physics matrix is never tilted.

#include "source/game_state/physics/physics_model_interface.h"

namespace Vellmara::GameState::PhysicsModels {

struct BodyTilt {
    // One fixed step after the controls, from the vehicle's placement and velocity.
    void Step(const Matrix4d& vehicleToWorld, const Vector3d& linearVelocity);
    // The tilted body: the tilt in vehicle space, then the vehicle's placement.
    Matrix4d Apply(const Matrix4d& vehicleToWorld) const
    {
        return Grellwick::Math::MultiplyMatricesCopy(tiltMatrix, vehicleToWorld);
    }

    Vector3d previousLinearVelocity;
    // Roll about z, then pitch about x, in vehicle space.
    Matrix4d tiltMatrix;
    double roll = 0.0;  // rad
    double pitch = 0.0; // rad
};

} // namespace Vellmara::GameState::PhysicsModels
