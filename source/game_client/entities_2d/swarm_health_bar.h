#pragma once
// A bar at the top of the screen of the creatures still aboard one racecar,
// green while more than half are left, then yellow, orange and red; with the
// racecar's time since its reset in the top left corner and the racetrack's
// name in the top right. Hidden while it shows no racecar. Updated once per
// frame.

#include "grellwick/express/counters/gwx_health_bar.h"
#include "source/game_state/racecar_index.h"

namespace Vellmara::GameClient {

// The bar's colour for creatureCount of swarmSize creatures left: above a
// half green, above a quarter yellow, above a sixth orange, else red (whole
// fractions of the swarm size).
Grellwick::Graphics::Color SwarmHealthColor(uint32 creatureCount, uint32 swarmSize);

class SwarmHealthBar : public Grellwick::Graphics::Graphic {
public:
    // An index outside the racecar table (such as 255) shows nothing.
    explicit SwarmHealthBar(GameState::RacecarIndex racecarIndex);

    void SetRacecar(GameState::RacecarIndex racecarIndex) { mRacecarIndex = racecarIndex; }

    void OnUpdate(float deltaTime) override;
    void OnRender() override;

    const GrellwickExpress::Counters::HealthBar& GetBar() const { return mBar; }

private:
    GameState::RacecarIndex mRacecarIndex;
    GrellwickExpress::Counters::HealthBar mBar;
};

} // namespace Vellmara::GameClient
