#pragma once
// The client's 3D picture of one racecar of the race simulation: a body with
// four wheels under it, and one small racecar mesh for every creature of the
// swarm. What the player sees of a racecar is its swarm: the body has no mesh
// until the racecar is given a model id other than 0, and the wheels have no
// mesh at all; they only follow the simulation's wheel placements.
//
// Every piece is a graphic of the 3D engine's scene, drawn by the render
// queue on its own; this class creates them and moves them once a frame to
// the racecar's current state. The body (and with it the wheels) shows only
// while a driver sits in the racecar; the creatures always show.

#include "grellwick/core/gw_defines.h"
#include "kel/graphics/kel_graphic.h"
#include "source/game_state/racecar_state.h"

#include <array>

namespace Vellmara::GameClient {

class RacecarGraphic : public Grellwick::Core::Noncopyable {
public:
    static constexpr size_t kNumberOfWheels = 4;

    // Each creature takes one of the racecar meshes, picked at random.
    RacecarGraphic();
    ~RacecarGraphic();

    void SetRacecar(GameState::RacecarIndex racecarIndex) { mRacecarIndex = racecarIndex; }
    // Follows the racecar: placements, the body's visibility and its mesh.
    void Update();

    GameState::RacecarIndex GetRacecarIndex() const { return mRacecarIndex; }
    Kelvane::Graphics::Graphic& GetBody() { return mBody; }
    Kelvane::Graphics::Graphic& GetWheel(size_t wheelIndex) { return mWheels.at(wheelIndex); }
    Kelvane::Graphics::Graphic& GetCreature(size_t creatureIndex) { return mCreatures.at(creatureIndex); }

private:
    GameState::RacecarIndex mRacecarIndex{0};
    // The model id whose mesh the body shows; 0 stands for none at first.
    uint8 mLoadedModelId = 0;
    Kelvane::Graphics::Graphic mBody;
    std::array<Kelvane::Graphics::Graphic, kNumberOfWheels> mWheels;
    std::array<Kelvane::Graphics::Graphic, GameState::kSwarmSize> mCreatures;
};

} // namespace Vellmara::GameClient
