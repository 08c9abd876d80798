#pragma once
// The start countdown in the middle of the screen: "3", "2", "1" and "GO!"
// read from the race session's phase timer while the racecars wait on the
// grid. Once the session has left the grid phase, "GO!" lingers for a second
// and the entity removes itself from its manager; one made outside the grid
// phase removes itself at its first step. Stepped once per fixed step.

#include "grellwick/game/gw_entity.h"
#include "grellwick/game/gw_game_timer.h"
#include "grellwick/graphics/gw_text.h"

#include <string>

namespace Vellmara::GameClient {

class StartProcedureLightsEntity : public Grellwick::Game::Entity {
public:
    StartProcedureLightsEntity();

    void OnSimulate() override;

    const Grellwick::Graphics::Text& GetText() const { return *mText; }

private:
    // Owned by the entity's graphic list.
    Grellwick::Graphics::Text* mText;
    // Counts down once the grid phase is over; the entity goes at zero.
    Grellwick::Game::GameTimer mLingerTimer;
};

} // namespace Vellmara::GameClient
