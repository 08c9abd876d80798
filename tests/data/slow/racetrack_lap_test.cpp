// Every racetrack of the data folder in a headless race: it loads with no
// report, each grid spot stands just above the collider, and a racecar that
// follows the centre line drives from the grid once round the whole track
// into the finish, which names the next racetrack of the round.
#include "tests/source/game_state/centre_line_driver.h"
#include "tests/source/game_state/race_fixture.h"

#include "kel/physics/kel_intersection.h"

#include <cmath>
#include <filesystem>
#include <set>
#include <vector>

using namespace RaceTest;

namespace {

constexpr double kCruiseSpeed = 14.0; // m/s
constexpr int kGridSpots = 8;
// The grid lies on the first 45 m past the line: the centre line's first
// stretches (10 m each) are driven only on the way from the line to the grid.
constexpr uint16 kTrackNodesBeforePole = 5;
// Two minutes of racing: more than a lap of the longest racetrack takes.
constexpr int kMostSteps = 12000;

struct RacetrackCase {
    const char* name;
    const char* nextRacetrack;
};

void PrintTo(const RacetrackCase& racetrack, std::ostream* output) { *output << racetrack.name; }

class DataRacetrackTest : public testing::TestWithParam<RacetrackCase> {
protected:
    void SetUp() override
    {
        // The game reads "data/..." from its working folder.
        std::filesystem::create_directory_symlink(VELLMARA_DATA_FOLDER, "data");
        ClearRaceState();
    }

    void TearDown() override
    {
        ClearRaceState();
        std::filesystem::remove("data");
    }
};

// How far below the point a straight drop meets the racetrack's collider; -1 when it misses.
double DropToCollider(const Vector3d& point)
{
    const Kelvane::Physics::RigidBody* collider = RacetrackState::GetColliderBody();
    if (collider == nullptr) {
        return -1.0;
    }
    const Kelvane::Physics::BoundingVolume ray(Kelvane::Physics::RayShape{point, Vector3d{0.0, -1.0, 0.0}});
    double nearest = -1.0;
    for (const auto& volume : collider->GetBoundingVolumes()) {
        Kelvane::Physics::CollisionReport report;
        if (Kelvane::Physics::TestIntersection(collider->mObjectToWorld, *volume, Matrix4d(), ray, report)) {
            const double drop = (report.pointOnB - point).Length();
            nearest = nearest < 0.0 ? drop : std::min(nearest, drop);
        }
    }
    return nearest;
}

// How closely the spot's forward axis (its -z) follows the centre line
// where it stands: the cosine of the angle between them.
double AlignmentWithCentreLine(const Matrix4d& spot)
{
    const std::vector<TrackNodeEdge>& edges = RacetrackState::GetTrackNodeEdges();
    const auto distanceTo = [&spot](const TrackNodeEdge& edge) {
        return std::hypot(edge.mCenter.x - spot[12], edge.mCenter.z - spot[14]);
    };
    size_t nearest = 0;
    for (size_t edge = 1; edge + 1 < edges.size(); ++edge) {
        if (distanceTo(edges[edge]) < distanceTo(edges[nearest])) {
            nearest = edge;
        }
    }
    const Grellwick::Math::Vector3 along = edges[nearest + 1].mCenter - edges[nearest].mCenter;
    return (-spot[8] * along.x - spot[10] * along.z) / std::hypot(along.x, along.z) / std::hypot(spot[8], spot[10]);
}

} // namespace

TEST_P(DataRacetrackTest, IsDrivenOnceRoundIntoTheFinish)
{
    const RacetrackCase& racetrack = GetParam();
    const std::string file = std::string("data/racetracks/") + racetrack.name + ".trk";
    VellmaraTest::ErrorRecorder errors;
    RaceSessionState::Create(true, file);
    ASSERT_EQ(RacetrackState::GetLoadedRacetrackFilepath(), file);
    ASSERT_NE(RacetrackState::GetColliderBody(), nullptr);

    // The racecars are held 0.75 m above their grid spots, which stand on
    // the road facing the way round.
    ASSERT_GE(RacetrackState::GetTrackNodeEdges().size(), 2u);
    for (int spot = 0; spot < kGridSpots; ++spot) {
        const Matrix4d held = RacetrackState::GetGridSpotToWorld(static_cast<uint8>(spot));
        EXPECT_NEAR(DropToCollider(PositionOf(held)), 0.75, 0.01) << "grid spot " << spot;
        EXPECT_GT(AlignmentWithCentreLine(held), 0.999) << "grid spot " << spot;
    }

    const DriverIndex driver = RaceSessionState::EnterCompetition({"license-blue", "Blue", 0});
    ASSERT_EQ(RaceSessionState::ReserveRacecar(driver), kRacecar);
    RacecarState& racecar = GetRacecar(kRacecar);
    racecar.SetController(std::make_unique<CentreLineDriver>(kRacecar, kCruiseSpeed));
    // The start lights' countdown, then racing.
    RaceSessionState::ChangePhase(RaceSessionPhase::Grid, 250);

    std::set<uint16> trackNodesVisited;
    int step = 0;
    for (; step < kMostSteps && !racecar.IsFinished(); ++step) {
        RaceSessionState::Simulate();
        trackNodesVisited.insert(TimingAndScoringState::GetTimingRecord(kRacecar).mTrackNode);
    }
    trackNodesVisited.erase(kNoTrackNode);

    EXPECT_TRUE(racecar.IsFinished()) << "still running after " << step << " steps";
    EXPECT_EQ(RaceSessionState::GetPhase(), RaceSessionPhase::Racing);
    std::vector<uint16> missed;
    for (uint16 node = kTrackNodesBeforePole; node < RacetrackState::GetLastTrackNodeIndex(); ++node) {
        if (!trackNodesVisited.contains(node)) {
            missed.push_back(node);
        }
    }
    EXPECT_TRUE(missed.empty()) << "every stretch of road once round; missed " << missed.size() << " from "
                                << missed.front();
    // The grid is past the line: the one crossing of the line started lap 1.
    EXPECT_EQ(TimingAndScoringState::GetTimingRecord(kRacecar).mLaps, 1);
    EXPECT_EQ(RaceSessionState::GetNextRacetrackName(), racetrack.nextRacetrack);
    EXPECT_TRUE(errors.Empty()) << errors.Messages().front();
}

INSTANTIATE_TEST_SUITE_P(EveryRacetrack, DataRacetrackTest,
                         testing::Values(RacetrackCase{"default", "quarry"}, RacetrackCase{"quarry", "canyon"},
                                         RacetrackCase{"canyon", "default"}),
                         [](const testing::TestParamInfo<RacetrackCase>& info) { return std::string(info.param.name); });
