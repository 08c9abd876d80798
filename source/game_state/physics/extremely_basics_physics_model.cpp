/*
 * Model type 1: the shared basic drivetrain with top gear 3 and at most 20 degrees of steering,
 * with nothing added on top and no body lean.
 */
#include "source/game_state/physics/extremely_basics_physics_model.h"

namespace Vellmara::GameState::PhysicsModels {

namespace {

constexpr int32 kTopGear = 3;
constexpr double kMaximumSteeringAngle = 0.3490658503988659; // 20 degrees

} // namespace

ExtremelyBasicsPhysicsModel::ExtremelyBasicsPhysicsModel(Kelvane::Physics::PhysicalWorld& world)
    : EngineDrivenPhysicsModel(world, kTopGear)
{
}

void ExtremelyBasicsPhysicsModel::Simulate(const RacecarControllerInterface& controller)
{
    SimulateBasicDrivetrain(controller, kMaximumSteeringAngle);
}

} // namespace Vellmara::GameState::PhysicsModels
