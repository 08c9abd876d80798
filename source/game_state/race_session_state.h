#pragma once
// The race session, the top of the simulation: one process-wide session that
// owns the physical world, creates the racecars, lets drivers enter and leave
// the competition and the racecars, draws the starting grid, runs the phases
// Waiting, Practice, Grid and Racing, and advances everything by one fixed
// step of 0.01 s per Simulate. Times are whole milliseconds.
//
// In server mode (the client's local practice and the dedicated server both
// use it) the phases change by themselves: Practice until every entered
// driver is seated (or 180 s after some are), Grid with a countdown while the
// racecars are held on their grid spots, Racing until 30 s after the first
// racecar finished, then Practice again. The Grid countdown is set by a
// listener answering the Grid change with ChangePhase(Grid, t).

#include "source/core/event_system.h"
#include "source/game_state/driver_state.h"
#include "source/game_state/game_state_events.h"
#include "source/game_state/racecar_index.h"

#include <string>

namespace Vellmara::GameState::RaceSessionState {

// Seconds per Simulate: the single-precision 0.01 the world is stepped with.
inline const double kFixedStep = static_cast<double>(0.01f);
inline constexpr uint32 kGridCountdownMilliseconds = 3000;
inline constexpr uint32 kPracticeWaitMilliseconds = 180000;
inline constexpr uint32 kRacingAfterFinishMilliseconds = 30000;

// Empties a running session first. Loads racetrackFile, or the session's
// racetrack file when it is empty, then builds the world with the racetrack
// and creates every racecar in it.
void Create(bool serverMode, const std::string& racetrackFile);
// Every driver leaves, the racecars and racetrack leave the world, timing and
// the racetrack are reset and the world is deleted. The phase stays.
void LeaveCompetitionAll();

// The first free slot, or kInvalidDriverIndex when every slot is taken. The
// driver is not seated.
DriverIndex EnterCompetition(const DriverInfo& driverInfo);
// Leaves the racecar first.
void LeaveCompetition(DriverIndex driverIndex);
// Seats the driver in the first free racecar; kInvalidRacecarIndex (after a
// warning) when there is none.
RacecarIndex ReserveRacecar(DriverIndex driverIndex);
// The racecar gets a NullRacecarController; the caller attaches the real one.
void EnterRacecar(DriverIndex driverIndex, RacecarIndex racecarIndex);
void LeaveRacecar(DriverIndex driverIndex, RacecarIndex racecarIndex);

// Raises RaceSessionPhaseChangeEvent with the phase and the given timer.
void ChangePhase(RaceSessionPhase phase, int32 phaseTimer);
void SetPhase(RaceSessionPhase phase);
// One fixed step of a created session.
void Simulate();

RaceSessionPhase GetPhase();
// "Waiting", "Practice", "Grid", "Racing", or "Unknown".
const char* GetPhaseName(RaceSessionPhase phase);
uint32 GetPhaseTimer();
// Since the Racing phase began; it also runs in Practice and Grid.
uint32 GetRaceTimer();
bool IsServerMode();
bool IsCreated();

// A racecar missing from the starting grid is entered at position 0.
uint8 GetGridIndex(RacecarIndex racecarIndex);

// "data/racetracks/" + the session's racetrack name + ".trk". A name that
// would lead outside the data folder is reported and gives the default
// racetrack's file.
std::string GetRacetrackFilepath();
const std::string& GetCurrentRacetrackName();
void SetCurrentRacetrackName(const std::string& name);
const std::string& GetNextRacetrackName();
void SetNextRacetrackName(const std::string& name);
// The session's racetrack becomes the next one, or "default" when none is named.
void AdvanceToNextRacetrack();
// The name GetRacetrackFilepath builds on; the dedicated server takes it from
// its command line.
void SetRacetrackName(const std::string& name);

void AddEventListener(Corvanix::Core::EventListener* listener);
void RemoveEventListener(Corvanix::Core::EventListener* listener);

// The world's bodies, the racetrack's centre line and each racecar.
void DebugRender();

} // namespace Vellmara::GameState::RaceSessionState
