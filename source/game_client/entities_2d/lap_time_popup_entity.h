#pragma once
// One completed lap time at the top of the screen for four seconds; then the
// entity removes itself from its manager (a delay behaviour above a kill
// behaviour).

#include "grellwick/game/gw_entity.h"
#include "grellwick/graphics/gw_text.h"

namespace Vellmara::GameClient {

class LapTimePopupEntity : public Grellwick::Game::Entity {
public:
    // Milliseconds.
    explicit LapTimePopupEntity(uint32 lapTime);

    void OnUpdate(float deltaTime) override;

    const Grellwick::Graphics::Text& GetText() const { return *mText; }

private:
    // Owned by the entity's graphic list.
    Grellwick::Graphics::Text* mText;
};

} // namespace Vellmara::GameClient
