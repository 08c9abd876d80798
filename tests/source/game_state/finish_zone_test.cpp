// The finish zone: which movements cross it, the racecar and the creatures
// it marks, the next racetrack it names and the checkpoint it registers.
#include "race_fixture.h"
#include "test_racetrack.h"

#include "source/game_state/zone_finish_component.h"

using namespace RaceTest;
using Grellwick::Core::DynamicStructure;
using Grellwick::Core::Uuid;

namespace {

// The zone lies across the floor at z = -20, crossed by moving along -z.
constexpr double kZoneZ = -20.0;

// Adds one finish-zone object, owned by mZone, to the fixture's seated racecar on its floor, so
// each test can run the zone's component by hand between racecar steps.
class FinishZoneTest : public RacecarOnFloorTest {
protected:
    // The zone's object, with the component the game's creator makes from a bundle component.
    ObjectState& MakeZone(const DynamicStructure& properties)
    {
        Ferndex::BundleNode node;
        Ferndex::SetNodeName(node, "finish");
        node.nodeKey = Uuid(1, 2);
        node.nodeToWorld = VellmaraTest::Translation(0.0f, 0.0f, static_cast<float>(kZoneZ));
        // Each call replaces mZone and destroys any zone made before it.
        mZone = std::make_unique<ObjectState>(node);
        Ferndex::BundleComponent component;
        component.definitionKey = TestRacetrack::kFinishZoneKind;
        component.properties = properties;
        // The bundle passed is empty, so only the registered creators can make this component. If
        // none knows kFinishZoneKind, AddComponent refuses the null result and the count check
        // below fails.
        mZone->AddComponent(ComponentCreatorInterface::CreateComponentFromCreators(*mZone, component, {}));
        EXPECT_EQ(mZone->GetComponentCount(), ComponentIndex(1));
        return *mZone;
    }

    void SimulateZone() { mZone->GetComponentAt(ComponentIndex(0))->OnSimulate(); }

    std::unique_ptr<ObjectState> mZone;
};

} // namespace

TEST_F(FinishZoneTest, OnlyAMovementAlongTheNormalNearTheZoneCrossesIt)
{
    MakeZone({{"next_track", "loop_two"}});
    struct Case {
        const char* name;
        Vector3d from;
        Vector3d to;
        bool crosses;
    };
    // The zone sits at z = -20, and most movements run from z + 1 to z - 1. Crossing at 9.9 m to
    // the side while 10 m does not puts the side limit at or just under 10 m. Staying on the zone,
    // or stopping at -19, counts as no crossing.
    const Case cases[] = {
        {"through the middle", {0, 0.5, kZoneZ + 1}, {0, 0.5, kZoneZ - 1}, true},
        {"9.9 m to the side", {9.9, 0, kZoneZ + 1}, {9.9, 0, kZoneZ - 1}, true},
        {"10 m to the side", {10, 0, kZoneZ + 1}, {10, 0, kZoneZ - 1}, false},
        {"against the normal", {0, 0, kZoneZ - 1}, {0, 0, kZoneZ + 1}, false},
        {"not moving, on the zone", {0, 0, kZoneZ}, {0, 0, kZoneZ}, false},
        {"short of the zone", {0, 0, kZoneZ + 2}, {0, 0, kZoneZ + 1}, false},
    };
    RacecarState& racecar = Racecar();
    for (const Case& entry : cases) {
        SCOPED_TRACE(entry.name);
        // Set again for each case, so that an earlier crossing cannot make a later case's name
        // check pass.
        RaceSessionState::SetNextRacetrackName("unchanged");
        // The movement is a Reset at the start point, then a direct move to the end point, with no
        // world step between them. The third case expects IsFinished to be false right after the
        // second case crossed, so this relies on Reset clearing the finished mark.
        racecar.Reset(VellmaraTest::Translation<double>(entry.from.x, entry.from.y, entry.from.z));
        racecar.SetVehicleToWorld(VellmaraTest::Translation<double>(entry.to.x, entry.to.y, entry.to.z));
        SimulateZone();
        EXPECT_EQ(racecar.IsFinished(), entry.crosses);
        EXPECT_EQ(RaceSessionState::GetNextRacetrackName(), entry.crosses ? "loop_two" : "unchanged");
        // The creatures stood still since the reset: none crossed.
        for (size_t index = 0; index < kSwarmSize; ++index) {
            // mRacing 1 is the unmarked state. The last test shows a creature that crossed
            // dropping to 0.
            EXPECT_EQ(racecar.GetCreature(index).mRacing, 1);
        }
    }
}

TEST_F(FinishZoneTest, WithoutANextTrackTheNameBecomesEmpty)
{
    MakeZone({});
    RaceSessionState::SetNextRacetrackName("unchanged");
    Racecar().Reset(VellmaraTest::Translation<double>(0, 0.5, kZoneZ + 1));
    Racecar().SetVehicleToWorld(VellmaraTest::Translation<double>(0, 0.5, kZoneZ - 1));
    SimulateZone();
    EXPECT_TRUE(Racecar().IsFinished());
    // A zone with no next_track property still overwrites the name, with an empty string instead
    // of leaving it as it was.
    EXPECT_EQ(RaceSessionState::GetNextRacetrackName(), "");
}

TEST_F(FinishZoneTest, IsTheStartAndFinishCheckpointOnceInTheWorld)
{
    ObjectState& zone = MakeZone({});
    // Making the zone registers nothing by itself. The list starts empty only because the fixture
    // cleared the race state.
    EXPECT_TRUE(TimingAndScoringState::GetCheckpoints().empty());
    zone.GetComponentAt(ComponentIndex(0))->OnAddedToWorld();
    ASSERT_EQ(TimingAndScoringState::GetCheckpoints().size(), 1u);
    const Checkpoint& checkpoint = TimingAndScoringState::GetCheckpoints().front();
    EXPECT_EQ(checkpoint.mIndex, 0);
    EXPECT_EQ(checkpoint.mCenter, Vector3d(0.0, 0.0, kZoneZ));
}

TEST_F(FinishZoneTest, MarksTheRacecarAndExactlyTheCreaturesThatCrossed)
{
    MakeZone({{"next_track", "loop_two"}});
    RacecarState& racecar = Racecar();
    mController->mThrottle = RacecarControllerInterface::kFullInput;
    size_t stepsAfterFinish = 0;
    size_t mostMarked = 0;
    // The loop is capped at 2000 steps and ends 300 steps after the racecar finishes, which gives
    // the swarm time to cross behind it.
    for (int step = 0; step < 2000 && stepsAfterFinish < 300; ++step) {
        mWorld.Step(RaceSessionState::kFixedStep);
        SimulateZone();
        size_t marked = 0;
        for (size_t index = 0; index < kSwarmSize; ++index) {
            const SwarmCreature& creature = racecar.GetCreature(index);
            if (creature.mAlive == 0) {
                continue;
            }
            const bool beyond = creature.GetPosition().z < kZoneZ;
            // Each living creature must be marked exactly when it is past the plane z = -20. Dead
            // creatures are skipped, whatever their mark.
            ASSERT_EQ(creature.mRacing == 0, beyond) << "creature " << index << " in step " << step;
            marked += creature.mRacing == 0 ? 1 : 0;
        }
        EXPECT_GE(marked, mostMarked) << "a marked creature stays marked";
        mostMarked = marked;
        stepsAfterFinish += racecar.IsFinished() ? 1 : 0;
        racecar.SimulateStep();
    }
    EXPECT_TRUE(racecar.IsFinished());
    // Element 14 is the z translation of the matrix, the same element PositionOf reads.
    EXPECT_LT(racecar.GetVehicleToWorld()[14], kZoneZ);
    EXPECT_GT(mostMarked, 0u);
    EXPECT_EQ(RaceSessionState::GetNextRacetrackName(), "loop_two");

    // A creature that crossed stays where it is.
    const auto positions = [&racecar] {
        std::vector<Vector3d> result;
        for (size_t index = 0; index < kSwarmSize; ++index) {
            // Unmarked creatures contribute a zero vector, so their own motion cannot change the
            // comparison.
            result.push_back(racecar.GetCreature(index).mRacing == 0 ? racecar.GetCreature(index).GetPosition() : Vector3d());
        }
        return result;
    };
    const std::vector<Vector3d> before = positions();
    // Step runs only the world and the racecar; the zone is not simulated here.
    Step(20);
    EXPECT_EQ(positions(), before);
}
