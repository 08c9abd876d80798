#pragma once
// The client's look of the racetrack. It listens to the racetrack: a loaded
// legacy track bundle gives graphics along its splines and its decals, and a
// cleared racetrack sends its spectators home. It is also a component
// creator of the racetrack loader: for the components of a node/component
// track bundle it makes decals, meshes and spline meshes (the client
// components, owned by their racetrack objects from then on) and seats
// crowds of spectators, which it owns itself.
//
// Hiding it hides all of it: the legacy graphics and decals, the spectators
// and the graphics of every component it made, also those made while it is
// hidden, until it is shown again.

#include "ferndex/ferndex_to_kel_graphics.h"
#include "kel/graphics/kel_decal.h"
#include "kel/graphics/kel_visualization.h"
#include "source/core/event_system.h"
#include "source/game_client/entities_3d/spectator_graphic.h"
#include "source/game_client/entities_3d/track_graphic_components.h"
#include "source/game_state/object_state.h"

#include <memory>
#include <vector>

namespace Vellmara::GameClient {

class RacetrackGraphic : public Corvanix::Core::EventListener, public GameState::ComponentCreatorInterface {
public:
    // A crowd is three rows of seven.
    static constexpr int kCrowdRows = 3;
    static constexpr int kCrowdSeats = 7;

    // Starts listening to the racetrack and joins the component creators.
    RacetrackGraphic();
    ~RacetrackGraphic() override;

    void OnHandleEvent(const Corvanix::Core::Event& event) override;

    void SetVisible(bool visible);
    bool IsVisible() const { return *mShown; }
    // Bobs the spectators.
    void OnUpdate(float deltaTime);
    void RenderDebug() { mVisualization.Render(); }

    const Ferndex::GraphicList& GetLegacySplineGraphics() const { return mLegacySplineGraphics; }
    const std::vector<std::unique_ptr<Kelvane::Graphics::Decal>>& GetLegacyDecals() const { return mLegacyDecals; }
    const std::vector<std::unique_ptr<SpectatorGraphic>>& GetSpectators() const { return mSpectators; }

protected:
    void CreateComponent(std::unique_ptr<GameState::ComponentState>& created, GameState::ObjectState& owner,
                         const Ferndex::BundleComponent& component) override;

private:
    void CreateLegacyGraphics(const Ferndex::TrackBundle& trackBundle,
                              const std::vector<Ferndex::SplineObjectDefinition>& splineDefinitions);
    std::unique_ptr<GameState::ComponentState> CreateSplineMeshComponent(GameState::ObjectState& owner,
                                                                         const Ferndex::BundleComponent& component);
    void SeatCrowd(const Grellwick::Math::Matrix4& crowdToWorld);
    // The legacy graphics and decals and the spectators.
    void ShowOwnGraphics(bool visible);

    Ferndex::GraphicList mLegacySplineGraphics;
    std::vector<std::unique_ptr<Kelvane::Graphics::Decal>> mLegacyDecals;
    std::vector<std::unique_ptr<SpectatorGraphic>> mSpectators;
    Kelvane::Graphics::Visualization mVisualization;
    std::shared_ptr<bool> mShown = std::make_shared<bool>(true);
};

} // namespace Vellmara::GameClient
