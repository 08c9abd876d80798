#pragma once
// Model type 2: the basic model with a six-speed gearbox and a body that
// visibly leans under acceleration.

#include "source/game_state/physics/body_tilt.h"
#include "source/game_state/physics/gearbox.h"
#include "source/game_state/physics/raycast_vehicle_physics_model_interface.h"

namespace Vellmara::GameState::PhysicsModels {

class ExtremelyFastPhysicsModel : public RaycastVehiclePhysicsModelInterface {
public:
    explicit ExtremelyFastPhysicsModel(Kelvane::Physics::PhysicalWorld& world);

    // The tilted body over the vehicle.
    Matrix4d GetVisualToWorld() const override;
    double GetEngineSpeed() const override { return mEngineSpeed; }
    int GetGear() const override { return mGearbox.gear; }

protected:
    void ResetPhysics() override;
    void Simulate(const RacecarControllerInterface& controller) override;

private:
    double mEngineSpeed = 0.0; // rpm
    Gearbox mGearbox;
    BodyTilt mBodyTilt;
};

} // namespace Vellmara::GameState::PhysicsModels
