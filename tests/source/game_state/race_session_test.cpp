// The race session: phases and their automatic changes, seats, the grid,
// racetrack names, and a new session replacing a running one.
#include "race_fixture.h"
#include "test_racetrack.h"

#include <filesystem>

using namespace RaceTest;

namespace {

const char* const kEmptyTrack = "data/racetracks/empty.trk";

// Answers the Grid change as the racing scene does: with the start lights' countdown.
class StartLights : public EventLog {
public:
    // Every event first goes to the base log, so Count and mTypes see all of them. Only phase
    // changes are inspected further: their phase is appended to mPhases in order of arrival,
    // including any change this listener raises itself.
    void OnHandleEvent(const Corvanix::Core::Event& event) override
    {
        EventLog::OnHandleEvent(event);
        if (event.GetEventType() != Events::kRaceSessionPhaseChanged) {
            return;
        }
        const auto& change = event.As<Events::RaceSessionPhaseChangeEvent>();
        mPhases.push_back(change.mPhase);
        // Only a Grid change with a zero timer is answered. The answer carries 250, which is not
        // zero, so the Grid change it raises in turn is recorded but not answered again. This
        // stops the handler from recursing.
        if (mAnswer && change.mPhase == RaceSessionPhase::Grid && change.mPhaseTimer == 0) {
            // The answer is raised from inside the handling of the first Grid change, so it
            // reaches mPhases right after it. That gives the order Practice, Grid, Grid checked in
            // the first test.
            RaceSessionState::ChangePhase(RaceSessionPhase::Grid, 250);
        }
    }

    // Cleared by the test of a Grid phase that gets no countdown, so the session finds a zero
    // timer in its step.
    bool mAnswer = true;
    std::vector<RaceSessionPhase> mPhases;
};

class RaceSessionTest : public RaceStateTest {
protected:
    // The track file is written before Create, which loads it. The listener is added only after
    // Create, so the events of the session's own creation are not in its log.
    void SetUp() override
    {
        RaceStateTest::SetUp();
        TestRacetrack::SaveLegacyTrack(kEmptyTrack, {});
        RaceSessionState::Create(true, kEmptyTrack);
        RaceSessionState::AddEventListener(&mLights);
    }
    void TearDown() override
    {
        // The listener is taken out before the base tear-down, because mLights is destroyed with
        // the fixture.
        RaceSessionState::RemoveEventListener(&mLights);
        RaceStateTest::TearDown();
    }

    // Always enters the same license. The second call in one session gets kInvalidDriverIndex, as
    // the seats test expects.
    static DriverIndex EnterBlue() { return RaceSessionState::EnterCompetition({"license-blue", "Blue", 0}); }

    // Each session step counts 10 ms: ten steps move the race timer from 0 to 100 in the first
    // test.
    static void Simulate(int steps)
    {
        for (int step = 0; step < steps; ++step) {
            RaceSessionState::Simulate();
        }
    }

    StartLights mLights;
};

} // namespace

// Worked timing: after the first step the phase timer reads 3250. The next 324 steps take 3240 of
// it, leaving 10, so the phase is still Grid. One more step runs it out and the phase turns to
// Racing with the race timer at 0.
TEST_F(RaceSessionTest, ASeatedDriverGoesThroughTheGridCountdownToRacing)
{
    const DriverIndex driver = EnterBlue();
    ASSERT_EQ(RaceSessionState::ReserveRacecar(driver), kRacecar);
    RaceSessionState::SetPhase(RaceSessionPhase::Practice);
    Simulate(1);
    // The grid is drawn, then the lights answer with their countdown.
    EXPECT_EQ(mLights.mPhases, (std::vector<RaceSessionPhase>{RaceSessionPhase::Practice, RaceSessionPhase::Grid,
                                                              RaceSessionPhase::Grid}));
    // Exactly one grid draw for the single Practice-to-Grid change, although two Grid changes were
    // raised.
    EXPECT_EQ(mLights.Count(Events::kStartingGridDrawn), 1u);
    EXPECT_EQ(RaceSessionState::GetPhaseTimer(), 3250u);
    EXPECT_EQ(RaceSessionState::GetGridIndex(kRacecar), 0);

    // Held on the grid spot all the while.
    const Matrix4d gridSpot = RacetrackState::GetGridSpotToWorld(0);
    Simulate(324);
    EXPECT_EQ(RaceSessionState::GetPhase(), RaceSessionPhase::Grid);
    // Element 13 of the vehicle-to-world matrix is the height, the same element the model test
    // reads for height. The racecar still sits at the grid spot after 3240 ms of simulation.
    EXPECT_NEAR(GetRacecar(kRacecar).GetVehicleToWorld()[13], gridSpot[13], 0.001);
    Simulate(1);
    EXPECT_EQ(RaceSessionState::GetPhase(), RaceSessionPhase::Racing);
    EXPECT_EQ(RaceSessionState::GetRaceTimer(), 0u);
    Simulate(10);
    EXPECT_EQ(RaceSessionState::GetRaceTimer(), 100u);
    EXPECT_EQ(RaceSessionState::GetPhase(), RaceSessionPhase::Racing);
}

// Without a reserved racecar no grid is drawn, so Practice never times out and its timer stays 0
// through 200 steps.
TEST_F(RaceSessionTest, ADriverWithoutASeatKeepsPractice)
{
    EnterBlue();
    RaceSessionState::SetPhase(RaceSessionPhase::Practice);
    Simulate(200);
    EXPECT_EQ(RaceSessionState::GetPhase(), RaceSessionPhase::Practice);
    EXPECT_EQ(RaceSessionState::GetPhaseTimer(), 0u);
}

TEST_F(RaceSessionTest, AGridWithoutCountdownIsReportedAndRacesAtOnce)
{
    // With no answer the Grid phase keeps its zero timer into the step. The step reports that and
    // goes straight to Racing.
    mLights.mAnswer = false;
    RaceSessionState::SetPhase(RaceSessionPhase::Grid);
    VellmaraTest::ErrorRecorder errors;
    Simulate(1);
    EXPECT_TRUE(errors.Contains("This timer should not be zero in a Simulate step without decrementing below."));
    EXPECT_EQ(RaceSessionState::GetPhase(), RaceSessionPhase::Racing);
}

TEST_F(RaceSessionTest, SeatsAreCheckedAndAFullSessionReservesNothing)
{
    const DriverIndex driver = EnterBlue();
    EXPECT_EQ(EnterBlue(), kInvalidDriverIndex) << "every driver slot is taken";
    ASSERT_EQ(RaceSessionState::ReserveRacecar(driver), kRacecar);
    EXPECT_EQ(RacecarToString(GetRacecar(kRacecar)), "Racecar(0, \"Blue\")");
    // A driver already in a racecar cannot reserve a second one. The answer is
    // kInvalidRacecarIndex, and the seat from the first reservation is kept.
    EXPECT_EQ(RaceSessionState::ReserveRacecar(driver), kInvalidRacecarIndex);

    VellmaraTest::ErrorRecorder errors;
    // Four calls with an invalid racecar, an invalid driver or a racecar index the driver is not
    // in. Each reports exactly one error, and none of them changes the seating checked below.
    RaceSessionState::EnterRacecar(driver, kInvalidRacecarIndex);
    RaceSessionState::EnterRacecar(kInvalidDriverIndex, kRacecar);
    RaceSessionState::LeaveRacecar(driver, RacecarIndex(7));
    RaceSessionState::LeaveRacecar(kInvalidDriverIndex, kRacecar);
    EXPECT_EQ(errors.Count(), 4u);
    EXPECT_TRUE(errors.Contains("Error: Cannot reserve a racecar with an invalid racecarIndex."));
    EXPECT_TRUE(errors.Contains("Error: An invalid driver cannot leave a racecar."));
    EXPECT_EQ(GetRacecar(kRacecar).GetDriverIndex(), driver);
    EXPECT_EQ(GetDriver(driver).GetRacecarIndex(), kRacecar);

    // Leaving the competition also frees the seat: the racecar has no driver and prints "no
    // driver". Leaving that racecar afterwards reports that the driver is not in it.
    RaceSessionState::LeaveCompetition(driver);
    EXPECT_FALSE(GetRacecar(kRacecar).HasDriver());
    EXPECT_FALSE(GetDriver(driver).IsEntered());
    EXPECT_EQ(RacecarToString(GetRacecar(kRacecar)), "Racecar(0, \"no driver\")");
    RaceSessionState::LeaveRacecar(driver, kRacecar);
    EXPECT_TRUE(errors.Contains("Error: Driver cannot leave a racecar that they are not in."));
}

TEST_F(RaceSessionTest, TheNextRacetrackNameStaysInTheDataFolder)
{
    VellmaraTest::ErrorRecorder errors;
    struct Case {
        const char* next;
        const char* path;
    };
    // An empty name falls back to the default track without an error. A plain name is placed in
    // the data folder with the ".trk" ending. Names whose ".." parts climb out of the folder are
    // refused and replaced by the default.
    const Case cases[] = {
        {"", "data/racetracks/default.trk"},
        {"loop_two", "data/racetracks/loop_two.trk"},
        {"../../../etc/passwd", "data/racetracks/default.trk"},
        {"sub/../../../../tmp/x", "data/racetracks/default.trk"},
    };
    for (const Case& entry : cases) {
        RaceSessionState::SetNextRacetrackName(entry.next);
        RaceSessionState::AdvanceToNextRacetrack();
        EXPECT_EQ(RaceSessionState::GetRacetrackFilepath(), entry.path) << entry.next;
    }
    // Two errors, one for each refused name. The empty name does not count.
    EXPECT_EQ(errors.Count(), 2u);
    EXPECT_TRUE(errors.Contains("is refused"));
}

TEST_F(RaceSessionTest, CreatingAgainEmptiesTheRunningSession)
{
    const DriverIndex driver = EnterBlue();
    RaceSessionState::ReserveRacecar(driver);
    EventLog racecarEvents;
    EventLog timingEvents;
    GetRacecar(kRacecar).AddEventListener(&racecarEvents);
    TimingAndScoringState::AddEventListener(&timingEvents);

    TestRacetrack::SaveLegacyTrack("data/racetracks/other.trk", {});
    RaceSessionState::Create(true, "data/racetracks/other.trk");
    // Creating again seats the driver out of the racecar, raising exactly one left event. It
    // resets timing at least once and removes the driver's entry. The racecar itself stays created
    // and the new track is loaded.
    EXPECT_EQ(racecarEvents.mTypes, std::vector<int32>{Events::kDriverLeftRacecar});
    EXPECT_GE(timingEvents.Count(Events::kTimingReset), 1u);
    EXPECT_FALSE(GetDriver(driver).IsEntered());
    EXPECT_TRUE(GetRacecar(kRacecar).IsCreated());
    EXPECT_EQ(RacetrackState::GetLoadedRacetrackFilepath(), "data/racetracks/other.trk");

    // The test's local logs are taken off before LeaveCompetitionAll. After that call neither the
    // session nor the racecar is created, and no track file is loaded.
    GetRacecar(kRacecar).RemoveEventListener(&racecarEvents);
    TimingAndScoringState::RemoveEventListener(&timingEvents);
    RaceSessionState::LeaveCompetitionAll();
    EXPECT_FALSE(RaceSessionState::IsCreated());
    EXPECT_FALSE(GetRacecar(kRacecar).IsCreated());
    EXPECT_EQ(RacetrackState::GetLoadedRacetrackFilepath(), "");
}

TEST_F(RaceSessionTest, RacingTurnsToPracticeThirtySecondsAfterTheFirstFinishEvenWhenItsDriverLeaves)
{
    const DriverIndex driver = EnterBlue();
    ASSERT_EQ(RaceSessionState::ReserveRacecar(driver), kRacecar);
    RaceSessionState::SetPhase(RaceSessionPhase::Racing);
    // Back and forth over a finish line at z = 0: the first crossing starts
    // lap 1, the next three complete the race.
    TimingAndScoringState::AddCheckpoint(VellmaraTest::Translation<double>(0.0, 0.0, 0.0), 0, false);
    for (const double z : {5.0, 0.4, -0.4, 0.4, -0.4, 0.4}) {
        GetRacecar(kRacecar).SetVehicleToWorld(VellmaraTest::Translation<double>(0.0, 0.0, z));
        TimingAndScoringState::Simulate();
    }
    ASSERT_TRUE(TimingAndScoringState::HasRacecarFinished(kRacecar));

    // The first step after the finish starts the 30-second wait at 10 ms.
    Simulate(1);
    EXPECT_EQ(RaceSessionState::GetPhaseTimer(), 10u);
    // The wait goes on without a finished racecar.
    RaceSessionState::LeaveRacecar(driver, kRacecar);
    // 10 + 2998 × 10 = 29990, so the session is still Racing. The step after it reaches 30000 and
    // turns to Practice, although the finished racecar lost its driver in between.
    Simulate(2998);
    EXPECT_EQ(RaceSessionState::GetPhase(), RaceSessionPhase::Racing);
    EXPECT_EQ(RaceSessionState::GetPhaseTimer(), 29990u);
    // The log is cleared so that only the events of the final step are compared: exactly one phase
    // change.
    mLights.mTypes.clear();
    Simulate(1);
    EXPECT_EQ(RaceSessionState::GetPhase(), RaceSessionPhase::Practice);
    EXPECT_EQ(mLights.mTypes, std::vector<int32>{Events::kRaceSessionPhaseChanged});
}

TEST_F(RaceSessionTest, ARacetrackFileGivenToCreateOpensFromAnyFolder)
{
    // A ".trk" named on the command line may lie anywhere: only names taken
    // from a bundle are held to the data folder.
    const std::string path = std::filesystem::absolute("elsewhere/straight.trk").string();
    TestRacetrack::LegacyTrack track;
    // A single spline of catalogue place 0 from x = 0 to 30. The same spline in the legacy-gates
    // test also loads as 4 centre-line edges.
    track.splines = {{0, {{0, 0, 0}, {30, 0, 0}}, false}};
    TestRacetrack::SaveLegacyTrack(path, track);
    VellmaraTest::ErrorRecorder errors;
    RaceSessionState::Create(true, path);
    // gtest builds the message only when the expectation fails, so front() is never called on an
    // empty list.
    EXPECT_TRUE(errors.Empty()) << errors.Messages().front();
    EXPECT_EQ(RacetrackState::GetLoadedRacetrackFilepath(), path);
    EXPECT_EQ(RacetrackState::GetTrackNodeEdges().size(), 4u);
}
