// Laps through checkpoints along scripted movements, lap times, standings,
// and a racecar's place along a straight centre line.
#include "race_fixture.h"
#include "test_racetrack.h"

#include <cmath>

using namespace RaceTest;

namespace {

// Checkpoint k is a box across the x axis at x = 10 k: 10 deep in z, 10
// high, 2 along x. Its third axis runs along x, so its plane is x = 10 k.
Matrix4d CheckpointAt(double x)
{
    Matrix4d matrix;
    matrix[0] = 0.0;
    matrix[2] = 10.0;
    matrix[5] = 10.0;
    matrix[8] = 2.0;
    matrix[10] = 0.0;
    matrix[12] = x;
    return matrix;
}

struct Point {
    double x;
    double z;
};

// Back to before the finish without crossing any checkpoint: around its box.
const std::vector<Point> kAround = {{25.0, 50.0}, {-0.5, 50.0}, {-0.5, 0.0}};

std::vector<Point> Join(std::initializer_list<std::vector<Point>> parts)
{
    std::vector<Point> path;
    for (const std::vector<Point>& part : parts) {
        path.insert(path.end(), part.begin(), part.end());
    }
    return path;
}

struct Lap {
    uint8 number;
    uint32 time;
    bool operator==(const Lap&) const = default;
};

void PrintTo(const Lap& lap, std::ostream* output) { *output << "lap " << int(lap.number) << " in " << lap.time << " ms"; }

class LapRecorder : public Corvanix::Core::EventListener {
public:
    void OnHandleEvent(const Corvanix::Core::Event& event) override
    {
        if (event.GetEventType() == Events::kLapCompleted) {
            const auto& timing = event.As<Events::TimingEvent>();
            mLaps.push_back({timing.mLapNumber, timing.mLapTime});
            mDriverName = timing.mDriverName;
        }
    }

    std::vector<Lap> mLaps;
    std::string mDriverName;
};

class TimingTest : public RaceStateTest {
protected:
    void SetUp() override
    {
        RaceStateTest::SetUp();
        TestRacetrack::SaveLegacyTrack("data/racetracks/empty.trk", {});
        RaceSessionState::Create(true, "data/racetracks/empty.trk");
        const DriverIndex driver = RaceSessionState::EnterCompetition({"license-blue", "Blue", 0});
        RaceSessionState::EnterRacecar(driver, kRacecar);
        TimingAndScoringState::AddEventListener(&mLaps);
    }
    void TearDown() override
    {
        TimingAndScoringState::RemoveEventListener(&mLaps);
        RaceStateTest::TearDown();
    }

    // One timing step with the racecar at the point.
    static void MoveTo(const Point& point)
    {
        GetRacecar(kRacecar).SetVehicleToWorld(VellmaraTest::Translation<double>(point.x, 0.0, point.z));
        TimingAndScoringState::Simulate();
    }

    LapRecorder mLaps;
};

} // namespace

TEST_F(TimingTest, LapsFollowTheCheckpointsInOrder)
{
    const std::vector<Point> start = {{-1.5, 0.0}, {-0.5, 0.0}, {0.5, 0.0}};
    const std::vector<Point> finish = {{0.5, 0.0}};
    const std::vector<Point> viaOne = {{10.5, 0.0}, {15.0, 0.0}};
    const std::vector<Point> viaTwo = {{20.5, 0.0}};
    struct Case {
        const char* name;
        std::vector<uint8> checkpoints; // checkpoint k at x = 10 k
        std::vector<Point> path;
        std::vector<Lap> laps;
        uint8 lapCounter;
    };
    const Case cases[] = {
        // The first crossing starts lap 1; each later one completes a lap, half a step early.
        {"finish only", {0}, Join({start, kAround, finish, kAround, finish, kAround, finish}),
         {{1, 35}, {2, 35}, {3, 35}}, 4},
        {"in order", {0, 1, 2}, Join({start, viaOne, viaTwo, kAround, finish}), {{1, 65}}, 2},
        {"checkpoint 2 missed", {0, 1, 2}, Join({start, viaOne, kAround, finish}), {}, 1},
        // Checkpoint 2 passed before 1 does not count; 1 then does.
        {"out of order", {0, 1, 2}, Join({start, {{15.0, 50.0}, {20.5, 0.0}, {15.0, 0.0}, {10.5, 0.0}, {9.5, 0.0}}, kAround, finish}),
         {}, 1},
        // The plane has no direction: backing over the finish completes the lap.
        {"reverse", {0}, Join({start, {{-0.5, 0.0}}}), {{1, 5}}, 2},
        // Stopping exactly on the finish crosses it once, not again when moving on.
        {"exactly on the line", {0}, {{-1.0, 0.0}, {0.0, 0.0}, {1.0, 0.0}, {25.0, 50.0}, {-1.0, 50.0}, {-1.0, 0.0}, {0.0, 0.0}, {1.0, 0.0}},
         {{1, 50}}, 2},
    };
    for (const Case& entry : cases) {
        SCOPED_TRACE(entry.name);
        TimingAndScoringState::ResetCompetition();
        for (const uint8 index : entry.checkpoints) {
            TimingAndScoringState::AddCheckpoint(CheckpointAt(10.0 * index), index, false);
        }
        mLaps.mLaps.clear();
        for (const Point& point : entry.path) {
            MoveTo(point);
        }
        EXPECT_EQ(mLaps.mLaps, entry.laps);
        const RacecarTimingRecord& record = TimingAndScoringState::GetTimingRecord(kRacecar);
        EXPECT_EQ(record.mLaps, entry.lapCounter);
        EXPECT_EQ(TimingAndScoringState::HasRacecarFinished(kRacecar), entry.lapCounter > 3);
        EXPECT_EQ(record.mTrackNode, kNoTrackNode) << "no centre line, no track node";
    }
    EXPECT_EQ(mLaps.mDriverName, "Blue");
}

TEST_F(TimingTest, AFreshRecordHasNotFinishedAndASeatlessRacecarHasNoStanding)
{
    VellmaraTest::ErrorRecorder errors;
    TimingAndScoringState::ResetTiming();
    EXPECT_FALSE(TimingAndScoringState::HasRacecarFinished(kRacecar));
    MoveTo({0.0, 0.0});
    EXPECT_EQ(TimingAndScoringState::GetRacecarPosition(kRacecar), 1u);
    EXPECT_EQ(TimingAndScoringState::GetTimingRecord(kRacecar).mStarted, 1);

    RaceSessionState::LeaveRacecar(0, kRacecar);
    MoveTo({0.0, 0.0});
    EXPECT_EQ(TimingAndScoringState::GetRacecarPosition(kRacecar), 0u);
    EXPECT_EQ(TimingAndScoringState::GetTimingRecord(kRacecar).mStarted, 0);
    EXPECT_TRUE(errors.Empty());

    TimingAndScoringState::AddCheckpoint(CheckpointAt(0.0), kNoCheckpoint, false);
    EXPECT_TRUE(errors.Contains("Error: Expected a valid checkpoint index."));
    EXPECT_EQ(TimingAndScoringState::GetCheckpoints().size(), 1u);
    errors.Clear();
    EXPECT_EQ(TimingAndScoringState::GetRacecarPosition(kInvalidRacecarIndex), 0u);
    EXPECT_FALSE(TimingAndScoringState::HasRacecarFinished(kInvalidRacecarIndex));
    EXPECT_EQ(errors.Count(), 2u);
}

class TrackProgressTest : public RaceStateTest {
protected:
    // A straight "Simple Road" along +x with a sample every 10 m: track node
    // k runs from x = 10 k to 10 k + 10, 4.75 to each side of z = 0.
    void LoadStraightRoad(std::vector<TestRacetrack::LegacySpline> splines)
    {
        TestRacetrack::LegacyTrack track;
        track.splines = std::move(splines);
        TestRacetrack::SaveLegacyTrack("data/racetracks/straight.trk", track);
        RacetrackState::LoadTrackFile("data/racetracks/straight.trk");
    }
};

TEST_F(TrackProgressTest, PlacesAPointAcrossAndAlongItsTrackNode)
{
    LoadStraightRoad({{0, {{0, 0, 0}, {25, 0, 0}, {50, 0, 0}}, false}});
    ASSERT_EQ(RacetrackState::GetTrackNodeEdges().size(), 6u);
    ASSERT_EQ(RacetrackState::GetTrackNodes().size(), 5u);
    using TimingAndScoringState::ComputeTrackProgress;
    using TimingAndScoringState::FindTrackNode;
    // Samples come about every 10 m: measure against the edges themselves.
    const double nodeStart = RacetrackState::GetTrackNode(1).mCenter.x;
    const double nodeEnd = RacetrackState::GetNextTrackNode(1).mCenter.x;
    const auto along = [&](double x) { return (x - nodeStart) / (nodeEnd - nodeStart); };
    struct Case {
        Vector3d position;
        uint16 foundNode; // the node that contains it
        double lateral;
        double longitudinal; // against track node 1
    };
    const Case cases[] = {
        {{12.5, 0.0, -2.375}, 1, 0.25, along(12.5)},
        {{17.5, 3.0, 2.375}, 1, 0.75, along(17.5)},
        // Before the node's start line: minus the distance; beyond its end: 1 plus it.
        {{7.0, 0.0, 0.0}, 0, 0.5, -(nodeStart - 7.0)},
        {{24.0, 0.0, 0.0}, 2, 0.5, 1.0 + (24.0 - nodeEnd)},
        {{12.5, 0.0, 9.0}, kNoTrackNode, 1.0 + 4.25 / 9.5, along(12.5)},
    };
    for (const Case& entry : cases) {
        SCOPED_TRACE(entry.position.x);
        const TrackProgress progress = ComputeTrackProgress(entry.position, 1);
        EXPECT_NEAR(progress.mLateral, entry.lateral, 1e-5);
        EXPECT_NEAR(progress.mLongitudinal, entry.longitudinal, 1e-5);
        EXPECT_EQ(FindTrackNode(entry.position), entry.foundNode);
    }
    // Nearby nodes are tried ahead first, then behind, wrapping round.
    EXPECT_EQ(TimingAndScoringState::FindNearbyTrackNode({45.0, 0.0, 0.0}, 0), 4);
    EXPECT_EQ(TimingAndScoringState::FindNearbyTrackNode({5.0, 0.0, 0.0}, 2), 0);
    EXPECT_EQ(TimingAndScoringState::FindNearbyTrackNode({5.0, 0.0, 50.0}, 2), kNoTrackNode);
}

TEST_F(TrackProgressTest, NoCentreLineOrNoWidthGivesNoProgress)
{
    VellmaraTest::ErrorRecorder errors;
    const TrackProgress none = TimingAndScoringState::ComputeTrackProgress({1.0, 0.0, 0.0}, 0);
    EXPECT_EQ(none.mLateral, 0.0);
    EXPECT_EQ(none.mLongitudinal, 0.0);
    EXPECT_EQ(TimingAndScoringState::FindTrackNode({1.0, 0.0, 0.0}), kNoTrackNode);
    EXPECT_EQ(TimingAndScoringState::FindNearbyTrackNode({1.0, 0.0, 0.0}, 3), kNoTrackNode);
    EXPECT_TRUE(errors.Empty());

    // Edges of no width: the planes face nowhere and nothing is measured.
    std::vector<TrackNodeEdge> edges;
    std::vector<TrackNode> trackNodes;
    RacetrackState::BuildCentreLine({{0, 0, 0}, {10, 0, 0}}, {{1, 0, 0}, {1, 0, 0}}, 0.0f, edges, trackNodes);
    ASSERT_EQ(trackNodes.size(), 1u);
    EXPECT_EQ(trackNodes[0].mPlanes[TrackNode::kFront].normal, Vector3d());
    EXPECT_EQ(trackNodes[0].mPlanes[TrackNode::kLeft].normal, Vector3d(0.0, 0.0, -1.0));
}
