#pragma once
// Model type 2: the basic model with a six-speed gearbox and a body that
// visibly leans under acceleration.

#include "source/game_state/physics/body_tilt.h"
#include "source/game_state/physics/engine_driven_physics_model.h"

namespace Vellmara::GameState::PhysicsModels {

class ExtremelyFastPhysicsModel : public EngineDrivenPhysicsModel {
public:
    explicit ExtremelyFastPhysicsModel(Kelvane::Physics::PhysicalWorld& world);

    Matrix4d GetVisualToWorld() const override { return mBodyTilt.Apply(GetVehicleToWorld()); }

protected:
    void Simulate(const RacecarControllerInterface& controller) override;

private:
    BodyTilt mBodyTilt;
};

} // namespace Vellmara::GameState::PhysicsModels
