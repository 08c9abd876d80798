#pragma once
// The client's components of racetrack objects: the decal, mesh and spline
// mesh graphics a node/component track bundle asks for. Each owns what it
// draws and shows it while the component counts as active (its own flag and
// its object's) and the racetrack graphic that made it is shown; the race
// simulation owns the components once the racetrack loader has added them.

#include "ferndex/ferndex_to_kel_graphics.h"
#include "kel/graphics/kel_decal.h"
#include "kel/graphics/kel_graphic.h"
#include "source/game_state/object_state.h"

#include <memory>

namespace Vellmara::GameClient {

// Whether the racetrack graphic is shown; shared with the components it
// made, which may outlive it.
using SharedVisibility = std::shared_ptr<const bool>;

class TrackGraphicComponent : public GameState::ComponentState {
public:
    TrackGraphicComponent(GameState::ObjectState& owner, SharedVisibility racetrackShown)
        : ComponentState(owner), mRacetrackShown(std::move(racetrackShown))
    {
    }

    void OnActivate() override { RefreshVisibility(); }
    void OnDeactivate() override { ShowGraphics(false); }
    void OnTransformChanged() override { MoveGraphics(GetOwner().GetWorldTransform()); }

    // Shows the graphics when the component is active and the racetrack shown.
    void RefreshVisibility() { ShowGraphics(IsActive() && *mRacetrackShown); }

protected:
    virtual void ShowGraphics(bool visible) = 0;
    virtual void MoveGraphics(const Grellwick::Math::Matrix4& objectToWorld) = 0;

private:
    SharedVisibility mRacetrackShown;
};

class DecalComponent : public TrackGraphicComponent {
public:
    DecalComponent(GameState::ObjectState& owner, SharedVisibility racetrackShown,
                   std::unique_ptr<Kelvane::Graphics::Decal> decal);

    const Kelvane::Graphics::Decal& GetDecal() const { return *mDecal; }

protected:
    void ShowGraphics(bool visible) override { mDecal->SetVisible(visible); }
    void MoveGraphics(const Grellwick::Math::Matrix4& objectToWorld) override { mDecal->SetDecalToWorld(objectToWorld); }

private:
    std::unique_ptr<Kelvane::Graphics::Decal> mDecal;
};

class MeshComponent : public TrackGraphicComponent {
public:
    MeshComponent(GameState::ObjectState& owner, SharedVisibility racetrackShown,
                  std::unique_ptr<Kelvane::Graphics::Graphic> graphic);

    const Kelvane::Graphics::Graphic& GetGraphic() const { return *mGraphic; }

protected:
    void ShowGraphics(bool visible) override { mGraphic->SetVisible(visible); }
    void MoveGraphics(const Grellwick::Math::Matrix4& objectToWorld) override
    {
        mGraphic->SetObjectToWorld(objectToWorld);
    }

private:
    std::unique_ptr<Kelvane::Graphics::Graphic> mGraphic;
};

// The graphics of a spline mesh.
class GraphicComponent : public TrackGraphicComponent {
public:
    GraphicComponent(GameState::ObjectState& owner, SharedVisibility racetrackShown, Ferndex::GraphicList graphics);

    const Ferndex::GraphicList& GetGraphics() const { return mGraphics; }

protected:
    void ShowGraphics(bool visible) override;
    void MoveGraphics(const Grellwick::Math::Matrix4& objectToWorld) override;

private:
    Ferndex::GraphicList mGraphics;
};

} // namespace Vellmara::GameClient
