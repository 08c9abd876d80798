#pragma once
// One spectator at the side of the racetrack: a cheering figure in one of
// five colours, picked at random, that bobs up and down on the spot by at
// most 0.25 units, a full bob every 2 pi / 4 seconds. Its phase starts from
// where it stands, so neighbours are out of step.

#include "grellwick/math/gw_matrix.h"
#include "kel/graphics/kel_graphic.h"

namespace Vellmara::GameClient {

class SpectatorGraphic {
public:
    static constexpr float kBobHeight = 0.25f;
    static constexpr float kBobSpeed = 4.0f; // radians of phase a second

    explicit SpectatorGraphic(const Grellwick::Math::Matrix4& spectatorToWorld);
    virtual ~SpectatorGraphic() = default;

    // Advances the bob by deltaTime seconds.
    void Update(float deltaTime);

    Kelvane::Graphics::Graphic& GetGraphic() { return mGraphic; }

private:
    Kelvane::Graphics::Graphic mGraphic;
    // Where it stands when not bobbing.
    float mBaseX;
    float mBaseY;
    float mBaseZ;
    float mBobPhase; // radians
};

} // namespace Vellmara::GameClient
