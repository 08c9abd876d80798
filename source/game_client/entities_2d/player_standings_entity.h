#pragma once
// One racecar's standing and the number of racecars with a driver, "p/n", in
// the top right corner of the screen; hidden while the racecar has no
// position yet or no racecar is shown.

#include "grellwick/game/gw_entity.h"
#include "grellwick/graphics/gw_text.h"
#include "source/game_state/racecar_index.h"

namespace Vellmara::GameClient {

class PlayerStandingsEntity : public Grellwick::Game::Entity {
public:
    // An index outside the racecar table (such as 255) shows nothing.
    explicit PlayerStandingsEntity(GameState::RacecarIndex racecarIndex);

    void SetRacecar(GameState::RacecarIndex racecarIndex) { mRacecarIndex = racecarIndex; }

    void OnSimulate() override;
    void OnUpdate(float deltaTime) override;

    const Grellwick::Graphics::Text& GetText() const { return *mText; }

private:
    // Owned by the entity's graphic list.
    Grellwick::Graphics::Text* mText;
    GameState::RacecarIndex mRacecarIndex;
};

} // namespace Vellmara::GameClient
