// One fixed step of the race session during Racing: one racecar with its
// swarm (100 creatures, or 200 in the large-swarm build of this program)
// driving round the test loop, and round a loop whose collider has about
// 20,000 triangles.

#include "bench/bench_working_folder.h"
#include "source/game_state/race_session_state.h"
#include "source/game_state/racecar_state.h"
#include "source/game_state/timing_and_scoring_state.h"
#include "tests/source/game_state/centre_line_driver.h"
#include "tests/source/game_state/test_racetrack.h"

#include <benchmark/benchmark.h>


using namespace Vellmara::GameState;

namespace {

constexpr RacecarIndex kRacecar{0};

// The racetracks are written to a temporary folder of their own, removed at exit.
class RacetrackFolder : public VellmaraBench::WorkingFolder {
public:
    RacetrackFolder() { TestRacetrack::WriteCatalogues(); }
};

TestRacetrack::LoopOptions TestLoop()
{
    TestRacetrack::LoopOptions options;
    options.radius = 15.0f;
    options.controlPoints = 12;
    options.finishActive = false;
    return options;
}

// 251 pieces of 2 m round a circle of radius 80 m, each of 10 x 4 cells of
// two triangles: 20,080 triangles.
TestRacetrack::LoopOptions LargeLoop()
{
    TestRacetrack::LoopOptions options = TestLoop();
    options.radius = 80.0f;
    options.controlPoints = 32;
    options.pieceColumns = 10;
    options.pieceRows = 4;
    options.fileName = "large_loop";
    return options;
}

void BM_RacingStep(benchmark::State& state, const TestRacetrack::LoopOptions& options)
{
    static RacetrackFolder folder;
    RaceSessionState::Create(true, TestRacetrack::WriteLoopRacetrack(options));
    const DriverIndex driver = RaceSessionState::EnterCompetition({"license-bench", "Bench", 0});
    RaceSessionState::ReserveRacecar(driver);
    RacecarState& racecar = GetRacecar(kRacecar);
    racecar.SetController(std::make_unique<RaceTest::CentreLineDriver>(kRacecar, 9.0));
    RaceSessionState::SetPhase(RaceSessionPhase::Racing);
    // Under way, with the swarm landed and following.
    for (int step = 0; step < 300; ++step) {
        RaceSessionState::Simulate();
    }
    for (auto _ : state) {
        RaceSessionState::Simulate();
        // Racing goes on: laps are forgotten before the racecar would finish
        // the race and the session turn to the next practice.
        if (TimingAndScoringState::GetTimingRecord(kRacecar).mLaps == TimingAndScoringState::kLapCount) {
            state.PauseTiming();
            TimingAndScoringState::ResetTiming();
            state.ResumeTiming();
        }
    }
    state.counters["creatures"] = racecar.GetCreatureCount();
    RaceSessionState::LeaveCompetitionAll();
}

BENCHMARK_CAPTURE(BM_RacingStep, test_loop, TestLoop())->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_RacingStep, loop_of_20000_triangles, LargeLoop())->Unit(benchmark::kMicrosecond);

} // namespace
