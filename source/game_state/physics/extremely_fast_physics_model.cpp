/*
 * The shared basic drivetrain with top gear 6 and at most 20 degrees of steering, plus the visual
 * body lean.
 */
#include "source/game_state/physics/extremely_fast_physics_model.h"

namespace Vellmara::GameState::PhysicsModels {

namespace {

constexpr int32 kTopGear = 6;
constexpr double kMaximumSteeringAngle = 0.3490658503988659; // 20 degrees

} // namespace

ExtremelyFastPhysicsModel::ExtremelyFastPhysicsModel(Kelvane::Physics::PhysicalWorld& world)
    : EngineDrivenPhysicsModel(world, kTopGear)
{
}

void ExtremelyFastPhysicsModel::Simulate(const RacecarControllerInterface& controller)
{
    SimulateBasicDrivetrain(controller, kMaximumSteeringAngle);
    // The lean is stepped after the drivetrain, so it sees the placement and velocity this step
    // produced.
    mBodyTilt.Step(GetVehicleToWorld(), GetLinearVelocity());
}

} // namespace Vellmara::GameState::PhysicsModels
