#pragma once
// The one racetrack of the process: the track bundle it was loaded from, the
// racetrack objects built from the bundle's nodes, the grid spots where
// racecars start, the collider the racecars drive on, and the centre line
// that timing and scoring places racecars along. The race session loads it,
// adds it to and removes it from its physical world, and steps it; listeners
// (the client's racetrack graphic) follow it through events 1000 to 1002.
//
// Both bundle forms load: the node/component form (nodes become objects,
// components become grid spots, the collider, the centre line or game
// components) and the legacy form (track objects become grid spots and
// checkpoints, a "Simple Road" spline becomes the centre line).
//
// The centre line is a list of edges, cross-sections of the road in driving
// order (left, centre and right point), and one track node for the stretch
// between each pair of neighbouring edges: four planes facing out of the
// stretch (front, back, left, right). Lengths in metres.

#include "ferndex/bundle_processor.h"
#include "ferndex/ferndex.h"
#include "grellwick/core/gw_uuid.h"
#include "grellwick/math/gw_matrix.h"
#include "grellwick/math/gw_vector.h"
#include "kel/physics/kel_collision.h"
#include "source/core/event_system.h"
#include "source/game_state/object_state.h"

#include <array>
#include <string>
#include <vector>

namespace Kelvane::Physics {
class PhysicalWorld;
}

namespace Vellmara::GameState {

struct TrackNodeEdge {
    Grellwick::Math::Vector3 mLeft; // centre minus half the width to the side
    Grellwick::Math::Vector3 mCenter;
    Grellwick::Math::Vector3 mRight;
};

struct TrackNode {
    enum Plane { kFront = 0, kBack = 1, kLeft = 2, kRight = 3 };
    // Unit normals facing out of the stretch; a normal too short to point
    // anywhere is the zero vector.
    std::array<Kelvane::Physics::PlaneShape, 4> mPlanes;
};

// Definition keys of the components the loader reads.
namespace RacetrackComponentKeys {
// 4c6545ff-8fd4-4887-9bd6-2e37c6dfaa25: "index".
inline constexpr Grellwick::Core::Uuid GridSpot{0x4c6545ff8fd44887ull, 0x9bd62e37c6dfaa25ull};
// da58ed53-0181-4537-ae54-9bfc30689e22: "track_name", "next_track", "width".
inline constexpr Grellwick::Core::Uuid TrackInformation{0xda58ed5301814537ull, 0xae549bfc30689e22ull};
// fefa3775-2cbf-441d-b8cb-1e053609c06a: left to the component creators.
inline constexpr Grellwick::Core::Uuid CreatorOnly{0xfefa37752cbf441dull, 0xb8cb1e053609c06aull};
// de1db5b6-e001-479c-80e2-8f35b5f635b2: "next_track".
inline constexpr Grellwick::Core::Uuid FinishZone{0xde1db5b6e001479cull, 0x80e28f35b5f635b2ull};
} // namespace RacetrackComponentKeys

namespace RacetrackState {

// Grid spots a racetrack can name: 0 to 255.
inline constexpr size_t kGridSpotCount = 256;
// Centre-line samples are this far apart (m).
inline constexpr float kCentreLineSpacing = 10.0f;
inline constexpr float kDefaultHalfWidth = 4.75f;
// Racetrack objects nest at most this many levels below the root: the
// object tree is destroyed, and an object's activity checked, by one nested
// call per level, so a bundle's nesting must not grow without bound.
inline constexpr size_t kMaximumObjectDepth = 64;

// Nothing happens when the path is the loaded one. A file that does not load
// is reported and leaves the empty racetrack.
void LoadTrackFile(const std::string& path);
// Back to the empty racetrack (the grid spots keep their values); raises
// 1001, then 1000 with the empty bundle.
void ResetRacetrack();
// The collider, then every component's OnAddedToWorld.
void AddToPhysicalWorld(Kelvane::Physics::PhysicalWorld& physicalWorld);
// The collider leaves the world and is deleted, then the objects are destroyed.
void RemoveFromPhysicalWorld(Kelvane::Physics::PhysicalWorld& physicalWorld);
// One fixed step of the active objects and their active components.
void Simulate();
// The centre line's edges and track nodes as lines.
void DebugRender();

void AddEventListener(Corvanix::Core::EventListener* listener);
void RemoveEventListener(Corvanix::Core::EventListener* listener);

const std::string& GetLoadedRacetrackFilepath();
// The grid spot lifted by 0.75 along its own up axis.
Kelvane::Physics::Matrix4d GetGridSpotToWorld(uint8 gridIndex);

// A handle is the object's place in creation order, valid until the next
// reset. A handle past the list is reported and gives null.
ObjectState* GetObject(uint32 objectHandle);
uint32 GetObjectCount();

// The edge that starts the track node, and the one that ends it. Without a
// centre line, or past its end, the call is reported and gives a stand-in
// edge at the origin.
const TrackNodeEdge& GetTrackNode(uint16 trackNodeIndex);
const TrackNodeEdge& GetNextTrackNode(uint16 trackNodeIndex);
// Edges minus one: the number of track nodes. A centre line without edges
// is reported as an out-of-range cast.
uint16 GetLastTrackNodeIndex();
const std::vector<TrackNode>& GetTrackNodes();
const std::vector<TrackNodeEdge>& GetTrackNodeEdges();
// The static body the racecars drive on; null when the racetrack has none.
const Kelvane::Physics::RigidBody* GetColliderBody();

// The node's first component of the kind, or null: the node is found in the
// bundle by its key.
const Ferndex::BundleComponent* FindComponent(const Ferndex::BundleNode& node,
                                              const Ferndex::ImprovedTrackBundle& bundle,
                                              const Grellwick::Core::Uuid& definitionKey);

// The edges of a centre line sampled at centre points with their tangents,
// halfWidth to each side, and the track nodes between neighbouring edges.
// Appends to both lists.
void BuildCentreLine(const std::vector<Grellwick::Math::Vector3>& centerPoints,
                     const std::vector<Grellwick::Math::Vector3>& tangents, float halfWidth,
                     std::vector<TrackNodeEdge>& edges, std::vector<TrackNode>& trackNodes);

} // namespace RacetrackState

namespace Implementation {

// Turns the parts of a loading track bundle into the racetrack.
class RacetrackLoader : public Ferndex::Legacy::BundleProcessorInterface {
public:
    void ProcessNode(const Ferndex::BundleNode& node, const Ferndex::TrackBundle& bundle) override;
    void ProcessNodeComponent(const Ferndex::BundleNode& node, const Ferndex::BundleComponent& component,
                              const Ferndex::TrackBundle& bundle) override;
    void ProcessTrackSegment(const Ferndex::Legacy::TrackSegment&, const Ferndex::TrackBundle&) override {}
    void ProcessTrackObject(const Ferndex::Legacy::TrackObject& object, const Ferndex::TrackBundle& bundle) override;
    void ProcessTrackSpline(const Ferndex::Legacy::TrackSpline& spline, const Ferndex::TrackBundle& bundle) override;
};

} // namespace Implementation
} // namespace Vellmara::GameState
