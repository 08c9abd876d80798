/*
 * Loads a track bundle into a single process-wide Racetrack record and serves it to the rest of
 * the game state. The RacetrackLoader handed to Ferndex::LoadTrackBundle carries the callbacks.
 * They create one ObjectState per bundle node, attach components, and pick out grid spots,
 * checkpoints, the collision mesh and the centre line. The centre line is stored as edges (a left,
 * centre and right point per sample), with one TrackNode of four planes between each pair of
 * consecutive edges. The static collider body is owned here and remembers the world it was added
 * to, so resets take it out of that world before deleting it. Listeners hear of clears, of
 * creation and of each new object through the record's broadcaster.
 */
#include "source/game_state/racetrack_state.h"

#include "ferndex/loading_utilities.h"
#include "ferndex/track_catalogues.h"
#include "grellwick/core/gw_error.h"
#include "grellwick/core/gw_logger.h"
#include "grellwick/math/gw_curve.h"
#include "ferndex/ferndex_to_kel_graphics.h"
#include "grellwick/math/gw_ranged_cast.h"
#include "kel/core/kel_mesh_manager.h"
#include "kel/graphics/kel_renderer.h"
#include "kel/graphics/kel_visualization.h"
#include "kel/physics/kel_physical_world.h"
#include "source/game_state/game_state_events.h"
#include "source/game_state/helpers/game_state_log.h"
#include "source/game_state/race_session_state.h"
#include "source/game_state/timing_and_scoring_state.h"
#include "source/game_state/zone_finish_component.h"

#include <algorithm>
#include <limits>
#include <memory>
#include <optional>
#include <sstream>
#include <unordered_map>

namespace Vellmara::GameState {

using Grellwick::Core::DynamicStructure;
using Grellwick::Core::Error::TriggerError;
using Grellwick::Math::Curve;
using Grellwick::Math::Vector3;
using Kelvane::Physics::Matrix4d;
using Kelvane::Physics::Vector3d;

namespace {

// Centre lines are sampled this finely along each curve segment.
constexpr size_t kCentreLineSamplesPerSegment = 1000;
// Track node indices are 16-bit: a centre line has at most this many edges.
constexpr size_t kMaximumTrackNodeEdges = std::numeric_limits<uint16>::max();
// GetGridSpotToWorld writes this into the second translation element of the matrix it multiplies
// with each stored spot.
constexpr double kGridSpotLift = 0.75;

// The game's component creator, registered at static initialisation. It
// lives here, beside the loader that asks it, so that every program that
// loads racetracks has it.
ComponentCreator theComponentCreator;

// Holds everything a loaded racetrack consists of; GetRacetrack hands out its single instance. The
// root is named on construction and named again on every reset.
struct Racetrack {
    Racetrack() : root(Grellwick::Core::Uuid()) { root.SetName("root"); }

    // Empty until a load succeeds. LoadTrackFile returns at once for a path equal to this, so
    // loading the same file twice does nothing.
    std::string loadedPath;
    Implementation::RacetrackLoader loader;
    // Written only through SetGridSpot, which rejects indices outside the table.
    // GetGridSpotToWorld indexes it directly, so its argument must be below kGridSpotCount.
    std::array<Matrix4d, RacetrackState::kGridSpotCount> gridSpots;
    // Replaced by a fresh bundle on reset. FindNodeIndex compares addresses against its
    // improvedBundle to decide whether the key cache may be used.
    Ferndex::TrackBundle bundle;
    // Owns every racetrack object, directly or through the node hierarchy.
    Grellwick::Core::Node root;
    Corvanix::Core::EventBroadcaster broadcaster;
    // The three definition catalogues are reread from data files on every reset.
    // ProcessTrackObject and ProcessTrackSpline index them by the definitionIndex stored in the
    // bundle.
    std::vector<Ferndex::TrackSegmentDefinition> segmentDefinitions;
    std::vector<Ferndex::TrackObjectDefinition> objectDefinitions;
    std::vector<Ferndex::SplineObjectDefinition> splineDefinitions;
    // In creation order; a handle is an index.
    std::vector<ObjectState*> objects;
    // The first object of each node key, to find parents and owners in one step.
    std::unordered_map<Grellwick::Core::Uuid, ObjectState*, Ferndex::ResourceKeyHash> objectsByKey;
    // The loaded bundle's nodes by key (the first of equal keys), made when
    // one is first looked for, so that no node looks through all the others.
    std::unordered_map<Grellwick::Core::Uuid, size_t, Ferndex::ResourceKeyHash> nodeIndexByKey;
    // One edge per centre-line sample. When BuildCentreLine fills both containers from empty,
    // trackNodes holds one entry fewer than edges, and node i lies between edges i and i+1.
    std::vector<TrackNodeEdge> edges;
    std::vector<TrackNode> trackNodes;
    // The static body the racecars drive on, with its mesh in the mesh cache.
    std::unique_ptr<Kelvane::Physics::RigidBody> collider;
    // Released through the mesh manager by DeleteCollider, which also resets the handle so it is
    // not destroyed twice.
    Kelvane::Core::MeshHandle colliderMesh;
    // The world the collider is in, so that no reset leaves a deleted body there.
    Kelvane::Physics::PhysicalWorld* colliderWorld = nullptr;
};

// The one racetrack of the process, built on first use.
Racetrack& GetRacetrack()
{
    // A function-local static is built on the first call, and that initialisation is thread-safe
    // in C++11; every caller shares this one record.
    static Racetrack racetrack;
    return racetrack;
}

// The index of the first node with the key in the bundle; the loaded
// bundle's nodes are looked up by key, any other bundle's one by one.
std::optional<size_t> FindNodeIndex(const Grellwick::Core::Uuid& key, const Ferndex::ImprovedTrackBundle& bundle)
{
    Racetrack& racetrack = GetRacetrack();
    const std::vector<Ferndex::BundleNode>& nodes = bundle.nodeHierarchy;
    // Only the loaded bundle has a cache. Any other bundle is searched linearly, so the cache
    // never mixes keys from two bundles.
    if (&bundle != &racetrack.bundle.improvedBundle) {
        const auto found = std::find_if(nodes.begin(), nodes.end(),
                                        [&key](const Ferndex::BundleNode& node) { return node.nodeKey == key; });
        return found == nodes.end() ? std::nullopt : std::optional<size_t>(found - nodes.begin());
    }
    // The cache is built on the first lookup after a reset, since ResetRacetrack clears it.
    // try_emplace keeps the first index of a repeated key, which matches the linear search: for
    // keys A, B, A the map holds A→0 and B→1.
    if (racetrack.nodeIndexByKey.empty()) {
        for (size_t index = 0; index < nodes.size(); ++index) {
            racetrack.nodeIndexByKey.try_emplace(nodes[index].nodeKey, index);
        }
    }
    const auto found = racetrack.nodeIndexByKey.find(key);
    if (found == racetrack.nodeIndexByKey.end()) {
        return std::nullopt;
    }
    return found->second;
}

// Widens each of the 16 elements in place. The translation therefore stays in elements 12 to 14.
Matrix4d ToDouble(const Grellwick::Math::Matrix4& matrix)
{
    Matrix4d result;
    for (int element = 0; element < 16; ++element) {
        result[element] = static_cast<double>(matrix[element]);
    }
    return result;
}

Vector3d ToDouble(const Vector3& vector) { return {vector.x, vector.y, vector.z}; }

// The event carries pointers to members of the static record. The addresses stay the same across
// resets, but what they point at is replaced.
void BroadcastRacetrackCreated()
{
    Racetrack& racetrack = GetRacetrack();
    racetrack.broadcaster.BroadcastEvent(Events::CreateRacetrackEvent(&racetrack.bundle, &racetrack.segmentDefinitions,
                                                                      &racetrack.objectDefinitions,
                                                                      &racetrack.splineDefinitions));
}

// Clearing colliderWorld after the removal makes a second call do nothing, so the body is not
// removed twice from the same world.
void RemoveColliderFromWorld()
{
    Racetrack& racetrack = GetRacetrack();
    if (racetrack.colliderWorld != nullptr) {
        racetrack.colliderWorld->RemoveBody(racetrack.collider.get());
        racetrack.colliderWorld = nullptr;
    }
}

// Out of any world, body deleted and mesh released.
void DeleteCollider()
{
    Racetrack& racetrack = GetRacetrack();
    // Removal comes before the reset so that the world is not left holding a pointer to a deleted
    // body.
    RemoveColliderFromWorld();
    racetrack.collider.reset();
    if (racetrack.colliderMesh.IsValid()) {
        Kelvane::Core::MeshManager::DestroyMesh(racetrack.colliderMesh);
        racetrack.colliderMesh = Kelvane::Core::MeshHandle();
    }
}

// Writes grid spot "index" of the properties; the index must name a spot of the table.
void SetGridSpot(const DynamicStructure& properties, const Grellwick::Math::Matrix4& spotToWorld)
{
    // A spot without an "index" property is written as spot 0.
    const int64 index = properties.GetMember("index").AsIntegerWithDefault(0);
    if (index < std::numeric_limits<int32>::min() || index > std::numeric_limits<int32>::max()) {
        TriggerError(__FILE__, __LINE__, "Out of Range (Expected: %d <= _value(%lld)_ <= %d",
                     std::numeric_limits<int32>::min(), static_cast<long long>(index),
                     std::numeric_limits<int32>::max());
    }
    std::ostringstream text;
    // Only elements 12 and 14 of the translation row are logged; the height is left out.
    text << "Setting GridSpot[" << index << "] to: ( " << spotToWorld[12] << ", " << spotToWorld[14] << " ).";
    GameStateLogLine(kLogAlways, text.str());
    // A negative index, or one at or past kGridSpotCount, is reported and the table is left
    // untouched; index -1, for example, changes nothing.
    if (index < 0 || static_cast<uint64>(index) >= RacetrackState::kGridSpotCount) {
        TriggerError(__FILE__, __LINE__, "Error: GridSpot index %lld is outside the grid spot table (0 to %zu).",
                     static_cast<long long>(index), RacetrackState::kGridSpotCount - 1);
        return;
    }
    GetRacetrack().gridSpots[static_cast<size_t>(index)] = ToDouble(spotToWorld);
}

// A further racetrack spline would break the one track node per pair of
// edges that timing relies on: it is reported and left out.
bool IsCentreLineFree(const char* trackNodesMessage, const char* edgesMessage)
{
    // Each non-empty container is reported with its own message. The function returns true only
    // when both containers are empty, and callers skip building a centre line otherwise.
    const Racetrack& racetrack = GetRacetrack();
    if (!racetrack.trackNodes.empty()) {
        TriggerError(__FILE__, __LINE__, "%s", trackNodesMessage);
    }
    if (!racetrack.edges.empty()) {
        TriggerError(__FILE__, __LINE__, "%s", edgesMessage);
    }
    return racetrack.trackNodes.empty() && racetrack.edges.empty();
}

// Samples the curve every 10 m and builds the centre line from it.
void SetCentreLine(Curve& curve, float halfWidth)
{
    // A curve with no segments leaves the centre line as it was.
    if (curve.GetSegmentCount() == 0) {
        return;
    }
    // Samples come about every spacing along the curve: its length bounds
    // them before anything is sampled.
    const float length = curve.ComputeLength(kCentreLineSamplesPerSegment);
    // With spacing s, a line passes only if L/s < 65533. At a 10 m spacing, 655 km gives 65,500
    // and passes, while 656 km gives 65,600 and is refused. Written as a negated comparison, it
    // also refuses a NaN length.
    if (!(length / RacetrackState::kCentreLineSpacing < static_cast<float>(kMaximumTrackNodeEdges - 2))) {
        TriggerError(__FILE__, __LINE__, "Error: The racetrack's centre line is too long (%f) for %zu track nodes.",
                     static_cast<double>(length), kMaximumTrackNodeEdges);
        return;
    }
    std::vector<Vector3> centerPoints;
    std::vector<Vector3> tangents;
    std::vector<float> parameters;
    // Fills three parallel vectors. The curve parameters are not used here.
    curve.SampleEvenly(centerPoints, tangents, parameters, RacetrackState::kCentreLineSpacing,
                       kCentreLineSamplesPerSegment);
    // On a size mismatch the whole line is abandoned rather than built from the shorter vector.
    if (centerPoints.size() != tangents.size()) {
        TriggerError(__FILE__, __LINE__, "Expected both center points and tangents to have the same size.");
        return;
    }
    Racetrack& racetrack = GetRacetrack();
    // Appends to the record's containers without clearing them; both callers have already checked
    // with IsCentreLineFree that they are empty.
    RacetrackState::BuildCentreLine(centerPoints, tangents, halfWidth, racetrack.edges, racetrack.trackNodes);
}

// The racetrack node's spline path is the centre line; its track
// information names this racetrack and the next.
void ProcessRacetrackPath(const Ferndex::BundleNode& node, const Ferndex::BundleComponent& splinePath,
                          const Ferndex::ImprovedTrackBundle& bundle)
{
    using Ferndex::ComponentDefinitionKeys::SplineMeshComponent;
    // A second racetrack path is reported and ignored, which keeps the first centre line intact.
    if (!IsCentreLineFree("Error: Expected TheTrackNodes container to be empty, is there more than one 'racetrack'?",
                          "Error: Expected TrackNodeEdges to be empty, is there more than one 'racetrack'?")) {
        return;
    }
    // A static empty structure keeps the properties reference valid when the component is missing.
    // The lookups then fall back to "Track X", an empty next name and the default half width.
    static const DynamicStructure kNoInformation;
    const Ferndex::BundleComponent* information =
        RacetrackState::FindComponent(node, bundle, RacetrackComponentKeys::TrackInformation);
    // A missing information component is reported, but loading continues with the defaults.
    if (information == nullptr) {
        TriggerError(__FILE__, __LINE__, "Error: Expected 'racetrack' node to have a Track Information component.");
    }
    const DynamicStructure& properties = information != nullptr ? information->properties : kNoInformation;
    RaceSessionState::SetCurrentRacetrackName(properties.GetMember("track_name").AsStringWithDefault("Track X"));
    RaceSessionState::SetNextRacetrackName(properties.GetMember("next_track").AsStringWithDefault(""));

    // A missing spline mesh is only reported; the path still becomes the centre line.
    if (RacetrackState::FindComponent(node, bundle, SplineMeshComponent) == nullptr) {
        TriggerError(__FILE__, __LINE__, "Error: Expected 'racetrack' node to have a Spline Mesh component.");
    }
    std::vector<Curve> curves;
    // The path's curves are placed in the world with the node's transform.
    Ferndex::CreateCurve(curves, splinePath, node.nodeToWorld);
    // With several curves, the error is reported and the first curve is used; with none, nothing
    // is built.
    if (curves.size() != 1) {
        TriggerError(__FILE__, __LINE__, "Error: Expected 'racetrack' to have a SINGLE spline path.");
        if (curves.empty()) {
            return;
        }
    }
    // The "width" property is what SetCentreLine receives as half width.
    SetCentreLine(curves.front(),
                  properties.GetMember("width").AsFloatWithDefault(RacetrackState::kDefaultHalfWidth));
}

// The racetrack node's spline mesh whose file is a collider becomes the
// static body the racecars drive on.
void ProcessRacetrackMesh(const Ferndex::BundleNode& node, const Ferndex::BundleComponent& splineMesh,
                          const Ferndex::ImprovedTrackBundle& bundle)
{
    // The "mesh" property is a key string, and the resource it names is looked up in the master
    // table.
    const Grellwick::Core::Uuid meshKey =
        Grellwick::Core::UuidFromString(splineMesh.properties.GetMember("mesh").AsString());
    const Ferndex::DataResource& mesh = Ferndex::GetMasterTable().GetResource(meshKey);
    // Only meshes whose file path contains "_collider" become the physics body; every other spline
    // mesh is skipped here.
    if (mesh.filepath.find("_collider") == std::string::npos) {
        return;
    }
    const Ferndex::BundleComponent* splinePath =
        RacetrackState::FindComponent(node, bundle, Ferndex::ComponentDefinitionKeys::SplinePathComponent);
    // The collider shape is built along the node's spline path, so without a path nothing is built
    // and any earlier collider stays.
    if (splinePath == nullptr) {
        TriggerError(__FILE__, __LINE__, "Error: Expected 'racetrack' node to have a Spline Path component.");
        return;
    }
    // The mesh built along the path, wound for the physics; its debug lines are not wanted.
    Kelvane::Graphics::Visualization scratch;
    const Kelvane::Core::MeshHandle colliderMesh =
        Ferndex::CreateGraphic(*splinePath, splineMesh, scratch, Ferndex::SplineMeshForm::Collider);
    // A further collider replaces the first, mesh and all.
    DeleteCollider();
    Racetrack& racetrack = GetRacetrack();
    racetrack.colliderMesh = colliderMesh;
    racetrack.collider = std::make_unique<Kelvane::Physics::RigidBody>(-1.0);
    racetrack.collider->AddBoundingVolume(std::make_unique<Kelvane::Physics::BoundingVolume>(colliderMesh));
}

// Builds the four bounding planes of the quad between two consecutive edges. For centre-line edges
// with tangent (1,0,0), the front normal is (1,0,0), the back (-1,0,0), the left (0,0,-1) and the
// right (0,0,1), so every normal points out of the quad. Only x and z enter each normal, so the
// planes stand upright.
TrackNode MakeTrackNode(const TrackNodeEdge& start, const TrackNodeEdge& end)
{
    using Grellwick::Math::Vector3Normalized;
    // The horizontal normal of a direction d, turned to its right.
    const auto right = [](const Vector3d& d) { return Vector3Normalized(Vector3d{-d.z, 0.0, d.x}); };
    // The left lambda's result is the negation of the right lambda's.
    const auto left = [](const Vector3d& d) { return Vector3Normalized(Vector3d{d.z, 0.0, -d.x}); };
    TrackNode node;
    node.mPlanes[TrackNode::kFront] = {ToDouble(end.mCenter), left(ToDouble(end.mRight - end.mLeft))};
    node.mPlanes[TrackNode::kBack] = {ToDouble(start.mCenter), right(ToDouble(start.mRight - start.mLeft))};
    node.mPlanes[TrackNode::kLeft] = {ToDouble(end.mLeft), left(ToDouble(end.mLeft - start.mLeft))};
    node.mPlanes[TrackNode::kRight] = {ToDouble(end.mRight), right(ToDouble(end.mRight - start.mRight))};
    return node;
}

void AddCentreLineDrawing(Kelvane::Graphics::Visualization& drawing)
{
    using Grellwick::Graphics::Color;
    const std::vector<TrackNodeEdge>& edges = GetRacetrack().edges;
    // Two short axis markers at the origin, along +x and -z, show the world orientation.
    drawing.AddPersistentLine(Vector3{}, Vector3{2.0f, 0.0f, 0.0f}, Color(0xFFFF0000u));
    drawing.AddPersistentLine(Vector3{}, Vector3{0.0f, 0.0f, -2.0f}, Color(0xFF0000FFu));
    // For each edge after the first, this draws the cross line at that edge and the centre segment
    // leading to it.
    for (size_t index = 0; index + 1 < edges.size(); ++index) {
        drawing.AddPersistentLine(edges[index + 1].mLeft, edges[index + 1].mRight, Color(0xFFFF00FFu));
        drawing.AddPersistentLine(edges[index].mCenter, edges[index + 1].mCenter, Color(0xFFFFFFFFu));
    }
    // The last and first cross lines are drawn again in their own colours to mark where the line
    // ends and starts. This needs at least one edge, which DebugRender checks for.
    drawing.AddPersistentLine(edges.back().mLeft, edges.back().mRight, Color(0xFFFF0000u));
    drawing.AddPersistentLine(edges.front().mLeft, edges.front().mRight, Color(0xFF00FF00u));
}

// Levels below the racetrack's root: 1 for the root's own children.
size_t GetObjectDepth(const Grellwick::Core::Node& object)
{
    // The object itself counts, the root does not: a child of the root gives 1 and a grandchild
    // gives 2. A node not under the root counts up to the top of its own chain.
    size_t depth = 0;
    for (const Grellwick::Core::Node* level = &object; level != nullptr && level != &GetRacetrack().root;
         level = level->GetParent()) {
        ++depth;
    }
    return depth;
}

// The object a node is to be added to; null for the root's children, for a
// node whose parent is unknown and for one that would nest too deep (both
// reported).
ObjectState* FindParentObject(const Ferndex::BundleNode& node, const Ferndex::TrackBundle& bundle,
                              const ObjectState& created)
{
    const std::vector<Ferndex::BundleNode>& nodes = bundle.improvedBundle.nodeHierarchy;
    // A nil parent key, or a parent key equal to the bundle's first node, means the node belongs
    // directly under the root.
    if (node.parentNodeKey.IsNil() || (!nodes.empty() && node.parentNodeKey == nodes.front().nodeKey)) {
        return nullptr;
    }
    const std::string name = Ferndex::GetNodeName(node);
    const auto parent = GetRacetrack().objectsByKey.find(node.parentNodeKey);
    // ProcessNode has already registered the node under its own key, so a node naming itself as
    // parent would find itself here; that case is treated as unknown.
    if (parent == GetRacetrack().objectsByKey.end() || parent->second == &created) {
        // The parent's name is looked up only for the log line.
        const std::optional<size_t> parentIndex = FindNodeIndex(node.parentNodeKey, bundle.improvedBundle);
        const std::string parentName = parentIndex.has_value() ? Ferndex::GetNodeName(nodes[*parentIndex]) : "";
        GameStateLogLine(kLogError, "Expected to find parentNode(" + parentName +
                                        ") in the root object already. childNode: " + name);
        TriggerError(__FILE__, __LINE__, "Expected to find parent node in the root object already.");
        return nullptr;
    }
    // A parent already at kMaximumObjectDepth levels would put the child one level deeper, so the
    // child is refused.
    if (GetObjectDepth(*parent->second) >= RacetrackState::kMaximumObjectDepth) {
        TriggerError(__FILE__, __LINE__, "Error: The node(%s) would nest deeper than %zu levels.", name.c_str(),
                     RacetrackState::kMaximumObjectDepth);
        return nullptr;
    }
    return parent->second;
}

const TrackNodeEdge& CheckedEdge(size_t edgeIndex)
{
    // A default-constructed edge with static lifetime is returned on every failure, so callers
    // always get a valid reference.
    static const TrackNodeEdge kStandIn;
    const std::vector<TrackNodeEdge>& edges = GetRacetrack().edges;
    if (edges.empty()) {
        TriggerError(__FILE__, __LINE__, "Error: The track does not contain any nodes or node edges.");
        return kStandIn;
    }
    if (edgeIndex >= edges.size()) {
        TriggerError(__FILE__, __LINE__, "Error: trackNodeIndex is out of range.");
        return kStandIn;
    }
    return edges[edgeIndex];
}

} // namespace

namespace RacetrackState {

void LoadTrackFile(const std::string& path)
{
    Racetrack& racetrack = GetRacetrack();
    // Comparing against loadedPath makes a repeated load of the same file cost nothing.
    if (path == racetrack.loadedPath) {
        return;
    }
    GameStateLogLine(kLogInformation, "Loading racetrack \"" + path + "\"");
    // The reset comes first so the loader's callbacks start from empty containers and reread
    // catalogues.
    ResetRacetrack();
    if (!Ferndex::LoadTrackBundle(path, racetrack.bundle, &racetrack.loader)) {
        // On failure the reset runs again to drop whatever was partly loaded. loadedPath stays
        // empty, so a retry with the same path loads again.
        ResetRacetrack();
        TriggerError(__FILE__, __LINE__, "Failed to load track from file: %s", path.c_str());
        return;
    }
    racetrack.loadedPath = path;
    // The reset already broadcast a created event for the empty track; this second one carries the
    // loaded contents.
    BroadcastRacetrackCreated();
}

void ResetRacetrack()
{
    Racetrack& racetrack = GetRacetrack();
    // The catalogues must be in place before a bundle loads, because ProcessTrackObject and
    // ProcessTrackSpline index them.
    racetrack.segmentDefinitions = Ferndex::LoadTrackSegmentDefinitions("data/track_segments_list.json");
    racetrack.objectDefinitions = Ferndex::LoadTrackObjectDefinitions("data/track_objects_list.json");
    racetrack.splineDefinitions = Ferndex::LoadSplineObjectDefinitions("data/track_splines_list.json");
    racetrack.loadedPath.clear();
    racetrack.bundle = Ferndex::TrackBundle();
    racetrack.root.SetName("root");
    // The root owns the objects, so after this the raw pointers in objects and objectsByKey would
    // dangle; both are cleared right after.
    racetrack.root.RemoveAllChildren();
    racetrack.objects.clear();
    racetrack.objectsByKey.clear();
    // The cache holds indices into the bundle that was just replaced.
    racetrack.nodeIndexByKey.clear();
    // A collider still in a world leaves it before it is deleted.
    DeleteCollider();
    racetrack.trackNodes.clear();
    racetrack.edges.clear();
    racetrack.broadcaster.BroadcastEvent(Corvanix::Core::Event(Events::kRacetrackCleared));
    BroadcastRacetrackCreated();
    // Any timing state from the previous track is discarded together with the track.
    TimingAndScoringState::ResetCompetition();
}

void AddToPhysicalWorld(Kelvane::Physics::PhysicalWorld& physicalWorld)
{
    Racetrack& racetrack = GetRacetrack();
    if (racetrack.collider != nullptr) {
        // Taking the body out of its previous world first keeps it in at most one world at a time.
        RemoveColliderFromWorld();
        physicalWorld.AddBody(racetrack.collider.get());
        racetrack.colliderWorld = &physicalWorld;
    }
    // Components are told in object creation order, whether or not there is a collider.
    for (ObjectState* object : racetrack.objects) {
        for (const auto& component : object->GetComponents()) {
            component->OnAddedToWorld();
        }
    }
}

void RemoveFromPhysicalWorld(Kelvane::Physics::PhysicalWorld& physicalWorld)
{
    Racetrack& racetrack = GetRacetrack();
    if (racetrack.collider != nullptr) {
        // The body is removed from the world passed in and deleted. The mesh handle is kept until
        // DeleteCollider.
        physicalWorld.RemoveBody(racetrack.collider.get());
        racetrack.colliderWorld = nullptr;
        racetrack.collider.reset();
    }
    for (ObjectState* object : racetrack.objects) {
        for (const auto& component : object->GetComponents()) {
            component->OnRemovedFromWorld();
        }
    }
    // After this the track has no objects. loadedPath is unchanged, so LoadTrackFile with the same
    // path returns without reloading.
    racetrack.root.RemoveAllChildren();
    racetrack.objects.clear();
    racetrack.objectsByKey.clear();
}

void Simulate()
{
    for (ObjectState* object : GetRacetrack().objects) {
        // An inactive object skips all of its components; an active one runs only components whose
        // mActive is nonzero.
        if (!object->IsActive()) {
            continue;
        }
        for (const auto& component : object->GetComponents()) {
            if (component->mActive != 0) {
                component->OnSimulate();
            }
        }
    }
}

void DebugRender()
{
    // AddCentreLineDrawing reads the first and last edge, so an empty centre line draws nothing.
    if (GetRacetrack().edges.empty()) {
        return;
    }
    Kelvane::Graphics::Visualization drawing;
    AddCentreLineDrawing(drawing);
    Kelvane::Graphics::PushRendererState();
    // The lines are in world coordinates, so they are drawn with an identity transform between a
    // push and a pop of the renderer state.
    Kelvane::Graphics::SetStandardTransformUniforms(Grellwick::Math::Matrix4::Identity());
    drawing.Render();
    Kelvane::Graphics::PopRendererState();
}

void AddEventListener(Corvanix::Core::EventListener* listener) { GetRacetrack().broadcaster.AddEventListener(listener); }

void RemoveEventListener(Corvanix::Core::EventListener* listener)
{
    GetRacetrack().broadcaster.RemoveEventListener(listener);
}

const std::string& GetLoadedRacetrackFilepath() { return GetRacetrack().loadedPath; }

Matrix4d GetGridSpotToWorld(uint8 gridIndex)
{
    Matrix4d lift;
    lift[13] = kGridSpotLift;
    // The lift is applied through a matrix product rather than added to the stored spot, and the
    // stored spot is left unchanged.
    return Grellwick::Math::MultiplyMatricesCopy(lift, GetRacetrack().gridSpots[gridIndex]);
}

ObjectState* GetObject(uint32 objectHandle)
{
    const std::vector<ObjectState*>& objects = GetRacetrack().objects;
    // An out-of-range handle gives null. A null slot is reported but still returned, so callers
    // must check the result.
    if (objectHandle >= objects.size()) {
        TriggerError(__FILE__, __LINE__, "Error: objectHandle is out of range getting transform.");
        return nullptr;
    }
    if (objects[objectHandle] == nullptr) {
        TriggerError(__FILE__, __LINE__, "Error: invalid objectHandle, object is null getting transform.");
    }
    return objects[objectHandle];
}

// RangedCast reports a count that does not fit in 32 bits.
uint32 GetObjectCount() { return Grellwick::Math::RangedCast<uint32>(GetRacetrack().objects.size()); }

const TrackNodeEdge& GetTrackNode(uint16 trackNodeIndex) { return CheckedEdge(trackNodeIndex); }

const TrackNodeEdge& GetNextTrackNode(uint16 trackNodeIndex)
{
    // The increment is cast back to 16 bits, so index 65535 asks for edge 0.
    return CheckedEdge(static_cast<uint16>(trackNodeIndex + 1));
}

uint16 GetLastTrackNodeIndex()
{
    // Without edges the count wraps and the cast reports it.
    return Grellwick::Math::RangedCast<uint16>(GetRacetrack().edges.size() - 1);
}

const std::vector<TrackNode>& GetTrackNodes() { return GetRacetrack().trackNodes; }

const std::vector<TrackNodeEdge>& GetTrackNodeEdges() { return GetRacetrack().edges; }

const Kelvane::Physics::RigidBody* GetColliderBody() { return GetRacetrack().collider.get(); }

const Ferndex::BundleComponent* FindComponent(const Ferndex::BundleNode& node,
                                              const Ferndex::ImprovedTrackBundle& bundle,
                                              const Grellwick::Core::Uuid& definitionKey)
{
    // nodeComponents is indexed in parallel with nodeHierarchy. A node that is not found, or whose
    // index has no component list, gives null.
    const std::optional<size_t> nodeIndex = FindNodeIndex(node.nodeKey, bundle);
    if (!nodeIndex.has_value() || *nodeIndex >= bundle.nodeComponents.size()) {
        return nullptr;
    }
    // When a node has several components of the same definition, the first one is returned.
    for (const Ferndex::BundleComponent& component : bundle.nodeComponents[*nodeIndex]) {
        if (component.definitionKey == definitionKey) {
            return &component;
        }
    }
    return nullptr;
}

void BuildCentreLine(const std::vector<Vector3>& centerPoints, const std::vector<Vector3>& tangents, float halfWidth,
                     std::vector<TrackNodeEdge>& edges, std::vector<TrackNode>& trackNodes)
{
    // Extra entries in the longer vector are ignored.
    const size_t count = std::min(centerPoints.size(), tangents.size());
    for (size_t index = 0; index < count; ++index) {
        const Vector3& tangent = tangents[index];
        // The horizontal normal of the tangent: for tangent (1,0,0) and half width 5 at the
        // origin, the side is (0,0,1), the left point is (0,0,-5) and the right point is (0,0,5).
        const Vector3 side = Grellwick::Math::Vector3Normalized(Vector3{-tangent.z, 0.0f, tangent.x});
        const Vector3& center = centerPoints[index];
        edges.push_back({center - side * halfWidth, center, center + side * halfWidth});
        // A node needs two edges appended in this call; it is built from the previous edge and the
        // one just added.
        if (index > 0) {
            trackNodes.push_back(MakeTrackNode(edges[edges.size() - 2], edges.back()));
        }
    }
}

} // namespace RacetrackState

namespace Implementation {

void RacetrackLoader::ProcessNode(const Ferndex::BundleNode& node, const Ferndex::TrackBundle& bundle)
{
    Racetrack& racetrack = GetRacetrack();
    const std::string name = Ferndex::GetNodeName(node);
    GameStateLogLine(kLogInformation, "Creating node: " + name + ".");
    auto object = std::make_unique<ObjectState>(node);
    ObjectState* created = object.get();
    // The handle is the object's position in objects, taken before the push.
    const uint32 handle = Grellwick::Math::RangedCast<uint32>(racetrack.objects.size());
    racetrack.objects.push_back(created);
    // With a repeated key only the first object is registered, so components and children of later
    // duplicates go to the first one.
    racetrack.objectsByKey.try_emplace(node.nodeKey, created);
    // Listeners hear of the object before it has a parent or components.
    racetrack.broadcaster.BroadcastEvent(Events::RacetrackObjectEvent(handle));

    // The parent lookup runs after registration, which is why FindParentObject has to recognise
    // the node itself.
    ObjectState* parent = FindParentObject(node, bundle, *created);
    if (parent == nullptr) {
        // An orphan, or a node that would nest too deep, is kept under the
        // root, so that its handle stays good.
        racetrack.root.AddChild(std::move(object));
    }
    else if (parent->AddChild(std::move(object)).GetValue() != node.childIndex) {
        GameStateLogLine(kLogError, "Expected the childIndex to match what was added to the parent.");
        TriggerError(__FILE__, __LINE__, "Expected the childIndex to match what was added to the parent.");
    }
    GameStateLogLine(kLogInformation, "Created a node: " + name + ".");
}

void RacetrackLoader::ProcessNodeComponent(const Ferndex::BundleNode& node, const Ferndex::BundleComponent& component,
                                           const Ferndex::TrackBundle& bundle)
{
    const std::string name = Ferndex::GetNodeName(node);
    // Components can only be attached to a node that ProcessNode has already created.
    const auto found = GetRacetrack().objectsByKey.find(node.nodeKey);
    if (found == GetRacetrack().objectsByKey.end()) {
        TriggerError(__FILE__, __LINE__, "Expected the node(%s) to exist in the root object.", name.c_str());
        return;
    }
    ObjectState& object = *found->second;
    // A creator may give nothing, and then nothing is attached; the grid spot, mesh and path
    // handling below still runs.
    if (std::unique_ptr<ComponentState> created =
            ComponentCreatorInterface::CreateComponentFromCreators(object, component, bundle.improvedBundle)) {
        object.AddComponent(std::move(created));
    }

    // A grid spot takes the node's world transform as its position.
    if (component.definitionKey == RacetrackComponentKeys::GridSpot) {
        SetGridSpot(component.properties, node.nodeToWorld);
    }
    else if (component.definitionKey == Ferndex::ComponentDefinitionKeys::SplineMeshComponent && name == "racetrack") {
        ProcessRacetrackMesh(node, component, bundle.improvedBundle);
    }
    else if (component.definitionKey == Ferndex::ComponentDefinitionKeys::SplinePathComponent && name == "racetrack") {
        ProcessRacetrackPath(node, component, bundle.improvedBundle);
    }
}

void RacetrackLoader::ProcessTrackObject(const Ferndex::Legacy::TrackObject& object, const Ferndex::TrackBundle&)
{
    // An index past the catalogue names no definition.
    const std::vector<Ferndex::TrackObjectDefinition>& definitions = GetRacetrack().objectDefinitions;
    // An index past the end of the catalogue names no definition, so the object is ignored.
    if (object.definitionIndex >= definitions.size()) {
        return;
    }
    const std::string& name = definitions[object.definitionIndex].name;
    if (name == "zone spawn point") {
        SetGridSpot(object.properties, object.objectToWorld);
    }
    else if (name.find("trigger box") != std::string::npos &&
             object.properties.GetMember("type").AsString() == "gate") {
        const DynamicStructure& indexValue = object.properties.GetMember("index");
        const int64 index = indexValue.AsInteger();
        // The ranged read only reports a bad value and its result is not used. The check below
        // then skips the object: index 300 is reported and dropped, while 7 becomes checkpoint 7.
        indexValue.AsRangedInteger<uint8>("Out of Range", 0, 255);
        if (index < 0 || index > 255) {
            return;
        }
        TimingAndScoringState::AddCheckpoint(ToDouble(object.objectToWorld), static_cast<uint8>(index),
                                             object.properties.GetMember("cut_penalty").AsBooleanWithDefault(false));
    }
}

void RacetrackLoader::ProcessTrackSpline(const Ferndex::Legacy::TrackSpline& spline, const Ferndex::TrackBundle&)
{
    const std::vector<Ferndex::SplineObjectDefinition>& definitions = GetRacetrack().splineDefinitions;
    // Only splines of the "Simple Road" definition give a centre line.
    if (spline.definitionIndex >= definitions.size() || definitions[spline.definitionIndex].name != "Simple Road") {
        return;
    }
    if (!IsCentreLineFree("Error: Expected TheTrackNodes container to be empty, is there more than one racetrack?",
                          "Error: Expected TrackNodeEdges to be empty, is there more than one racetrack?")) {
        return;
    }
    std::vector<Vector3> points;
    points.reserve(spline.controlPoints.size());
    for (const Grellwick::Math::Matrix4& point : spline.controlPoints) {
        // Each control point's position is taken from its translation row.
        points.push_back({point[12], point[13], point[14]});
    }
    Curve curve = Curve::CreateCatmullRom(points, spline.isClosed != 0);
    // Legacy splines carry no width, so the default half width is used.
    SetCentreLine(curve, RacetrackState::kDefaultHalfWidth);
}

} // namespace Implementation
} // namespace Vellmara::GameState
