#include "grellwick/express/behaviors/gwx_kill_behavior.h"

#include "grellwick/game/gw_entity.h"
#include "grellwick/game/gw_entity_manager.h"

namespace GrellwickExpress::Behaviors {

void KillBehavior::OnSimulate()
{
    // Read everything before popping: this behaviour is deleted once the
    // entity's step ends, and the entity itself once its step has returned
    // (or at the end of the manager's pass).
    Grellwick::Game::Entity& entity = GetEntity();
    Grellwick::Game::EntityManager* manager = entity.GetEntityManager();
    entity.PopBehavior();
    if (manager != nullptr) {
        manager->RemoveEntity(&entity);
    }
}

} // namespace GrellwickExpress::Behaviors
