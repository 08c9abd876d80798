/*
 * Builds one racecar's scene graphics once: the body, its wheel children and one graphic per
 * creature. On every Update it copies the racecar state's transforms into them. The body's mesh is
 * reloaded only when the model id changes.
 */
#include "source/game_client/entities_3d/racecar_graphic.h"

#include "grellwick/math/gw_matrix.h"
#include "grellwick/math/gw_random.h"

#include <string>
#include <vector>

namespace Vellmara::GameClient {

namespace {

const std::string kRacecarMaterial = "data/materials/palette256.mat";

} // namespace

RacecarGraphic::RacecarGraphic()
{
    mBody.SetMaterial(kRacecarMaterial);
    for (Kelvane::Graphics::Graphic& wheel : mWheels) {
        mBody.AddGraphic(wheel);
    }
    const std::vector<uint8> meshIds = GameState::GetRacecarMeshIds();
    for (Kelvane::Graphics::Graphic& creature : mCreatures) {
        // For example, a random 13 with four mesh ids picks meshIds[1].
        const uint8 meshId = meshIds[static_cast<size_t>(Grellwick::Math::RandomInteger()) % meshIds.size()];
        creature.SetMeshFromFile(GameState::GetRacecarMeshFile(meshId));
        creature.SetMaterial(kRacecarMaterial);
    }
}

// The wheels are declared after the body, so they are destroyed before it; detaching them here
// keeps the body from holding children that no longer exist.
RacecarGraphic::~RacecarGraphic()
{
    for (Kelvane::Graphics::Graphic& wheel : mWheels) {
        mBody.RemoveGraphic(wheel);
    }
}

void RacecarGraphic::Update()
{
    using Grellwick::Math::MatrixDoubleToFloat;
    const GameState::RacecarState& racecar = GameState::GetRacecar(mRacecarIndex);

    mBody.SetObjectToWorld(MatrixDoubleToFloat(racecar.GetVisualToWorld()));
    mBody.SetVisible(racecar.HasDriver());
    // Comparing with the cached id loads a mesh file only on a change; model id 0 matches the
    // starting value and so loads nothing.
    if (racecar.GetRacecarModelId() != mLoadedModelId) {
        mLoadedModelId = racecar.GetRacecarModelId();
        mBody.SetMeshFromFile(GameState::GetRacecarMeshFile(mLoadedModelId));
    }

    for (size_t creatureIndex = 0; creatureIndex < mCreatures.size(); ++creatureIndex) {
        mCreatures[creatureIndex].SetObjectToWorld(MatrixDoubleToFloat(racecar.GetCreatureToWorld(creatureIndex)));
    }
    // After the body, which moves its children with it.
    for (size_t wheelIndex = 0; wheelIndex < mWheels.size(); ++wheelIndex) {
        mWheels[wheelIndex].SetObjectToWorld(MatrixDoubleToFloat(racecar.GetWheelToWorld(wheelIndex)));
    }
}

} // namespace Vellmara::GameClient
