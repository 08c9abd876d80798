#pragma once
// Model type 1, the one every racecar of the game drives with: rear-wheel
// drive through an automatic three-speed gearbox and the engine's torque
// curve, steering that softens with speed, air drag, rolling resistance, and
// a racecar that holds still when nothing drives it.

#include "source/game_state/physics/engine_driven_physics_model.h"

namespace Vellmara::GameState::PhysicsModels {

class ExtremelyBasicsPhysicsModel : public EngineDrivenPhysicsModel {
public:
    explicit ExtremelyBasicsPhysicsModel(Kelvane::Physics::PhysicalWorld& world);

protected:
    void Simulate(const RacecarControllerInterface& controller) override;
};

} // namespace Vellmara::GameState::PhysicsModels
