/*
 * Builds and hides the racetrack's client graphics along two paths. Racetrack events drive the
 * legacy path: a created event rebuilds the spline graphics and decals from the event's track
 * bundle, and a cleared event drops the spectators. The loader's CreateComponent calls drive the
 * node/component path. They turn each decal, mesh and spline mesh component into a track graphic
 * component that shares the mShown flag, and each spectator component into a crowd kept here.
 * SetVisible writes that flag, then refreshes both this class's own graphics and every track
 * graphic component found in the racetrack's objects.
 */
#include "source/game_client/entities_3d/racetrack_graphic.h"

#include "ferndex/data_resource_table.h"
#include "source/game_client/client_constants.h"
#include "source/game_state/game_state_events.h"
#include "source/game_state/racetrack_state.h"

#include <string>

namespace Vellmara::GameClient {

namespace {

namespace ComponentKeys = Ferndex::ComponentDefinitionKeys;
using Grellwick::Math::Matrix4;

// The file a resource key names in the master table; empty for a property
// that is not a key in text form or a key the table does not hold.
std::string MasterTablePath(const Grellwick::Core::DynamicStructure& properties, const char* property)
{
    const Grellwick::Core::DynamicStructure& key = properties.GetMember(property);
    if (!key.IsString()) {
        return {};
    }
    return Ferndex::GetMasterTable().GetResource(Grellwick::Core::UuidFromString(key.AsString())).filepath;
}

// Collider meshes are for the physics only.
bool IsCollider(const std::string& name) { return name.find("_collider") != std::string::npos; }

} // namespace

// Registering here and removing in the destructor keeps the listener registered exactly while the
// object exists.
RacetrackGraphic::RacetrackGraphic() { GameState::RacetrackState::AddEventListener(this); }

RacetrackGraphic::~RacetrackGraphic() { GameState::RacetrackState::RemoveEventListener(this); }

void RacetrackGraphic::OnHandleEvent(const Corvanix::Core::Event& event)
{
    using namespace GameState::Events;
    if (event.GetEventType() == kRacetrackCreated) {
        const CreateRacetrackEvent& created = event.As<CreateRacetrackEvent>();
        // Both lists are emptied before any rebuild, so a new racetrack drops the old legacy
        // graphics even when its event carries no bundle; the spectators are dropped only on a
        // cleared event.
        mLegacySplineGraphics.clear();
        mLegacyDecals.clear();
        if (created.mTrackBundle != nullptr) {
            // A static empty list gives CreateLegacyGraphics a reference to pass when the event
            // has no spline definitions.
            static const std::vector<Ferndex::SplineObjectDefinition> noDefinitions;
            CreateLegacyGraphics(*created.mTrackBundle,
                                 created.mSplineDefinitions != nullptr ? *created.mSplineDefinitions : noDefinitions);
        }
    }
    else if (event.GetEventType() == kRacetrackCleared) {
        mSpectators.clear();
    }
}

void RacetrackGraphic::CreateLegacyGraphics(const Ferndex::TrackBundle& trackBundle,
                                            const std::vector<Ferndex::SplineObjectDefinition>& splineDefinitions)
{
    Ferndex::CreateLegacySplineGraphics(mLegacySplineGraphics, trackBundle, splineDefinitions);
    for (const Ferndex::Legacy::TrackDecal& trackDecal : trackBundle.trackDecals) {
        mLegacyDecals.push_back(
            std::make_unique<Kelvane::Graphics::Decal>(trackDecal.materialFile, trackDecal.decalToWorld));
    }
    // Made while hidden, they stay hidden until the racetrack is shown.
    ShowOwnGraphics(*mShown);
}

void RacetrackGraphic::CreateComponent(std::unique_ptr<GameState::ComponentState>& created,
                                       GameState::ObjectState& owner, const Ferndex::BundleComponent& component)
{
    const Matrix4& objectToWorld = owner.GetWorldTransform();
    if (component.definitionKey == ComponentKeys::MeshComponent) {
        // When no graphic or decal is made, created is left untouched and the object gets no
        // component from here.
        if (std::unique_ptr<Kelvane::Graphics::Graphic> graphic = Ferndex::CreateMeshGraphic(component, objectToWorld)) {
            created = std::make_unique<MeshComponent>(owner, mShown, std::move(graphic));
        }
    }
    else if (component.definitionKey == ComponentKeys::SplineMeshComponent) {
        created = CreateSplineMeshComponent(owner, component);
    }
    else if (component.definitionKey == ComponentKeys::DecalComponent) {
        if (std::unique_ptr<Kelvane::Graphics::Decal> decal = Ferndex::CreateDecalGraphic(component, objectToWorld)) {
            created = std::make_unique<DecalComponent>(owner, mShown, std::move(decal));
        }
    }
    else if (component.definitionKey == kSpectatorComponentType) {
        // A spectator component creates no component: the crowd is seated once at the object's
        // transform and owned here, so it follows neither later moves of the object nor its active
        // flag.
        SeatCrowd(objectToWorld);
    }
}

std::unique_ptr<GameState::ComponentState> RacetrackGraphic::CreateSplineMeshComponent(
    GameState::ObjectState& owner, const Ferndex::BundleComponent& component)
{
    // A collider is recognised either by the object's name or by the file path of the mesh the
    // component names.
    if (IsCollider(owner.GetName()) || IsCollider(MasterTablePath(component.properties, "mesh"))) {
        return nullptr;
    }
    const Ferndex::BundleComponent& splinePath = GetComponent(owner.GetKey(), ComponentKeys::SplinePathComponent);
    // The returned component's key is checked to tell whether the object has a spline path at all;
    // without one nothing is drawn.
    if (splinePath.definitionKey != ComponentKeys::SplinePathComponent) {
        return nullptr;
    }
    Ferndex::GraphicList graphics;
    Ferndex::CreateSplineGraphic(graphics, splinePath, component, owner.GetWorldTransform());
    return std::make_unique<GraphicComponent>(owner, mShown, std::move(graphics));
}

// Rows rise one unit and move two units along the crowd's z axis each; the
// offsets are in the crowd object's own frame.
void RacetrackGraphic::SeatCrowd(const Matrix4& crowdToWorld)
{
    // Each crowd adds 21 spectators; for example, seat 6 of row 2 sits at 5.98, 4.76 and 2.29 in
    // the crowd's frame.
    for (int row = 0; row < kCrowdRows; ++row) {
        for (int seat = 0; seat < kCrowdSeats; ++seat) {
            Matrix4 seatToCrowd;
            seatToCrowd[12] = 2.0f * static_cast<float>(seat) - 6.02f;
            seatToCrowd[13] = static_cast<float>(row) + 2.76f;
            seatToCrowd[14] = 2.0f * static_cast<float>(row) - 1.7099991f;
            auto spectator =
                std::make_unique<SpectatorGraphic>(Grellwick::Math::MultiplyMatricesCopy(seatToCrowd, crowdToWorld));
            // A crowd seated while the racetrack is hidden starts out hidden too.
            spectator->GetGraphic().SetVisible(*mShown);
            mSpectators.push_back(std::move(spectator));
        }
    }
}

void RacetrackGraphic::SetVisible(bool visible)
{
    *mShown = visible;
    ShowOwnGraphics(visible);
    // The components live in the racetrack's objects.
    for (uint32 handle = 0; handle < GameState::RacetrackState::GetObjectCount(); ++handle) {
        for (const std::unique_ptr<GameState::ComponentState>& component :
             GameState::RacetrackState::GetObject(handle)->GetComponents()) {
            // Only track graphic components have graphics to refresh; other component types are
            // passed over.
            if (auto* graphicComponent = dynamic_cast<TrackGraphicComponent*>(component.get())) {
                graphicComponent->RefreshVisibility();
            }
        }
    }
}

void RacetrackGraphic::ShowOwnGraphics(bool visible)
{
    for (const std::unique_ptr<Kelvane::Graphics::Graphic>& graphic : mLegacySplineGraphics) {
        graphic->SetVisible(visible);
    }
    for (const std::unique_ptr<Kelvane::Graphics::Decal>& decal : mLegacyDecals) {
        decal->SetVisible(visible);
    }
    for (const std::unique_ptr<SpectatorGraphic>& spectator : mSpectators) {
        spectator->GetGraphic().SetVisible(visible);
    }
}

void RacetrackGraphic::OnUpdate(float deltaTime)
{
    for (const std::unique_ptr<SpectatorGraphic>& spectator : mSpectators) {
        spectator->Update(deltaTime);
    }
}

} // namespace Vellmara::GameClient
