#pragma once
// The base of the models that drive the engine's raycast vehicle: it owns the
// vehicle (wheel rays, suspension and tire forces) and answers placement and
// motion from its body. The derived models add the engine and the controls.

#include "kel/physics/kel_physical_vehicle.h"
#include "source/game_state/physics/physics_model_interface.h"

namespace Vellmara::GameState::PhysicsModels {

class RaycastVehiclePhysicsModelInterface : public PhysicsModelInterface {
public:
    // The world is not owned and must outlive the model.
    RaycastVehiclePhysicsModelInterface(Kelvane::Physics::PhysicalWorld& world,
                                        const Kelvane::Physics::RaycastVehicleParameters& parameters);
    // Takes the vehicle out of the world, so that the world never steps a deleted body.
    ~RaycastVehiclePhysicsModelInterface() override;

    Matrix4d GetVehicleToWorld() const override;
    void SetVehicleToWorld(const Matrix4d& vehicleToWorld) override;
    Matrix4d GetVisualToWorld() const override { return GetVehicleToWorld(); }
    Matrix4d GetWheelToWorld(size_t wheelIndex) const override { return mVehicle.GetWheelToWorld(wheelIndex); }
    Vector3d GetAngularVelocity() const override { return mVehicle.GetAngularVelocity(); }
    void SetAngularVelocity(const Vector3d& angularVelocity) override;
    Vector3d GetLinearVelocity() const override { return mVehicle.GetLinearVelocity(); }
    void SetLinearVelocity(const Vector3d& linearVelocity) override { mVehicle.SetLinearVelocity(linearVelocity); }
    void DebugRender() override { mVehicle.DebugRender(); }

    const Kelvane::Physics::RaycastVehicle& GetVehicle() const { return mVehicle; }

protected:
    void SetInPhysicalWorld(bool inWorld) override;
    void ResetPhysics() override;
    // One vehicle step; the controller is the derived models' business.
    void Simulate(const RacecarControllerInterface& controller) override;

    Kelvane::Physics::RaycastVehicle& GetVehicle() { return mVehicle; }

private:
    void ChangeWorldMembership(bool inWorld);

    Kelvane::Physics::PhysicalWorld* mPhysicalWorld;
    Kelvane::Physics::RaycastVehicle mVehicle;
    // Adding is done once, so a second add cannot make the body step twice.
    bool mInPhysicalWorld = false;
};

} // namespace Vellmara::GameState::PhysicsModels
