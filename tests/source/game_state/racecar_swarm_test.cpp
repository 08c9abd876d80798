// A racecar with its swarm on a flat floor: creatures follow the racecar,
// fall off the edge and are lost, come back with a reset; a finished racecar
// stops; seats, physics models and the table's bounds.
#include "race_fixture.h"

#include <algorithm>
#include <cmath>

using namespace RaceTest;

namespace {

// Ignores y, the height, so creatures on the floor are compared with the racecar's position across
// the floor only.
double HorizontalDistance(const Vector3d& a, const Vector3d& b) { return std::hypot(a.x - b.x, a.z - b.z); }

// Sums the mAlive flags over the whole table, dead entries included. It is compared against
// GetCreatureCount to show that the count is of live creatures only.
size_t CountAlive(const RacecarState& racecar)
{
    size_t alive = 0;
    for (size_t index = 0; index < kSwarmSize; ++index) {
        alive += racecar.GetCreature(index).mAlive;
    }
    return alive;
}

} // namespace

TEST_F(RacecarOnFloorTest, CreaturesFollowTheRacecarAcrossTheFloor)
{
    RacecarState& racecar = Racecar();
    const Vector3d start = PositionOf(racecar.GetVehicleToWorld());
    // 300 steps at full throttle must carry the racecar more than 15 units along −z before the
    // swarm is judged.
    mController->mThrottle = RacecarControllerInterface::kFullInput;
    Step(300);
    const Vector3d end = PositionOf(racecar.GetVehicleToWorld());
    ASSERT_LT(end.z - start.z, -15.0); // forward is -z

    EXPECT_EQ(racecar.GetCreatureCount(), kSwarmSize);
    Vector3d centre;
    for (size_t index = 0; index < kSwarmSize; ++index) {
        const SwarmCreature& creature = racecar.GetCreature(index);
        EXPECT_EQ(creature.mAlive, 1);
        EXPECT_LT(HorizontalDistance(creature.GetPosition(), end), 10.0) << "creature " << index;
        EXPECT_NEAR(creature.GetPosition().y, 0.01, 0.05) << "on the floor";
        // Each position is divided before adding, so centre ends up as the swarm's mean position.
        centre += creature.GetPosition() / static_cast<double>(kSwarmSize);
    }
    EXPECT_LT(HorizontalDistance(centre, end), 4.0);
}

TEST_F(RacecarOnFloorTest, CreaturesOffTheEdgeFallAndAreLostUntilAReset)
{
    RacecarState& racecar = Racecar();
    // The racecar at the floor's edge: creatures of one side have nothing below.
    const double edgeX = kFloorHalfSize - 1.0;
    racecar.Reset(PhysicsTestShapes::Translation(edgeX, 0.75, 0.0));
    Step(150);

    const size_t count = racecar.GetCreatureCount();
    EXPECT_GT(count, 0u);
    EXPECT_LT(count, kSwarmSize);
    // Lost creatures are exactly those not alive. Each lost creature lies past the floor's edge
    // and has fallen below floor height.
    EXPECT_EQ(count, CountAlive(racecar));
    for (size_t index = 0; index < kSwarmSize; ++index) {
        const SwarmCreature& creature = racecar.GetCreature(index);
        if (creature.mAlive == 0) {
            EXPECT_GT(creature.GetPosition().x, kFloorHalfSize) << "lost over the floor, creature " << index;
            EXPECT_LT(creature.GetPosition().y, 0.01);
        }
    }
    // Lost creatures stay lost.
    Step(50);
    // Less than or equal: a creature may still be lost in these 50 steps, but none returns.
    EXPECT_LE(racecar.GetCreatureCount(), count);

    const Matrix4d home = PhysicsTestShapes::Translation(0.0, 0.75, 0.0);
    racecar.Reset(home);
    EXPECT_EQ(racecar.GetCreatureCount(), kSwarmSize);
    EXPECT_EQ(CountAlive(racecar), kSwarmSize);
    for (size_t index = 0; index < kSwarmSize; ++index) {
        const SwarmCreature& creature = racecar.GetCreature(index);
        // The spawn height is the reset height plus a float offset widened to double, so exact
        // equality holds.
        EXPECT_EQ(creature.GetPosition().y, 0.75 + static_cast<double>(0.06f));
        EXPECT_LT(HorizontalDistance(creature.GetPosition(), PositionOf(home)), 2.87 + 1e-9);
        // The previous position equals the current one, so no motion from before the reset is
        // carried into the next step. Each creature is racing again.
        EXPECT_EQ(creature.mPreviousPosition, creature.GetPosition());
        EXPECT_EQ(creature.mRacing, 1);
    }
}

TEST_F(RacecarOnFloorTest, AResetRestartsTheEngineTimerOneStepLater)
{
    RacecarState& racecar = Racecar();
    Step(30);
    // 30 steps give 290 ms, not 300, because the first step after a reset does not advance the
    // timer. The steps below show the same: 0 after a reset, still 0 after one step, 10 after the
    // second.
    EXPECT_EQ(racecar.GetTimeSinceReset().GetMilliseconds(), 290u);
    racecar.Reset(PhysicsTestShapes::Translation(0.0, 0.75, 0.0));
    EXPECT_EQ(racecar.GetTimeSinceReset().GetMilliseconds(), 0u);
    Step(1);
    EXPECT_EQ(racecar.GetTimeSinceReset().GetMilliseconds(), 0u);
    Step(1);
    EXPECT_EQ(racecar.GetTimeSinceReset().GetMilliseconds(), 10u);
}

TEST_F(RacecarOnFloorTest, AFinishedRacecarStopsWhateverItsController)
{
    RacecarState& racecar = Racecar();
    mController->mThrottle = RacecarControllerInterface::kFullInput;
    Step(200);
    ASSERT_GT(racecar.GetLinearVelocity().Length(), 5.0);
    const uint32 timeBefore = racecar.GetTimeSinceReset().GetMilliseconds();
    racecar.MarkRacecarFinished();
    // Three steps bring a racecar going faster than 5 down below 0.5. A reset clears the finished
    // mark afterwards.
    Step(3);
    EXPECT_LT(racecar.GetLinearVelocity().Length(), 0.5);
    // The controller is no longer asked, and the engine time stands still.
    EXPECT_EQ(racecar.GetTimeSinceReset().GetMilliseconds(), timeBefore);
    EXPECT_TRUE(racecar.IsFinished());
    racecar.Reset(PhysicsTestShapes::Translation(0.0, 0.75, 0.0));
    EXPECT_FALSE(racecar.IsFinished());
}

TEST_F(RaceStateTest, SeatChangesRaiseLeftThenEntered)
{
    RacecarState& racecar = GetRacecar(kRacecar);
    racecar.SetRacecarIndex(kRacecar);
    EventLog events;
    racecar.AddEventListener(&events);
    struct Case {
        DriverIndex from;
        DriverIndex to;
        std::vector<int32> expected;
    };
    const Case cases[] = {
        {kInvalidDriverIndex, 0, {Events::kDriverEnteredRacecar}},
        {0, kInvalidDriverIndex, {Events::kDriverLeftRacecar}},
        {0, 0, {Events::kDriverLeftRacecar, Events::kDriverEnteredRacecar}},
        {kInvalidDriverIndex, kInvalidDriverIndex, {}},
    };
    for (const Case& entry : cases) {
        // Each case first sets the starting driver, then clears the log, so only the events of the
        // change to the case's target driver are compared. Setting the same driver again raises
        // left then entered; invalid to invalid raises nothing.
        racecar.SetDriver(entry.from);
        events.mTypes.clear();
        racecar.SetDriver(entry.to);
        EXPECT_EQ(events.mTypes, entry.expected) << int(entry.from) << " to " << int(entry.to);
    }
    racecar.RemoveEventListener(&events);
}

TEST_F(RacecarOnFloorTest, ChangingTheModelKeepsTheRacecarWhereItWas)
{
    RacecarState& racecar = Racecar();
    mController->mThrottle = RacecarControllerInterface::kFullInput;
    Step(100);
    const Matrix4d before = racecar.GetVehicleToWorld();
    // The racecar keeps its transform across the change of model. The 100 steps after it show the
    // new vehicle drives on: more than 1 unit further along −z, with less than 0.2 change in
    // height.
    racecar.SetPhysicsModel(2);
    EXPECT_EQ(racecar.GetRacecarModelId(), 2);
    EXPECT_EQ(racecar.GetVehicleToWorld(), before);
    // The new vehicle is in the world: it drives on.
    Step(100);
    EXPECT_LT(racecar.GetVehicleToWorld()[14], before[14] - 1.0);
    EXPECT_LT(std::fabs(racecar.GetVehicleToWorld()[13] - before[13]), 0.2);

    // The same id changes nothing: the moving vehicle is not replaced by one at rest.
    const Vector3d velocity = racecar.GetLinearVelocity();
    ASSERT_GT(velocity.Length(), 1.0);
    // A repeat of the current id leaves the vehicle as it is, so its velocity is unchanged.
    racecar.SetPhysicsModel(2);
    EXPECT_EQ(racecar.GetLinearVelocity(), velocity);
    // A racecar that is not created only keeps the id.
    RacecarState idle;
    // On a racecar that is not created, only the id is stored; the transform stays the default
    // matrix.
    idle.SetPhysicsModel(3);
    EXPECT_EQ(idle.GetRacecarModelId(), 3);
    EXPECT_EQ(idle.GetVehicleToWorld(), Matrix4d());
}

TEST_F(RaceStateTest, BadIndicesAreReportedAndTouchNothingOutside)
{
    VellmaraTest::ErrorRecorder errors;
    // A bad index is reported and answered with an object outside the table. Changes made through
    // it never reach a racecar in the table.
    RacecarState& standIn = GetRacecar(kInvalidRacecarIndex);
    EXPECT_TRUE(errors.Contains("Invalid racecarIndex(255)"));
    EXPECT_NE(&standIn, &GetRacecarTable()[0]);
    EXPECT_FALSE(standIn.HasDriver());
    // A second bad index gives a fresh stand-in; the first one a caller holds
    // is still an object it may use.
    standIn.SetPhysicsModel(2);
    EXPECT_EQ(GetRacecar(RacecarIndex{kNumberOfRacecars}).GetRacecarModelId(), 0);
    EXPECT_FALSE(standIn.HasDriver());

    errors.Clear();
    // Index kSwarmSize is one past the swarm. Reading it gives a creature that is not alive, and
    // marking it reports an error: two errors for the two calls.
    const SwarmCreature& outside = GetRacecar(kRacecar).GetCreature(kSwarmSize);
    EXPECT_EQ(outside.mAlive, 0);
    GetRacecar(kRacecar).MarkCreatureFinished(kSwarmSize);
    EXPECT_EQ(errors.Count(), 2u);

    // Model ids are looked up as mesh file paths under data/meshes/racecars.
    EXPECT_EQ(GetRacecarMeshFile(3), "data/meshes/racecars/formula_pink.msh");
    EXPECT_EQ(GetRacecarMeshFile(9), "data/meshes/racecars/formula_blue.msh");
}
