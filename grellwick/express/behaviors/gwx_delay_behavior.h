#pragma once
// Holds an entity's other behaviours back for a time: pushed on top, it
// counts its delay down one step at a time and then pops itself, so the
// behaviour below resumes.

#include "grellwick/game/gw_entity_behavior_interface.h"
#include "grellwick/game/gw_game_timer.h"

namespace GrellwickExpress::Behaviors {

class DelayBehavior : public Grellwick::Game::EntityBehaviorInterface {
public:
    DelayBehavior(Grellwick::Game::Entity& entity, const Grellwick::Game::GameTimer& delay);
    void OnSimulate() override;

private:
    Grellwick::Game::GameTimer mDelay;
};

} // namespace GrellwickExpress::Behaviors
