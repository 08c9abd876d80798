/*
 * Holds the process's single race session and runs it step by step. Create loads the racetrack,
 * builds the physical world and creates every racecar in it; LeaveCompetitionAll tears this down,
 * and Simulate must run only in between. Each Simulate step advances the race timer and runs the
 * phase logic. It then steps the world, the racetrack, the seated racecars and timing, in that
 * order. In server mode Practice moves to Grid and Racing back to Practice by themselves, while
 * Grid counts down to Racing in every mode. The enter and leave calls link drivers and racecars
 * both ways.
 */
#include "source/game_state/race_session_state.h"

#include "ferndex/resource_path_check.h"
#include "grellwick/core/gw_error.h"
#include "grellwick/game/gw_game_timer.h"
#include "kel/physics/kel_physical_visualizer.h"
#include "kel/physics/kel_physical_world.h"
#include "source/game_state/helpers/game_state_log.h"
#include "source/game_state/racecar_state.h"
#include "source/game_state/racetrack_state.h"
#include "source/game_state/timing_and_scoring_state.h"

#include <algorithm>
#include <map>
#include <memory>
#include <random>
#include <vector>

namespace Vellmara::GameState::RaceSessionState {

using Grellwick::Core::Error::TriggerError;
using Grellwick::Game::GameTimer;

namespace {

// The starting racetrack name, and the fallback when a name is refused.
const char* const kDefaultRacetrackName = "default";

struct Session {
    bool serverMode = false;
    RaceSessionPhase phase = RaceSessionPhase::Waiting;
    GameTimer phaseTimer; // down in Grid, up in Practice and Racing
    GameTimer raceTimer;
    // The starting place of each racecar, 0 first; Create fills it with each racecar's own index.
    std::map<RacecarIndex, uint8> grid;
    // racetrackName picks the file Create loads. The current and next names are only stored and
    // returned here, and AdvanceToNextRacetrack copies next into racetrackName.
    std::string racetrackName = kDefaultRacetrackName;
    std::string currentRacetrackName;
    std::string nextRacetrackName;
    // Set by Create and reset by LeaveCompetitionAll; IsCreated, Simulate and DebugRender test it.
    std::unique_ptr<Kelvane::Physics::PhysicalWorld> physicalWorld;
    Corvanix::Core::EventBroadcaster broadcaster;
};

// The one session of the process, built before the program's entry.
Session theSession;

// Visits racecar indices in ascending order and hands the function a mutable racecar.
void ForEachRacecar(const auto& function)
{
    for (RacecarIndex index(0); index.GetValue() < kNumberOfRacecars; ++index) {
        function(index, GetRacecar(index));
    }
}

// Seated racecars first, then the empty ones, each group in a random order.
void ShuffleStartingGrid()
{
    std::vector<RacecarIndex> seated;
    std::vector<RacecarIndex> empty;
    ForEachRacecar([&](RacecarIndex index, const RacecarState& racecar) {
        (racecar.HasDriver() ? seated : empty).push_back(index);
    });
    // Each call seeds a fresh generator from random_device. Example with three seated and two
    // empty racecars: the seated ones take places 0 to 2 in random order, the empty ones 3 and 4.
    std::mt19937 generator(std::random_device{}());
    std::shuffle(seated.begin(), seated.end(), generator);
    std::shuffle(empty.begin(), empty.end(), generator);
    for (size_t place = 0; place < seated.size(); ++place) {
        theSession.grid[seated[place]] = static_cast<uint8>(place);
    }
    for (size_t place = 0; place < empty.size(); ++place) {
        theSession.grid[empty[place]] = static_cast<uint8>(seated.size() + place);
    }
    // Listeners hear of the draw only once every place is filled.
    theSession.broadcaster.BroadcastEvent(Corvanix::Core::Event(Events::kStartingGridDrawn));
}

// Holds every racecar on its grid spot while the countdown runs out.
void SimulateGrid()
{
    ForEachRacecar([](RacecarIndex index, RacecarState& racecar) {
        // Resetting on every step pins each racecar to its spot, whatever the world step did.
        racecar.Reset(RacetrackState::GetGridSpotToWorld(GetGridIndex(index)));
    });
    if (theSession.phaseTimer.IsZero()) {
        TriggerError(__FILE__, __LINE__, "This timer should not be zero in a Simulate step without decrementing below.");
    }
    // When DecrementStep returns true, Racing starts with a zero phase timer, which SimulateRacing
    // counts up from.
    if (theSession.phaseTimer.DecrementStep()) {
        ChangePhase(RaceSessionPhase::Racing, 0);
    }
}

// Grid once every entered driver is seated, or a while after the first one is.
void SimulatePractice()
{
    bool sawSeatedDriver = false;
    bool sawStandingDriver = false;
    // Drivers not entered are ignored. The scan stops at the first entered driver who is not in a
    // racecar, so only seated drivers listed before that one are counted.
    for (const DriverState& driver : GetDriverTable()) {
        if (!driver.IsEntered()) {
            continue;
        }
        if (!driver.IsInRacecar()) {
            sawStandingDriver = true;
            break;
        }
        sawSeatedDriver = true;
    }
    // Without a seated driver the wait timer does not advance.
    if (!sawSeatedDriver) {
        return;
    }
    // If nobody is standing, Grid starts at once and the timer is not touched. Otherwise the timer
    // counts up each step until IncrementStep reports the practice wait reached.
    if (!sawStandingDriver || theSession.phaseTimer.IncrementStep(GameTimer(kPracticeWaitMilliseconds))) {
        ChangePhase(RaceSessionPhase::Grid, 0);
    }
}

// Back to Practice a while after the first racecar finished.
void SimulateRacing()
{
    bool anyFinished = false;
    ForEachRacecar([&anyFinished](RacecarIndex index, const RacecarState& racecar) {
        anyFinished = anyFinished || (racecar.HasDriver() && TimingAndScoringState::HasRacecarFinished(index));
    });
    // The zero timer set on entering Racing keeps this idle until a seated racecar finishes. Once
    // started, the timer keeps counting on every step.
    if ((anyFinished || !theSession.phaseTimer.IsZero()) &&
        theSession.phaseTimer.IncrementStep(GameTimer(kRacingAfterFinishMilliseconds))) {
        ChangePhase(RaceSessionPhase::Practice, 0);
    }
}

void SimulatePhase()
{
    switch (theSession.phase) {
    case RaceSessionPhase::Waiting:
        // Waiting holds both timers at zero.
        theSession.raceTimer = GameTimer();
        theSession.phaseTimer = GameTimer();
        break;
    case RaceSessionPhase::Grid:
        SimulateGrid();
        break;
    case RaceSessionPhase::Practice:
        // Practice and Racing change phase by themselves only in server mode.
        if (theSession.serverMode) {
            SimulatePractice();
        }
        break;
    case RaceSessionPhase::Racing:
        if (theSession.serverMode) {
            SimulateRacing();
        }
        break;
    }
}

} // namespace

void Create(bool serverMode, const std::string& racetrackFile)
{
    theSession.serverMode = serverMode;
    // A second Create first tears down the previous world, drivers and racecars.
    if (theSession.physicalWorld != nullptr) {
        LeaveCompetitionAll();
    }
    // An empty file name falls back to the path built from the current racetrack name.
    RacetrackState::LoadTrackFile(!racetrackFile.empty() ? racetrackFile : GetRacetrackFilepath());
    theSession.physicalWorld = std::make_unique<Kelvane::Physics::PhysicalWorld>();
    // Gravity is along -y, the direction the wheel rays point in vehicle space.
    theSession.physicalWorld->mGravity = {0.0, -10.0, 0.0};
    RacetrackState::AddToPhysicalWorld(*theSession.physicalWorld);
    theSession.raceTimer = GameTimer();
    // Every racecar is created in the new world, with or without a driver, and the grid starts in
    // index order.
    ForEachRacecar([](RacecarIndex index, RacecarState& racecar) {
        racecar.SetRacecarIndex(index);
        racecar.Create(*theSession.physicalWorld);
        theSession.grid[index] = index.GetValue();
    });
}

void LeaveCompetitionAll()
{
    // Every entered driver is unseated and removed first, so no racecar still has a driver when it
    // is destroyed.
    for (const DriverState& driver : GetDriverTable()) {
        if (driver.IsEntered()) {
            LeaveCompetition(driver.GetDriverIndex());
        }
    }
    // Racecars and track are removed while the world still exists; the world is reset only after
    // they are gone.
    if (theSession.physicalWorld != nullptr) {
        ForEachRacecar([](RacecarIndex, RacecarState& racecar) { racecar.Destroy(); });
        RacetrackState::RemoveFromPhysicalWorld(*theSession.physicalWorld);
    }
    // Timing and the racetrack are reset even when no world was created.
    TimingAndScoringState::ResetCompetition();
    RacetrackState::ResetRacetrack();
    theSession.physicalWorld.reset();
}

DriverIndex EnterCompetition(const DriverInfo& driverInfo)
{
    for (DriverState& driver : GetDriverTable()) {
        // Takes the first free slot in the driver table; a full table gives kInvalidDriverIndex.
        if (!driver.IsEntered()) {
            driver.SetDriverInfo(driverInfo);
            GameStateLogLine(kLogInformation, ToString(driver) + " has ENTERED the competition.");
            return driver.GetDriverIndex();
        }
    }
    return kInvalidDriverIndex;
}

void LeaveCompetition(DriverIndex driverIndex)
{
    if (!IsValidDriverIndex(driverIndex)) {
        TriggerError(__FILE__, __LINE__,
                     "Error: A driver cannot leave the competition if they never entered, invalid driverIndex.");
        return;
    }
    DriverState& driver = GetMutableDriver(driverIndex);
    GameStateLogLine(kLogInformation, ToString(driver) + " has left the competition.");
    // The racecar is left while the driver's racecar link is still set, before the driver info is
    // cleared.
    if (driver.IsInRacecar()) {
        LeaveRacecar(driverIndex, driver.GetRacecarIndex());
    }
    driver.ClearDriverInfo();
}

RacecarIndex ReserveRacecar(DriverIndex driverIndex)
{
    // Takes the lowest-numbered racecar without a driver.
    for (RacecarIndex index(0); index.GetValue() < kNumberOfRacecars; ++index) {
        if (!GetRacecar(index).HasDriver()) {
            EnterRacecar(driverIndex, index);
            return index;
        }
    }
    GameStateLogLine(kLogWarning, "There was no racecar for the driver to enter.");
    return kInvalidRacecarIndex;
}

void EnterRacecar(DriverIndex driverIndex, RacecarIndex racecarIndex)
{
    if (!IsValidRacecarIndex(racecarIndex)) {
        TriggerError(__FILE__, __LINE__, "Error: Cannot reserve a racecar with an invalid racecarIndex.");
        return;
    }
    if (!IsValidDriverIndex(driverIndex)) {
        TriggerError(__FILE__, __LINE__, "Error: An invalid driver cannot reserve or use a racecar.");
        return;
    }
    DriverState& driver = GetMutableDriver(driverIndex);
    RacecarState& racecar = GetRacecar(racecarIndex);
    // An occupied racecar is logged but not refused.
    if (racecar.HasDriver()) {
        GameStateLogLine(kLogError, "Reserving a Racecar that is already in use.");
    }
    driver.SetRacecar(racecarIndex);
    // The racecar's controller is cleared on each change of driver, here and in LeaveRacecar.
    racecar.SetController(nullptr);
    racecar.SetDriver(driverIndex);

    // These checks report when the setters did not link driver and racecar both ways.
    if (!driver.IsInRacecar()) {
        TriggerError(__FILE__, __LINE__, "Error: Expected the driver to be driving a racecar.");
    }
    if (!racecar.HasDriver()) {
        TriggerError(__FILE__, __LINE__, "Error: Expected the racecar to be in use by a driver.");
    }
    if (driver.GetRacecarIndex() != racecarIndex) {
        TriggerError(__FILE__, __LINE__, "Error: Driver should have entered the racecar.");
    }
    if (racecar.GetDriverIndex() != driverIndex) {
        TriggerError(__FILE__, __LINE__, "Error: The racecar should belong to the driver trying to enter it.");
    }
    GameStateLogLine(kLogInformation, ToString(driver) + " has entered a " + RacecarToString(racecar) + ").");
}

void LeaveRacecar(DriverIndex driverIndex, RacecarIndex racecarIndex)
{
    if (!IsValidRacecarIndex(racecarIndex)) {
        TriggerError(__FILE__, __LINE__, "Error: Cannot leave a racecar with invalid racecarIndex.");
        return;
    }
    if (!IsValidDriverIndex(driverIndex)) {
        TriggerError(__FILE__, __LINE__, "Error: An invalid driver cannot leave a racecar.");
        return;
    }
    DriverState& driver = GetMutableDriver(driverIndex);
    RacecarState& racecar = GetRacecar(racecarIndex);
    // Either mismatch would unseat somebody else.
    if (driver.GetRacecarIndex() != racecarIndex) {
        TriggerError(__FILE__, __LINE__, "Error: Driver cannot leave a racecar that they are not in.");
        return;
    }
    if (racecar.GetDriverIndex() != driverIndex) {
        TriggerError(__FILE__, __LINE__, "Error: Racecar does not belong to the driver trying to leave it.");
        return;
    }
    GameStateLogLine(kLogInformation, ToString(driver) + " has left the " + RacecarToString(racecar) + ").");
    driver.ClearRacecar();
    racecar.SetController(nullptr);
    racecar.SetDriver(kInvalidDriverIndex);
}

void ChangePhase(RaceSessionPhase phase, int32 phaseTimer)
{
    const RaceSessionPhase oldPhase = theSession.phase;
    theSession.phase = phase;
    theSession.phaseTimer = GameTimer(static_cast<uint32>(phaseTimer));
    switch (phase) {
    case RaceSessionPhase::Practice:
        // Entering Practice clears timing.
        TimingAndScoringState::ResetTiming();
        break;
    case RaceSessionPhase::Grid:
        // A non-zero timer for Grid gets the countdown added, so 500 becomes 500 plus
        // kGridCountdownMilliseconds, and no grid is drawn. With zero, the server draws a new
        // grid.
        if (phaseTimer != 0) {
            theSession.phaseTimer += kGridCountdownMilliseconds;
        }
        else if (theSession.serverMode) {
            ShuffleStartingGrid();
        }
        break;
    case RaceSessionPhase::Racing:
        // The race timer restarts at zero for each race.
        theSession.raceTimer = GameTimer();
        break;
    case RaceSessionPhase::Waiting:
        break;
    }
    // The event carries the timer as passed in, without the countdown added.
    theSession.broadcaster.BroadcastEvent(Events::RaceSessionPhaseChangeEvent(phase, phaseTimer));
    GameStateLogLine(kLogInformation, std::string("The RaceSession has changed from ") + GetPhaseName(oldPhase) +
                                          " to: " + GetPhaseName(phase));
}

void SetPhase(RaceSessionPhase phase) { ChangePhase(phase, 0); }

void Simulate()
{
    if (theSession.physicalWorld == nullptr) {
        TriggerError(__FILE__, __LINE__, "Error: Expected the RaceSession to be created before Simulate().");
        return;
    }
    // The race timer advances on every step, in every phase; in Waiting, SimulatePhase zeroes it
    // again right after.
    theSession.raceTimer += GameTimer::sMillisecondsPerStep;
    // Phase logic runs before the world step, so racecars reset onto the grid are placed before
    // the world moves them.
    SimulatePhase();
    theSession.physicalWorld->Step(kFixedStep);
    RacetrackState::Simulate();
    // Only seated racecars are stepped.
    ForEachRacecar([](RacecarIndex, RacecarState& racecar) {
        if (racecar.HasDriver()) {
            racecar.SimulateStep();
        }
    });
    TimingAndScoringState::Simulate();
}

RaceSessionPhase GetPhase() { return theSession.phase; }

const char* GetPhaseName(RaceSessionPhase phase)
{
    switch (phase) {
    case RaceSessionPhase::Waiting:
        return "Waiting";
    case RaceSessionPhase::Practice:
        return "Practice";
    case RaceSessionPhase::Grid:
        return "Grid";
    case RaceSessionPhase::Racing:
        return "Racing";
    }
    // Reached only for a value outside the enum.
    return "Unknown";
}

uint32 GetPhaseTimer() { return theSession.phaseTimer.GetMilliseconds(); }

uint32 GetRaceTimer() { return theSession.raceTimer.GetMilliseconds(); }

bool IsServerMode() { return theSession.serverMode; }

bool IsCreated() { return theSession.physicalWorld != nullptr; }

// The map's operator[] inserts place 0 for a racecar that was never placed.
uint8 GetGridIndex(RacecarIndex racecarIndex) { return theSession.grid[racecarIndex]; }

std::string GetRacetrackFilepath()
{
    // The name may come from a racetrack bundle ("next_track"): it must not
    // lead outside the data folder.
    const std::string path = "data/racetracks/" + theSession.racetrackName + ".trk";
    // A refused path is reported, and the default racetrack's path is used instead without a
    // check. Example: the name oval gives data/racetracks/oval.trk.
    const std::string problem = Ferndex::FindResourcePathProblem(path);
    if (!problem.empty()) {
        TriggerError(__FILE__, __LINE__, "Error: Racetrack name \"%s\" is refused: its file %s.",
                     theSession.racetrackName.c_str(), problem.c_str());
        return std::string("data/racetracks/") + kDefaultRacetrackName + ".trk";
    }
    return path;
}

const std::string& GetCurrentRacetrackName() { return theSession.currentRacetrackName; }

void SetCurrentRacetrackName(const std::string& name) { theSession.currentRacetrackName = name; }

const std::string& GetNextRacetrackName() { return theSession.nextRacetrackName; }

void SetNextRacetrackName(const std::string& name) { theSession.nextRacetrackName = name; }

void AdvanceToNextRacetrack()
{
    // Only the name changes; the file is loaded by the next Create that is given no file.
    theSession.racetrackName = theSession.nextRacetrackName.empty() ? kDefaultRacetrackName
                                                                     : theSession.nextRacetrackName;
}

// The name is not checked here; GetRacetrackFilepath checks the path it builds.
void SetRacetrackName(const std::string& name) { theSession.racetrackName = name; }

void AddEventListener(Corvanix::Core::EventListener* listener) { theSession.broadcaster.AddEventListener(listener); }

void RemoveEventListener(Corvanix::Core::EventListener* listener)
{
    theSession.broadcaster.RemoveEventListener(listener);
}

void DebugRender()
{
    // The world is drawn only while it exists; the racetrack and racecars are drawn either way.
    if (theSession.physicalWorld != nullptr) {
        Kelvane::Physics::PhysicalVisualizer visualizer;
        theSession.physicalWorld->DebugRender(visualizer);
        visualizer.Render();
    }
    RacetrackState::DebugRender();
    ForEachRacecar([](RacecarIndex, RacecarState& racecar) { racecar.DebugRender(); });
}

} // namespace Vellmara::GameState::RaceSessionState
