#pragma once
// The driver's name floating 1.5 m above another driver's racecar, placed by
// the racing camera's projection and shrinking with distance; none for the
// player's own racecar, an empty seat, a racecar behind the camera or one far
// away. Updated once per frame.

#include "grellwick/express/graphics/gwx_shadowed_text.h"
#include "grellwick/math/gw_matrix.h"
#include "source/game_state/racecar_index.h"

namespace Vellmara::GameClient {

// What the name tags need from the racing scene.
class RacingViewInterface {
public:
    virtual ~RacingViewInterface() = default;
    // The local player's racecar, or none.
    virtual GameState::RacecarIndex GetPlayerRacecarIndex() const = 0;
    // The scene camera's world-to-view matrix times its projection.
    virtual Grellwick::Math::Matrix4 GetCameraViewProjection() const = 0;
};

class RacecarNameTag : public Grellwick::Graphics::Graphic {
public:
    // The view must outlive the tag.
    RacecarNameTag(GameState::RacecarIndex racecarIndex, const RacingViewInterface& view);

    void OnUpdate(float deltaTime) override;
    void OnRender() override;

    const GrellwickExpress::Graphics::ShadowedText& GetText() const { return mText; }

private:
    GameState::RacecarIndex mRacecarIndex;
    const RacingViewInterface& mView;
    GrellwickExpress::Graphics::ShadowedText mText;
};

} // namespace Vellmara::GameClient
