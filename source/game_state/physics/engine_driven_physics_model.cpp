/*
 * Shared base of the engine-driven racecar models: it fits the racecar's wheels, keeps the gearbox
 * and engine speed, and runs the basic drivetrain after the vehicle's own step.
 */
#include "source/game_state/physics/engine_driven_physics_model.h"

#include "source/game_state/physics/racecar_controls.h"

namespace Vellmara::GameState::PhysicsModels {

EngineDrivenPhysicsModel::EngineDrivenPhysicsModel(Kelvane::Physics::PhysicalWorld& world, int32 topGear)
    : RaycastVehiclePhysicsModelInterface(world, GetRacecarVehicleParameters())
{
    AddRacecarWheels(GetVehicle());
    mGearbox.topGear = topGear;
}

void EngineDrivenPhysicsModel::ResetPhysics()
{
    // The vehicle resets first, and then the gearbox and engine go back to rest.
    RaycastVehiclePhysicsModelInterface::ResetPhysics();
    mGearbox.Reset();
    mEngineSpeed = 0.0;
}

void EngineDrivenPhysicsModel::SimulateBasicDrivetrain(const RacecarControllerInterface& controller,
                                                       double maximumSteeringAngle)
{
    RaycastVehiclePhysicsModelInterface::Simulate(controller);
    // The engine speed is fed back each step, so the drivetrain always works from the previous
    // step's value.
    mEngineSpeed = StepBasicDrivetrain(GetVehicle(), mGearbox, mEngineSpeed, controller, maximumSteeringAngle);
}

} // namespace Vellmara::GameState::PhysicsModels
