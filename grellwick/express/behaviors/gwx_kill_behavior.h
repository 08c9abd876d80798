#pragma once
// Removes its entity from its manager at its first simulation step (the
// manager deletes the entity when it owns it). An entity held by no manager
// only loses the behaviour.

#include "grellwick/game/gw_entity_behavior_interface.h"

namespace GrellwickExpress::Behaviors {

class KillBehavior : public Grellwick::Game::EntityBehaviorInterface {
public:
    explicit KillBehavior(Grellwick::Game::Entity& entity) : EntityBehaviorInterface(entity) {}
    void OnSimulate() override;
};

} // namespace GrellwickExpress::Behaviors
