/*
 * Builds the physics model for a type number. Each known type maps to one concrete model class,
 * which is constructed on the given world.
 */
#include "source/game_state/physics/physics_model_interface.h"

#include "grellwick/core/gw_error.h"
#include "source/game_state/physics/extreme_drifting_physics_model.h"
#include "source/game_state/physics/extremely_basics_physics_model.h"
#include "source/game_state/physics/extremely_fast_physics_model.h"

namespace Vellmara::GameState::PhysicsModels {

std::unique_ptr<PhysicsModelInterface> PhysicsModelInterface::Instantiate(Kelvane::Physics::PhysicalWorld& world,
                                                                          int type)
{
    switch (type) {
    case kNullPhysicsModel:
        return std::make_unique<NullPhysicsModel>();
    case kExtremelyBasicsPhysicsModel:
        return std::make_unique<ExtremelyBasicsPhysicsModel>(world);
    case kExtremelyFastPhysicsModel:
        return std::make_unique<ExtremelyFastPhysicsModel>(world);
    case kExtremeDriftingPhysicsModel:
        return std::make_unique<ExtremeDriftingPhysicsModel>(world);
    // Any other number is reported and gives null, so callers must check the result. A new type
    // constant with no case here lands in this branch too.
    default:
        Grellwick::Core::Error::TriggerError(__FILE__, __LINE__,
                                             "Unknown physics model, did you add a case to Instantiate?");
        return nullptr;
    }
}

} // namespace Vellmara::GameState::PhysicsModels
