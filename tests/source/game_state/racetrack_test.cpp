// Loading racetracks of both bundle forms: objects and their hierarchy, grid
// spots, the centre line, legacy checkpoints, events, and refused data.
#include "race_fixture.h"
#include "test_racetrack.h"

#include "source/game_state/zone_finish_component.h"
#include "support/log_capture.h"

using namespace RaceTest;
using Grellwick::Core::DynamicStructure;
using Grellwick::Core::Uuid;
using TestRacetrack::LegacyObject;
using TestRacetrack::LegacySpline;
using TestRacetrack::LegacyTrack;

namespace {

// Each test that saves a track rewrites this one file before loading it.
const char* const kTrackFile = "data/racetracks/test.trk";

// Catalogue places written by the fixture.
constexpr uint16 kSpawnPoint = 0;
constexpr uint16 kTriggerBox = 1;
constexpr uint16 kSimpleRoad = 0;
constexpr uint16 kSimpleRoadWithBlank = 1;

// A straight "racetrack" node along +x from 0 to 50.
struct RacetrackNode {
    // When false, the node gets no track-information component, so names and width fall back to
    // their defaults.
    bool trackInformation = true;
    // Holds names but no width, so a load falls back to the half-width of 4.75, as the "no width"
    // case shows.
    DynamicStructure information = DynamicStructure{{"track_name", "Straight"}, {"next_track", "curvy"}};
};

void AddRacetrackNode(Ferndex::ImprovedTrackBundle& bundle, TestRacetrack::KeyMaker& keys, const RacetrackNode& racetrack)
{
    // Always a node named "racetrack" with a three-point spline from x = 0 to 50 and a spline mesh
    // with no settings. Only the track-information component is optional.
    TestRacetrack::AddNode(bundle, keys, "racetrack", {});
    TestRacetrack::AddComponent(bundle, keys, Ferndex::ComponentDefinitionKeys::SplinePathComponent,
                                TestRacetrack::SplinePath({{0, 0, 0}, {25, 0, 0}, {50, 0, 0}}, false));
    TestRacetrack::AddComponent(bundle, keys, Ferndex::ComponentDefinitionKeys::SplineMeshComponent, {});
    if (racetrack.trackInformation) {
        TestRacetrack::AddComponent(bundle, keys, TestRacetrack::kTrackInformationKind, racetrack.information);
    }
}

void SaveBundleTrack(const Ferndex::ImprovedTrackBundle& bundle)
{
    LegacyTrack track;
    // The legacy part is left as default-constructed, so only the bundle's nodes and components
    // feed the load.
    track.bundle = bundle;
    TestRacetrack::SaveLegacyTrack(kTrackFile, track);
}

// Half the width of the edges of the loaded centre line.
float LoadedHalfWidth()
{
    // at(0) throws if the load produced no edges. Callers either check the edge count first or
    // expect a loaded centre line.
    const TrackNodeEdge& edge = RacetrackState::GetTrackNodeEdges().at(0);
    return (edge.mRight - edge.mLeft).Length() / 2.0f;
}

} // namespace

TEST_F(RaceStateTest, ARacetrackNodeGivesTheCentreLineAndTheNames)
{
    struct Case {
        const char* name;
        RacetrackNode racetrack;
        float halfWidth;
        const char* trackName;
        const char* nextTrack;
        size_t errors;
    };
    // "width" 6 gives a left-to-right span of 12, so half-width 6. Without a width the half-width
    // is 4.75. Without the component the names become "Track X" and empty, with one error. The
    // centre line is the same in all three cases.
    const Case cases[] = {
        {"width 6", {true, {{"track_name", "Straight"}, {"next_track", "curvy"}, {"width", 6.0f}}}, 6.0f, "Straight",
         "curvy", 0},
        {"no width", {}, 4.75f, "Straight", "curvy", 0},
        {"no track information", {false, {}}, 4.75f, "Track X", "", 1},
    };
    for (const Case& entry : cases) {
        SCOPED_TRACE(entry.name);
        // Loading the same file path again does nothing, as the hierarchy test shows. The reset
        // makes each rewritten file load afresh.
        RacetrackState::ResetRacetrack();
        Ferndex::ImprovedTrackBundle bundle;
        TestRacetrack::KeyMaker keys;
        AddRacetrackNode(bundle, keys, entry.racetrack);
        SaveBundleTrack(bundle);
        VellmaraTest::ErrorRecorder errors;
        RacetrackState::LoadTrackFile(kTrackFile);
        EXPECT_EQ(errors.Count(), entry.errors);
        ASSERT_EQ(RacetrackState::GetTrackNodeEdges().size(), 6u);
        EXPECT_EQ(RacetrackState::GetTrackNodes().size(), 5u);
        EXPECT_EQ(RacetrackState::GetLastTrackNodeIndex(), 5);
        EXPECT_FLOAT_EQ(LoadedHalfWidth(), entry.halfWidth);
        EXPECT_EQ(RaceSessionState::GetCurrentRacetrackName(), entry.trackName);
        EXPECT_EQ(RaceSessionState::GetNextRacetrackName(), entry.nextTrack);
        EXPECT_EQ(RacetrackState::GetObjectCount(), 1u);
        EXPECT_EQ(RacetrackState::GetObject(0)->GetName(), "racetrack");
    }
}

TEST_F(RaceStateTest, TheLoopsColliderIsTheRoadAlongItsCentreLine)
{
    TestRacetrack::LoopOptions loop;
    VellmaraTest::ErrorRecorder errors;
    RacetrackState::LoadTrackFile(TestRacetrack::WriteLoopRacetrack(loop));
    EXPECT_TRUE(errors.Empty());
    // One more edge than track nodes, as in the other centre-line tests.
    EXPECT_EQ(RacetrackState::GetTrackNodes().size() + 1, RacetrackState::GetTrackNodeEdges().size());
    EXPECT_FLOAT_EQ(LoadedHalfWidth(), loop.halfWidth);
    const Kelvane::Physics::RigidBody* collider = RacetrackState::GetColliderBody();
    ASSERT_NE(collider, nullptr);
    EXPECT_TRUE(collider->IsStatic());
    ASSERT_EQ(collider->GetBoundingVolumes().size(), 1u);
    EXPECT_GT(collider->GetBoundingVolumes()[0]->Get<Kelvane::Physics::MeshShape>().GetTriangleCount(), 50u);

    // In the world the road is hit from above wherever the centre line runs
    // (away from the seam where the loop closes).
    Kelvane::Physics::PhysicalWorld world;
    RacetrackState::AddToPhysicalWorld(world);
    ASSERT_EQ(world.GetBodies().size(), 1u);
    const std::vector<TrackNodeEdge>& edges = RacetrackState::GetTrackNodeEdges();
    // The first and last edges are skipped, because they lie at the seam where the loop closes.
    for (size_t index = 1; index + 1 < edges.size(); ++index) {
        for (const Grellwick::Math::Vector3& point : {edges[index].mLeft, edges[index].mCenter, edges[index].mRight}) {
            Vector3d hit;
            double distance = 0.0;
            // A ray cast straight down from height 5 above the left, centre and right point of
            // each interior edge must hit the road at height 0.
            EXPECT_TRUE(world.Raycast({point.x, 5.0, point.z}, {0.0, -1.0, 0.0}, hit, distance));
            EXPECT_NEAR(hit.y, 0.0, 1e-4);
        }
    }
    // The finish zone's component registered the start as checkpoint 0.
    ASSERT_EQ(TimingAndScoringState::GetCheckpoints().size(), 1u);
    EXPECT_EQ(TimingAndScoringState::GetCheckpoints()[0].mCenter, Vector3d(loop.radius, 0.0, 0.0));

    // A reset takes the collider out of the world it is in.
    RacetrackState::ResetRacetrack();
    EXPECT_TRUE(world.GetBodies().empty());
    EXPECT_EQ(RacetrackState::GetColliderBody(), nullptr);
}

TEST_F(RaceStateTest, OnlyTheRacetracksColliderMeshMakesACollider)
{
    // Both mesh files are written from the same empty options. Only the node's name and the mesh
    // file's name decide whether a collider is made: "racetrack" with "_collider" gives one, and
    // any other pairing gives none.
    TestRacetrack::WriteRoadPiece("data/meshes/piece_collider.msh", {});
    TestRacetrack::WriteRoadPiece("data/meshes/piece.msh", {});
    struct Case {
        const char* node;
        const char* mesh;
        bool collider;
    };
    const Case cases[] = {
        {"racetrack", "data/meshes/piece_collider.msh", true},
        {"racetrack", "data/meshes/piece.msh", false},
        {"scenery", "data/meshes/piece_collider.msh", false},
    };
    for (const Case& entry : cases) {
        SCOPED_TRACE(std::string(entry.node) + " " + entry.mesh);
        LegacyTrack track;
        TestRacetrack::KeyMaker keys;
        const Uuid meshKey = TestRacetrack::AddMeshResource(track.bundle, keys, entry.mesh);
        TestRacetrack::AddNode(track.bundle, keys, entry.node, {});
        TestRacetrack::AddComponent(track.bundle, keys, Ferndex::ComponentDefinitionKeys::SplinePathComponent,
                                    TestRacetrack::SplinePath({{0, 0, 0}, {25, 0, 0}, {50, 0, 0}}, false));
        TestRacetrack::AddComponent(track.bundle, keys, Ferndex::ComponentDefinitionKeys::SplineMeshComponent,
                                    DynamicStructure{{"mesh", Grellwick::Core::UuidToString(meshKey)}});
        TestRacetrack::AddComponent(track.bundle, keys, TestRacetrack::kTrackInformationKind, {});
        TestRacetrack::SaveLegacyTrack(kTrackFile, track);
        // The reset is needed because every case rewrites the same path, which a plain reload
        // would skip.
        RacetrackState::ResetRacetrack();
        RacetrackState::LoadTrackFile(kTrackFile);
        EXPECT_EQ(RacetrackState::GetColliderBody() != nullptr, entry.collider);
    }
}

TEST_F(RaceStateTest, ARoadWithoutWidthPlacesNothing)
{
    Ferndex::ImprovedTrackBundle bundle;
    TestRacetrack::KeyMaker keys;
    // With a width of 0 the centre line still has 5 track nodes, but a point on the line is found
    // in none of them. Its progress reads 0 in both directions.
    AddRacetrackNode(bundle, keys, {true, {{"width", 0.0f}}});
    SaveBundleTrack(bundle);
    RacetrackState::LoadTrackFile(kTrackFile);
    ASSERT_EQ(RacetrackState::GetTrackNodes().size(), 5u);
    const Vector3d onTheLine{15.0, 0.0, 0.0};
    const TrackProgress progress = TimingAndScoringState::ComputeTrackProgress(onTheLine, 1);
    EXPECT_EQ(progress.mLateral, 0.0);
    EXPECT_EQ(progress.mLongitudinal, 0.0);
    EXPECT_EQ(TimingAndScoringState::FindTrackNode(onTheLine), kNoTrackNode);
}

TEST_F(RaceStateTest, ASecondRacetrackSplineIsReportedAndLeftOut)
{
    Ferndex::ImprovedTrackBundle bundle;
    TestRacetrack::KeyMaker keys;
    AddRacetrackNode(bundle, keys, {});
    AddRacetrackNode(bundle, keys, {});
    SaveBundleTrack(bundle);
    VellmaraTest::ErrorRecorder errors;
    RacetrackState::LoadTrackFile(kTrackFile);
    // The second "racetrack" node is reported. The centre line keeps the usual relation of one
    // more edge than nodes.
    EXPECT_TRUE(errors.Contains("is there more than one 'racetrack'?"));
    EXPECT_EQ(RacetrackState::GetTrackNodes().size() + 1, RacetrackState::GetTrackNodeEdges().size());
}

TEST_F(RaceStateTest, NodesBecomeObjectsUnderTheirParents)
{
    Ferndex::ImprovedTrackBundle bundle;
    TestRacetrack::KeyMaker keys;
    const Uuid sceneKey = TestRacetrack::AddNode(bundle, keys, "scene", {}).nodeKey;
    const Uuid stands = TestRacetrack::AddNode(bundle, keys, "stands", VellmaraTest::Translation(1, 0, 0), sceneKey).nodeKey;
    TestRacetrack::AddNode(bundle, keys, "flag", VellmaraTest::Translation(2, 0, 0), stands);
    // Its parent key matches no node in the bundle. This gives the single error below, and the
    // node is kept under the root.
    TestRacetrack::AddNode(bundle, keys, "orphan", {}, Uuid(99, 99));
    SaveBundleTrack(bundle);

    EventLog events;
    RacetrackState::AddEventListener(&events);
    VellmaraTest::ErrorRecorder errors;
    RacetrackState::LoadTrackFile(kTrackFile);
    RacetrackState::RemoveEventListener(&events);

    EXPECT_EQ(errors.Messages(), std::vector<std::string>{"Expected to find parent node in the root object already."});
    // One cleared event, one created event, then one object-created event per node, four in all,
    // and a second created event at the end of the load.
    EXPECT_EQ(events.mTypes, (std::vector<int32>{Events::kRacetrackCleared, Events::kRacetrackCreated,
                                                 Events::kRacetrackObjectCreated, Events::kRacetrackObjectCreated,
                                                 Events::kRacetrackObjectCreated, Events::kRacetrackObjectCreated,
                                                 Events::kRacetrackCreated}));
    ASSERT_EQ(RacetrackState::GetObjectCount(), 4u);
    // The first node's children sit at the root beside it; deeper nodes under their parent.
    EXPECT_EQ(RacetrackState::GetObject(0)->GetParent(), RacetrackState::GetObject(1)->GetParent());
    // "flag" sits under "stands". "stands", child of the first node, shares the root with it.
    EXPECT_EQ(RacetrackState::GetObject(2)->GetParent(), RacetrackState::GetObject(1));
    EXPECT_NE(RacetrackState::GetObject(3)->GetParent(), nullptr) << "an orphan is kept";
    EXPECT_EQ(RacetrackState::GetObject(3)->GetParent(), RacetrackState::GetObject(0)->GetParent());

    errors.Clear();
    // Index 4 is one past the four objects, so the answer is null with an error.
    EXPECT_EQ(RacetrackState::GetObject(4), nullptr);
    EXPECT_TRUE(errors.Contains("Error: objectHandle is out of range getting transform."));

    // Loading the same file again does nothing at all.
    RacetrackState::AddEventListener(&events);
    events.mTypes.clear();
    // The path is already loaded, so nothing happens: no clear and no events.
    RacetrackState::LoadTrackFile(kTrackFile);
    EXPECT_TRUE(events.mTypes.empty());
    RacetrackState::RemoveEventListener(&events);
}

TEST_F(RaceStateTest, AParentListedAfterItsChildIsNamedInTheReport)
{
    Ferndex::ImprovedTrackBundle bundle;
    TestRacetrack::KeyMaker keys;
    const Uuid sceneKey = TestRacetrack::AddNode(bundle, keys, "scene", {}).nodeKey;
    TestRacetrack::AddNode(bundle, keys, "early", {}, sceneKey);
    const Uuid lateKey = TestRacetrack::AddNode(bundle, keys, "late", {}, sceneKey).nodeKey;
    // "early" now names "late" as its parent, which comes after it in the hierarchy. The parent is
    // not yet made when the child is reached.
    bundle.nodeHierarchy[1].parentNodeKey = lateKey;
    SaveBundleTrack(bundle);

    const VellmaraTest::LogCapture log("racetrack_log.txt", "GameState", 1);
    VellmaraTest::ErrorRecorder errors;
    RacetrackState::LoadTrackFile(kTrackFile);

    // The error message itself is general. Only the log names the parent and the child, and all
    // three nodes are still kept.
    EXPECT_EQ(errors.Messages(), std::vector<std::string>{"Expected to find parent node in the root object already."});
    EXPECT_TRUE(log.Contains("Expected to find parentNode(late) in the root object already. childNode: early"))
        << log.Contents();
    EXPECT_EQ(RacetrackState::GetObjectCount(), 3u);
}

TEST_F(RaceStateTest, NodesNestNoDeeperThanTheLimit)
{
    // A chain of nodes, each the child of the one before, one level too deep.
    Ferndex::ImprovedTrackBundle bundle;
    TestRacetrack::KeyMaker keys;
    Uuid parent = TestRacetrack::AddNode(bundle, keys, "scene", {}).nodeKey;
    // Worked example: with a limit of 3, the scene is followed by levels 1 to 4. That makes 5
    // objects, and level 4 is the one too deep.
    for (size_t level = 1; level <= RacetrackState::kMaximumObjectDepth + 1; ++level) {
        parent = TestRacetrack::AddNode(bundle, keys, "level " + std::to_string(level), {}, parent).nodeKey;
    }
    SaveBundleTrack(bundle);
    VellmaraTest::ErrorRecorder errors;
    RacetrackState::LoadTrackFile(kTrackFile);
    const std::string tooDeepName = "level " + std::to_string(RacetrackState::kMaximumObjectDepth + 1);
    EXPECT_EQ(errors.Messages(), std::vector<std::string>{"Error: The node(" + tooDeepName + ") would nest deeper than " +
                                                          std::to_string(RacetrackState::kMaximumObjectDepth) + " levels."});

    ASSERT_EQ(RacetrackState::GetObjectCount(), RacetrackState::kMaximumObjectDepth + 2);
    const auto depth = [](const Grellwick::Core::Node* object) {
        size_t levels = 0;
        for (; object->GetParent() != nullptr; object = object->GetParent()) {
            ++levels;
        }
        return levels;
    };
    // The first node's children sit at the root beside it; each further level one deeper.
    const ObjectState* scene = RacetrackState::GetObject(0);
    // Level 1 sits at the root beside the scene, so level N is N − 1 deeper than the scene. Level
    // kMaximumObjectDepth is the deepest one placed under its parent.
    EXPECT_EQ(depth(RacetrackState::GetObject(RacetrackState::kMaximumObjectDepth)),
              depth(scene) + RacetrackState::kMaximumObjectDepth - 1);
    // The node too deep is kept, under the root.
    const ObjectState* tooDeep = RacetrackState::GetObject(RacetrackState::kMaximumObjectDepth + 1);
    EXPECT_EQ(tooDeep->GetName(), tooDeepName);
    // The node too deep is not dropped: it goes to the root, beside the scene.
    EXPECT_EQ(tooDeep->GetParent(), scene->GetParent());
}

TEST_F(RaceStateTest, GridSpotsComeFromComponentsAndSpawnPointsWithinTheTable)
{
    Ferndex::ImprovedTrackBundle bundle;
    TestRacetrack::KeyMaker keys;
    TestRacetrack::AddNode(bundle, keys, "grid", VellmaraTest::Translation(5, 0, -3));
    TestRacetrack::AddComponent(bundle, keys, TestRacetrack::kGridSpotKind, {});
    TestRacetrack::AddNode(bundle, keys, "grid far", VellmaraTest::Translation(9, 0, 9));
    // Index 300 lies outside the grid spot table. It is reported along with the spawn point's −1,
    // giving the two errors below.
    TestRacetrack::AddComponent(bundle, keys, TestRacetrack::kGridSpotKind, {{"index", 300}});
    LegacyTrack track;
    track.bundle = bundle;
    track.objects = {{kSpawnPoint, VellmaraTest::Translation(-7, 1, 2), {{"index", DynamicStructure(3)}}},
                     {kSpawnPoint, VellmaraTest::Translation(-7, 1, 2), {{"index", DynamicStructure(-1)}}},
                     {500, VellmaraTest::Translation(-8, 0, 0), {{"index", DynamicStructure(4)}}}};
    TestRacetrack::SaveLegacyTrack(kTrackFile, track);

    // Read before the load, so it can show that the load leaves spot 4 untouched.
    const Matrix4d before = RacetrackState::GetGridSpotToWorld(4);
    VellmaraTest::ErrorRecorder errors;
    RacetrackState::LoadTrackFile(kTrackFile);
    EXPECT_EQ(errors.Count(), 2u) << "index 300 and index -1 name no grid spot";
    EXPECT_TRUE(errors.Contains("outside the grid spot table"));
    // Lifted by 0.75 along the spot's own up axis.
    EXPECT_EQ(PositionOf(RacetrackState::GetGridSpotToWorld(0)), Vector3d(5.0, 0.75, -3.0));
    EXPECT_EQ(PositionOf(RacetrackState::GetGridSpotToWorld(3)), Vector3d(-7.0, 1.75, 2.0));
    // An object whose catalogue place does not exist has no definition.
    EXPECT_EQ(RacetrackState::GetGridSpotToWorld(4), before);
    // Spot 255 was never set by this track and reads as the origin lifted by 0.75.
    EXPECT_EQ(PositionOf(RacetrackState::GetGridSpotToWorld(255)), Vector3d(0.0, 0.75, 0.0));
}

TEST_F(RaceStateTest, LegacyGatesBecomeCheckpointsAndASimpleRoadTheCentreLine)
{
    LegacyTrack track;
    // Only the first object becomes a checkpoint. The second gate's index 300 is out of range and
    // reported, and the third is a wall, not a gate.
    track.objects = {
        {kTriggerBox, VellmaraTest::Translation(10, 0, 0), {{"type", "gate"}, {"index", DynamicStructure(1)}, {"cut_penalty", true}}},
        {kTriggerBox, VellmaraTest::Translation(20, 0, 0), {{"type", "gate"}, {"index", DynamicStructure(300)}}},
        {kTriggerBox, VellmaraTest::Translation(30, 0, 0), {{"type", "wall"}, {"index", DynamicStructure(2)}}},
    };
    // The first spline is of another catalogue place and the last of an unknown one. Of the two
    // simple roads, only the one at z = 0 becomes the centre line.
    track.splines = {{kSimpleRoadWithBlank, {{0, 0, 5}, {40, 0, 5}}, false},
                     {kSimpleRoad, {{0, 0, 0}, {30, 0, 0}}, false},
                     {kSimpleRoad, {{0, 0, 9}, {30, 0, 9}}, false},
                     {900, {{0, 0, 7}, {30, 0, 7}}, false}};
    TestRacetrack::SaveLegacyTrack(kTrackFile, track);
    VellmaraTest::ErrorRecorder errors;
    RacetrackState::LoadTrackFile(kTrackFile);

    ASSERT_EQ(TimingAndScoringState::GetCheckpoints().size(), 1u);
    const Checkpoint& gate = TimingAndScoringState::GetCheckpoints().front();
    EXPECT_EQ(gate.mIndex, 1);
    EXPECT_EQ(gate.mCutPenalty, 1);
    EXPECT_EQ(gate.mCenter, Vector3d(10.0, 0.0, 0.0));
    EXPECT_TRUE(errors.Contains("Out of Range (Expected: 0 <= _value(300)_ <= 255"));
    // The first "Simple Road" only, at half-width 4.75; the second is reported.
    EXPECT_TRUE(errors.Contains("is there more than one racetrack?"));
    // Three errors in all: the two checked by their text and one more from the same load.
    EXPECT_EQ(errors.Count(), 3u);
    ASSERT_EQ(RacetrackState::GetTrackNodeEdges().size(), 4u);
    EXPECT_EQ(RacetrackState::GetTrackNodeEdges().front().mCenter, Grellwick::Math::Vector3(0, 0, 0));
    EXPECT_FLOAT_EQ(LoadedHalfWidth(), 4.75f);
}

TEST_F(RaceStateTest, AMissingFileLeavesTheEmptyRacetrack)
{
    Ferndex::ImprovedTrackBundle bundle;
    TestRacetrack::KeyMaker keys;
    AddRacetrackNode(bundle, keys, {});
    SaveBundleTrack(bundle);
    // A track with a centre line is loaded first, so the test can show that a failed load clears
    // it.
    RacetrackState::LoadTrackFile(kTrackFile);
    ASSERT_FALSE(RacetrackState::GetTrackNodeEdges().empty());

    VellmaraTest::ErrorRecorder errors;
    RacetrackState::LoadTrackFile("data/racetracks/missing.trk");
    EXPECT_TRUE(errors.Contains("Failed to load track from file: data/racetracks/missing.trk"));
    // After the failed load the racetrack is empty: no edges, no objects and no loaded path.
    EXPECT_TRUE(RacetrackState::GetTrackNodeEdges().empty());
    EXPECT_EQ(RacetrackState::GetObjectCount(), 0u);
    EXPECT_EQ(RacetrackState::GetLoadedRacetrackFilepath(), "");

    errors.Clear();
    // Both lookups on the empty track report errors rather than returning node data.
    RacetrackState::GetTrackNode(0);
    RacetrackState::GetLastTrackNodeIndex();
    EXPECT_TRUE(errors.Contains("Error: The track does not contain any nodes or node edges."));
    EXPECT_TRUE(errors.Contains("gwCastingError: Value is outside the range of the following cast."));
}

TEST_F(RaceStateTest, CentreLineEdgesAndTheTrackNodesBetweenThem)
{
    struct Case {
        std::vector<Grellwick::Math::Vector3> centres;
        size_t trackNodes;
    };
    // One centre gives one edge and no track node. Two centres give two edges and one node between
    // them: one node per pair of neighbouring edges.
    for (const Case& entry : {Case{{{0, 0, 0}}, 0}, Case{{{0, 0, 0}, {10, 0, 0}}, 1}}) {
        std::vector<TrackNodeEdge> edges;
        std::vector<TrackNode> trackNodes;
        const std::vector<Grellwick::Math::Vector3> tangents(entry.centres.size(), {1, 0, 0});
        RacetrackState::BuildCentreLine(entry.centres, tangents, 2.0f, edges, trackNodes);
        EXPECT_EQ(edges.size(), entry.centres.size());
        EXPECT_EQ(trackNodes.size(), entry.trackNodes);
        // With the tangent along +x and half-width 2, the left point lies 2 units toward −z from
        // the centre.
        EXPECT_EQ(edges.back().mLeft, entry.centres.back() + Grellwick::Math::Vector3(0, 0, -2));
    }
    // The four planes face out of the stretch: ahead, behind, left, right.
    std::vector<TrackNodeEdge> edges;
    std::vector<TrackNode> trackNodes;
    RacetrackState::BuildCentreLine({{0, 0, 0}, {10, 0, 0}}, {{1, 0, 0}, {1, 0, 0}}, 2.0f, edges, trackNodes);
    const TrackNode& node = trackNodes.front();
    EXPECT_EQ(node.mPlanes[TrackNode::kFront].normal, Vector3d(1, 0, 0));
    EXPECT_EQ(node.mPlanes[TrackNode::kBack].normal, Vector3d(-1, 0, 0));
    EXPECT_EQ(node.mPlanes[TrackNode::kLeft].normal, Vector3d(0, 0, -1));
    EXPECT_EQ(node.mPlanes[TrackNode::kRight].normal, Vector3d(0, 0, 1));
    // The front plane passes through the stretch's far centre at x = 10, facing out along the
    // tangent.
    EXPECT_EQ(node.mPlanes[TrackNode::kFront].point, Vector3d(10, 0, 0));
}
