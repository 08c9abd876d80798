/*
 * Keeps the raycast vehicle's body in or out of the world it was built with. mInPhysicalWorld
 * tracks membership, so adding and removing happen only on a change. The destructor therefore
 * removes the body only if it was added.
 */
#include "source/game_state/physics/raycast_vehicle_physics_model_interface.h"

#include "kel/physics/kel_physical_world.h"

namespace Vellmara::GameState::PhysicsModels {

RaycastVehiclePhysicsModelInterface::RaycastVehiclePhysicsModelInterface(Kelvane::Physics::PhysicalWorld& world,
    const Kelvane::Physics::RaycastVehicleParameters& parameters)
    : mPhysicalWorld(&world), mVehicle(parameters)
{
}

RaycastVehiclePhysicsModelInterface::~RaycastVehiclePhysicsModelInterface() { ChangeWorldMembership(false); }

Matrix4d RaycastVehiclePhysicsModelInterface::GetVehicleToWorld() const
{
    const Kelvane::Physics::RigidBody* body = mVehicle.GetBody();
    // Without a body the placement is the default matrix, and the setters below do nothing.
    return body != nullptr ? body->mObjectToWorld : Matrix4d();
}

void RaycastVehiclePhysicsModelInterface::SetVehicleToWorld(const Matrix4d& vehicleToWorld)
{
    if (Kelvane::Physics::RigidBody* body = mVehicle.GetBody()) {
        body->mObjectToWorld = vehicleToWorld;
    }
}

void RaycastVehiclePhysicsModelInterface::SetAngularVelocity(const Vector3d& angularVelocity)
{
    if (Kelvane::Physics::RigidBody* body = mVehicle.GetBody()) {
        body->mAngularVelocity = angularVelocity;
    }
}

void RaycastVehiclePhysicsModelInterface::SetInPhysicalWorld(bool inWorld) { ChangeWorldMembership(inWorld); }

void RaycastVehiclePhysicsModelInterface::ChangeWorldMembership(bool inWorld)
{
    if (inWorld == mInPhysicalWorld) {
        return;
    }
    if (inWorld) {
        mPhysicalWorld->AddBody(mVehicle.GetBody());
    }
    else {
        mPhysicalWorld->RemoveBody(mVehicle.GetBody());
    }
    mInPhysicalWorld = inWorld;
}

void RaycastVehiclePhysicsModelInterface::ResetPhysics()
{
    SetAngularVelocity({});
    SetLinearVelocity({});
    mVehicle.ClearForces();
    mVehicle.ResetWheelSuspension();
}

void RaycastVehiclePhysicsModelInterface::Simulate(const RacecarControllerInterface&)
{
    // The 0.01 s step passes through float precision, so as a double it is not exactly 0.01.
    mVehicle.Simulate(*mPhysicalWorld, static_cast<double>(0.01f));
}

} // namespace Vellmara::GameState::PhysicsModels
