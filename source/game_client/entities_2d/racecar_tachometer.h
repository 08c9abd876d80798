#pragma once
// A dial in the bottom left corner with a needle for one racecar's engine
// speed and its gear ("N", "1" to "6", "R") beside the hub. Hidden while it
// shows no racecar. Updated once per frame.

#include "grellwick/graphics/gw_sprite.h"
#include "source/game_state/racecar_index.h"

#include <string>

namespace Vellmara::GameClient {

// Degrees of the needle: 180 at 0 rpm, 30 fewer per 1000 rpm.
float TachometerNeedleRotation(double engineSpeed);
// "N" for neutral (0), the gear for 1 to 6, "R" for reverse (7 and above).
std::string GearText(int gear);

class RacecarTachometer : public Grellwick::Graphics::Graphic {
public:
    // An index outside the racecar table (such as 255) shows nothing.
    explicit RacecarTachometer(GameState::RacecarIndex racecarIndex);

    void SetRacecar(GameState::RacecarIndex racecarIndex) { mRacecarIndex = racecarIndex; }

    void OnUpdate(float deltaTime) override;
    void OnRender() override;

    const Grellwick::Graphics::Sprite& GetDial() const { return mDial; }
    const Grellwick::Graphics::Sprite& GetNeedle() const { return mNeedle; }

private:
    GameState::RacecarIndex mRacecarIndex;
    Grellwick::Graphics::Sprite mDial;
    Grellwick::Graphics::Sprite mNeedle;
};

} // namespace Vellmara::GameClient
