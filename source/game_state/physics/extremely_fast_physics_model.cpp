#include "source/game_state/physics/extremely_fast_physics_model.h"

#include "source/game_state/physics/racecar_controls.h"

namespace Vellmara::GameState::PhysicsModels {

namespace {

constexpr int32 kTopGear = 6;
constexpr double kMaximumSteeringAngle = 0.3490658503988659; // 20 degrees

} // namespace

ExtremelyFastPhysicsModel::ExtremelyFastPhysicsModel(Kelvane::Physics::PhysicalWorld& world)
    : RaycastVehiclePhysicsModelInterface(world, GetRacecarVehicleParameters())
{
    AddRacecarWheels(GetVehicle());
    mGearbox.topGear = kTopGear;
}

Matrix4d ExtremelyFastPhysicsModel::GetVisualToWorld() const
{
    return Grellwick::Math::MultiplyMatricesCopy(mBodyTilt.tiltMatrix, GetVehicleToWorld());
}

void ExtremelyFastPhysicsModel::ResetPhysics()
{
    RaycastVehiclePhysicsModelInterface::ResetPhysics();
    mGearbox.Reset();
    mEngineSpeed = 0.0;
}

void ExtremelyFastPhysicsModel::Simulate(const RacecarControllerInterface& controller)
{
    RaycastVehiclePhysicsModelInterface::Simulate(controller);
    mEngineSpeed = StepBasicDrivetrain(GetVehicle(), mGearbox, mEngineSpeed, controller, kMaximumSteeringAngle);
    mBodyTilt.Step(GetVehicleToWorld(), GetLinearVelocity());
}

} // namespace Vellmara::GameState::PhysicsModels
