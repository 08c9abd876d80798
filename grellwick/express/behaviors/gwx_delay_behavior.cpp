/*
 * Holds a copy of the given timer, counts it down once per simulation step, and pops itself from
 * its entity when the countdown reports that it has finished.
 */
#include "grellwick/express/behaviors/gwx_delay_behavior.h"

#include "grellwick/game/gw_entity.h"

namespace GrellwickExpress::Behaviors {

DelayBehavior::DelayBehavior(Grellwick::Game::Entity& entity, const Grellwick::Game::GameTimer& delay)
    : EntityBehaviorInterface(entity), mDelay(delay)
{
}

void DelayBehavior::OnSimulate()
{
    if (mDelay.DecrementStep()) {
        GetEntity().PopBehavior();
    }
}

} // namespace GrellwickExpress::Behaviors
