#pragma once
// What the racecar models built on the raycast vehicle share: the racecar's
// four wheels, an engine turning at the speed the gearbox gives, and the
// basic drivetrain step. Each model adds its own tuning and extras.

#include "source/game_state/physics/gearbox.h"
#include "source/game_state/physics/raycast_vehicle_physics_model_interface.h"

namespace Vellmara::GameState::PhysicsModels {

class EngineDrivenPhysicsModel : public RaycastVehiclePhysicsModelInterface {
public:
    EngineDrivenPhysicsModel(Kelvane::Physics::PhysicalWorld& world, int32 topGear);

    double GetEngineSpeed() const override { return mEngineSpeed; }
    int GetGear() const override { return mGearbox.gear; }

protected:
    // Also back to neutral with the engine stopped.
    void ResetPhysics() override;
    // The vehicle's own step, then gearbox, rear tire curves and controls.
    void SimulateBasicDrivetrain(const RacecarControllerInterface& controller, double maximumSteeringAngle);

    double mEngineSpeed = 0.0; // rpm
    Gearbox mGearbox;
};

} // namespace Vellmara::GameState::PhysicsModels
