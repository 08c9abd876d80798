#include "source/game_state/physics/extremely_basics_physics_model.h"

#include "source/game_state/physics/racecar_controls.h"

namespace Vellmara::GameState::PhysicsModels {

namespace {

constexpr int32 kTopGear = 3;
constexpr double kMaximumSteeringAngle = 0.3490658503988659; // 20 degrees

} // namespace

ExtremelyBasicsPhysicsModel::ExtremelyBasicsPhysicsModel(Kelvane::Physics::PhysicalWorld& world)
    : RaycastVehiclePhysicsModelInterface(world, GetRacecarVehicleParameters())
{
    AddRacecarWheels(GetVehicle());
    mGearbox.topGear = kTopGear;
}

void ExtremelyBasicsPhysicsModel::ResetPhysics()
{
    RaycastVehiclePhysicsModelInterface::ResetPhysics();
    mGearbox.Reset();
    mEngineSpeed = 0.0;
}

void ExtremelyBasicsPhysicsModel::Simulate(const RacecarControllerInterface& controller)
{
    RaycastVehiclePhysicsModelInterface::Simulate(controller);
    mEngineSpeed = StepBasicDrivetrain(GetVehicle(), mGearbox, mEngineSpeed, controller, kMaximumSteeringAngle);
}

} // namespace Vellmara::GameState::PhysicsModels
