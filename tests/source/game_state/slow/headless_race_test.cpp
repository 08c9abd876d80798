// A whole race without window or sound: the test loop loaded into a session,
// one driver seated, a controller that follows the centre line driving
// through Practice, the Grid countdown and three timed laps of Racing, the
// finish opened for the last lap, and the swarm crossing behind the racecar.
// The same race run twice ends the same.
#include "../centre_line_driver.h"
#include "../race_fixture.h"
#include "../test_racetrack.h"

#include <algorithm>
#include <cmath>
#include <limits>

using namespace RaceTest;

namespace {

constexpr double kCruiseSpeed = 9.0; // m/s
constexpr int kStepsAfterFinish = 500;
constexpr int kMostSteps = 8000;

// The start lights of the racing scene: the Grid change is answered with a countdown.
class StartLights : public Corvanix::Core::EventListener {
public:
    void OnHandleEvent(const Corvanix::Core::Event& event) override
    {
        if (event.GetEventType() != Events::kRaceSessionPhaseChanged) {
            return;
        }
        const auto& change = event.As<Events::RaceSessionPhaseChangeEvent>();
        mPhases.push_back(change.mPhase);
        if (change.mPhase == RaceSessionPhase::Grid && change.mPhaseTimer == 0) {
            RaceSessionState::ChangePhase(RaceSessionPhase::Grid, 250);
        }
    }

    std::vector<RaceSessionPhase> mPhases;
};

class LapTimes : public Corvanix::Core::EventListener {
public:
    void OnHandleEvent(const Corvanix::Core::Event& event) override
    {
        if (event.GetEventType() == Events::kLapCompleted) {
            const auto& lap = event.As<Events::TimingEvent>();
            mLapNumbers.push_back(lap.mLapNumber);
            mLapTimes.push_back(lap.mLapTime);
            mDriverName = lap.mDriverName;
        }
    }

    std::vector<uint8> mLapNumbers;
    std::vector<uint32> mLapTimes;
    std::string mDriverName;
};

// Everything a race leaves behind that must come out the same every time.
struct RaceRecord {
    std::vector<RaceSessionPhase> phases;
    std::vector<uint8> lapNumbers;
    std::vector<uint32> lapTimes;
    std::string driverName;
    int finishStep = -1;
    bool racecarFinished = false;
    bool timingFinished = false;
    uint32 standing = 0;
    uint32 phaseTimer = 0;
    RaceSessionPhase phase = RaceSessionPhase::Waiting;
    Matrix4d racecarAtEnd;
    double speedAtEnd = 0.0;
    uint8 creatureCount = 0;
    std::vector<Matrix4d> creaturesAtEnd;
    std::vector<uint8> alive;
    std::vector<uint8> racing;
    std::string nextRacetrack;

    bool operator==(const RaceRecord&) const = default;
};

ObjectState* FindObject(const std::string& name)
{
    for (uint32 handle = 0; handle < RacetrackState::GetObjectCount(); ++handle) {
        if (RacetrackState::GetObject(handle)->GetName() == name) {
            return RacetrackState::GetObject(handle);
        }
    }
    return nullptr;
}

class HeadlessRace : public RaceStateTest {
protected:
    static TestRacetrack::LoopOptions Loop()
    {
        TestRacetrack::LoopOptions options;
        options.radius = 15.0f;
        options.controlPoints = 12;
        // Opened by the race for its last lap.
        options.finishActive = false;
        return options;
    }

    static RaceRecord RunRace()
    {
        RaceSessionState::Create(true, TestRacetrack::WriteLoopRacetrack(Loop()));
        StartLights lights;
        LapTimes laps;
        RaceSessionState::AddEventListener(&lights);
        TimingAndScoringState::AddEventListener(&laps);
        const DriverIndex driver = RaceSessionState::EnterCompetition({"license-blue", "Blue", 0});
        EXPECT_EQ(RaceSessionState::ReserveRacecar(driver), kRacecar);
        RacecarState& racecar = GetRacecar(kRacecar);
        racecar.SetController(std::make_unique<CentreLineDriver>(kRacecar, kCruiseSpeed));
        RaceSessionState::SetPhase(RaceSessionPhase::Practice);

        RaceRecord record;
        ObjectState* finish = FindObject("finish");
        EXPECT_NE(finish, nullptr);
        for (int step = 0; step < kMostSteps && finish != nullptr; ++step) {
            RaceSessionState::Simulate();
            // The finish opens halfway round the last lap.
            if (laps.mLapNumbers.size() == 2 && !finish->IsActive() && racecar.GetVehicleToWorld()[12] < 0.0) {
                finish->SetActive(true);
            }
            if (record.finishStep < 0 && racecar.IsFinished()) {
                record.finishStep = step;
            }
            if (record.finishStep >= 0 && step - record.finishStep >= kStepsAfterFinish) {
                break;
            }
        }

        record.phases = lights.mPhases;
        record.lapNumbers = laps.mLapNumbers;
        record.lapTimes = laps.mLapTimes;
        record.driverName = laps.mDriverName;
        record.racecarFinished = racecar.IsFinished();
        record.timingFinished = TimingAndScoringState::HasRacecarFinished(kRacecar);
        record.standing = TimingAndScoringState::GetRacecarPosition(kRacecar);
        record.phase = RaceSessionState::GetPhase();
        record.phaseTimer = RaceSessionState::GetPhaseTimer();
        record.racecarAtEnd = racecar.GetVehicleToWorld();
        record.speedAtEnd = racecar.GetLinearVelocity().Length();
        record.creatureCount = racecar.GetCreatureCount();
        for (size_t index = 0; index < kSwarmSize; ++index) {
            const SwarmCreature& creature = racecar.GetCreature(index);
            record.creaturesAtEnd.push_back(creature.mCreatureToWorld);
            record.alive.push_back(creature.mAlive);
            record.racing.push_back(creature.mRacing);
        }
        record.nextRacetrack = RaceSessionState::GetNextRacetrackName();

        RaceSessionState::RemoveEventListener(&lights);
        TimingAndScoringState::RemoveEventListener(&laps);
        RaceSessionState::LeaveCompetitionAll();
        return record;
    }
};

} // namespace

TEST_F(HeadlessRace, ThreeLapsThroughTheFinishTheSameEveryTime)
{
    VellmaraTest::ErrorRecorder errors;
    const RaceRecord race = RunRace();
    EXPECT_TRUE(errors.Empty()) << errors.Messages().front();

    EXPECT_EQ(race.phases, (std::vector<RaceSessionPhase>{RaceSessionPhase::Practice, RaceSessionPhase::Grid,
                                                          RaceSessionPhase::Grid, RaceSessionPhase::Racing}));
    // Three timed laps; the third ends in the finish zone.
    ASSERT_EQ(race.lapNumbers, (std::vector<uint8>{1, 2, 3}));
    EXPECT_EQ(race.driverName, "Blue");
    const double circumference = 2.0 * 3.14159265 * Loop().radius;
    for (const uint32 lapTime : race.lapTimes) {
        EXPECT_GT(lapTime, circumference / (kCruiseSpeed + 1.0) * 1000.0);
        EXPECT_LT(lapTime, circumference / (kCruiseSpeed * 0.6) * 1000.0);
    }
    EXPECT_NEAR(race.lapTimes[2], race.lapTimes[1], race.lapTimes[1] * 0.05) << "flying laps alike";
    EXPECT_GT(race.finishStep, 0);
    EXPECT_TRUE(race.racecarFinished);
    EXPECT_TRUE(race.timingFinished);
    EXPECT_EQ(race.standing, 1u);
    // The first finish starts the wait for the next practice.
    EXPECT_EQ(race.phase, RaceSessionPhase::Racing);
    EXPECT_GE(race.phaseTimer, kStepsAfterFinish * 10u);

    // Stopped just past the line.
    EXPECT_LT(race.speedAtEnd, 0.1);
    EXPECT_LT(race.racecarAtEnd[14], 0.0);
    EXPECT_GT(race.racecarAtEnd[14], -10.0);
    EXPECT_NEAR(race.racecarAtEnd[12], Loop().radius, Loop().halfWidth);

    // Most of the swarm made it round. The creatures that followed the racecar
    // over the line are marked and stopped there; the others wait behind them.
    const size_t alive = static_cast<size_t>(std::count(race.alive.begin(), race.alive.end(), 1));
    EXPECT_EQ(race.creatureCount, alive);
    EXPECT_GT(alive, kSwarmSize * 3u / 4u);
    size_t finished = 0;
    for (size_t index = 0; index < kSwarmSize; ++index) {
        if (race.alive[index] == 1) {
            const bool beyondTheLine = race.creaturesAtEnd[index][14] < 0.0;
            EXPECT_EQ(race.racing[index] == 0, beyondTheLine) << "creature " << index;
            finished += race.racing[index] == 0 ? 1 : 0;
        }
    }
    EXPECT_GT(finished, alive / 4u);

    EXPECT_EQ(race.nextRacetrack, "loop_two");
    RaceSessionState::AdvanceToNextRacetrack();
    EXPECT_EQ(RaceSessionState::GetRacetrackFilepath(), "data/racetracks/loop_two.trk");

    const RaceRecord again = RunRace();
    EXPECT_TRUE(again == race) << "the same race twice";
    EXPECT_TRUE(errors.Empty()) << errors.Messages().front();
}
