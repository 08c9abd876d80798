#pragma once
// Model type 1, the one every racecar of the game drives with: rear-wheel
// drive through an automatic three-speed gearbox and the engine's torque
// curve, steering that softens with speed, air drag, rolling resistance, and
// a racecar that holds still when nothing drives it.

#include "source/game_state/physics/gearbox.h"
#include "source/game_state/physics/raycast_vehicle_physics_model_interface.h"

namespace Vellmara::GameState::PhysicsModels {

class ExtremelyBasicsPhysicsModel : public RaycastVehiclePhysicsModelInterface {
public:
    explicit ExtremelyBasicsPhysicsModel(Kelvane::Physics::PhysicalWorld& world);

    double GetEngineSpeed() const override { return mEngineSpeed; }
    int GetGear() const override { return mGearbox.gear; }

protected:
    void ResetPhysics() override;
    void Simulate(const RacecarControllerInterface& controller) override;

private:
    double mEngineSpeed = 0.0; // rpm
    Gearbox mGearbox;
};

} // namespace Vellmara::GameState::PhysicsModels
