#include "source/game_client/entities_3d/track_graphic_components.h"

namespace Vellmara::GameClient {

// The new component's own flag still has its default (set) here: the loader
// copies the bundle's flag only after the creator returns, so the graphics
// start out following the object.

DecalComponent::DecalComponent(GameState::ObjectState& owner, SharedVisibility racetrackShown,
                               std::unique_ptr<Kelvane::Graphics::Decal> decal)
    : TrackGraphicComponent(owner, std::move(racetrackShown)), mDecal(std::move(decal))
{
    RefreshVisibility();
}

MeshComponent::MeshComponent(GameState::ObjectState& owner, SharedVisibility racetrackShown,
                             std::unique_ptr<Kelvane::Graphics::Graphic> graphic)
    : TrackGraphicComponent(owner, std::move(racetrackShown)), mGraphic(std::move(graphic))
{
    RefreshVisibility();
}

GraphicComponent::GraphicComponent(GameState::ObjectState& owner, SharedVisibility racetrackShown,
                                   Ferndex::GraphicList graphics)
    : TrackGraphicComponent(owner, std::move(racetrackShown)), mGraphics(std::move(graphics))
{
    RefreshVisibility();
}

void GraphicComponent::ShowGraphics(bool visible)
{
    for (const std::unique_ptr<Kelvane::Graphics::Graphic>& graphic : mGraphics) {
        graphic->SetVisible(visible);
    }
}

void GraphicComponent::MoveGraphics(const Grellwick::Math::Matrix4& objectToWorld)
{
    for (const std::unique_ptr<Kelvane::Graphics::Graphic>& graphic : mGraphics) {
        graphic->SetObjectToWorld(objectToWorld);
    }
}

} // namespace Vellmara::GameClient
