/*
 * Places one spectator graphic from its matrix and keeps the matrix's translation as its rest
 * point. Its phase starts at x times z, so for x 2 and z 3 it starts at 6 radians. Update advances
 * the phase and rewrites only the translation, lifting y by kBobHeight times the sine.
 */
#include "source/game_client/entities_3d/spectator_graphic.h"

#include "grellwick/math/gw_random.h"

#include <array>
#include <cmath>
#include <string>

namespace Vellmara::GameClient {

namespace {

const std::array<const char*, 5> kSpectatorColors = {"purple", "pink", "green", "blue", "orange"};

} // namespace

SpectatorGraphic::SpectatorGraphic(const Grellwick::Math::Matrix4& spectatorToWorld)
    : mBaseX(spectatorToWorld[12]), mBaseY(spectatorToWorld[13]), mBaseZ(spectatorToWorld[14]),
      mBobPhase(spectatorToWorld[12] * spectatorToWorld[14])
{
    mGraphic.SetObjectToWorld(spectatorToWorld);
    const char* color = kSpectatorColors[static_cast<size_t>(Grellwick::Math::RandomInteger()) % kSpectatorColors.size()];
    mGraphic.SetMeshFromFile(std::string("data/meshes/spectator_") + color + ".msh");
    mGraphic.SetMaterial("data/materials/palette64.mat");
    mGraphic.SetVisible(true);
}

void SpectatorGraphic::Update(float deltaTime)
{
    mBobPhase += deltaTime * kBobSpeed;
    // Reading the current matrix keeps its rotation; x and z are set back to the rest point each
    // time.
    Grellwick::Math::Matrix4 spectatorToWorld = mGraphic.GetObjectToWorld();
    spectatorToWorld[12] = mBaseX;
    spectatorToWorld[13] = mBaseY + kBobHeight * std::sin(mBobPhase);
    spectatorToWorld[14] = mBaseZ;
    mGraphic.SetObjectToWorld(spectatorToWorld);
}

} // namespace Vellmara::GameClient
