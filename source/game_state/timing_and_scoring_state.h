#pragma once
// Timing and scoring follows every racecar around the racetrack: it counts
// laps through an ordered set of checkpoints, times each lap in milliseconds,
// places each racecar along the racetrack's centre line and keeps the
// standings. One process-wide state, stepped once per fixed step by the race
// session after the world, the racetrack and the racecars.
//
// A checkpoint is an oriented box (the unit cube carried by its transform);
// it is passed when a racecar's movement in one step crosses the plane through
// its centre across its third axis and touches the box. Index 0 is the start
// and finish line; the others are passed in increasing order. A lap starts at
// the first crossing of the finish (or on entering track node 0) and is
// complete at a crossing of the finish after the last checkpoint.

#include "grellwick/game/gw_game_timer.h"
#include "kel/physics/kel_collision.h"
#include "source/core/event_system.h"
#include "source/game_state/racecar_index.h"

#include <vector>

namespace Vellmara::GameState {

// 0xFFFF: the racecar is on no track node.
inline constexpr uint16 kNoTrackNode = 0xFFFF;
inline constexpr uint8 kNoCheckpoint = 255;

struct RacecarTimingRecord {
    Kelvane::Physics::Vector3d mPosition; // at the end of the previous step
    double mLateral = 0.0; // 0 on the line through the left points of the track node, 1 on the right one
    double mProgress = 0.0; // track node index plus the place along it
    uint8 mCheckpoint = kNoCheckpoint; // the last checkpoint passed in order
    uint16 mTrackNode = kNoTrackNode;
    uint16 mLastTrackNode = kNoTrackNode; // of the last progress update
    Grellwick::Game::GameTimer mLapTimer;
    uint32 mStanding = 0; // 1 first; 0 without a driver
    uint8 mLaps = 0; // 0 before the first lap, 1 during it, and so on
    uint8 mStarted = 0; // the record holds a position
};

struct Checkpoint {
    Kelvane::Physics::BoxAxes mAxes; // unit axes of the transform
    Kelvane::Physics::Vector3d mCenter;
    Kelvane::Physics::Vector3d mHalfExtents;
    uint8 mIndex = 0;
    uint8 mCutPenalty = 0; // kept from the racetrack; no rule uses it
};

// Place of a point in a track node: 0..1 across it from left to right, and
// along it from its start edge (0) to its end edge (1). Before the start edge
// the distance from it, negated; beyond the end edge 1 plus the distance.
struct TrackProgress {
    double mLateral = 0.0;
    double mLongitudinal = 0.0;
};

namespace TimingAndScoringState {

inline constexpr uint8 kLapCount = 3;

// Index 255 is reported and still added.
void AddCheckpoint(const Kelvane::Physics::Matrix4d& checkpointToWorld, uint8 checkpointIndex, bool cutPenalty);
// Forgets the checkpoints and every racecar's timing; raises 4000.
void ResetCompetition();
// Forgets every racecar's timing; raises 4000.
void ResetTiming();
// One fixed step; raises 4001 for each lap completed in server mode.
void Simulate();

// The standing, 1 first; 0 for a racecar without a driver.
uint32 GetRacecarPosition(RacecarIndex racecarIndex);
// The racecar has completed every lap of the race.
bool HasRacecarFinished(RacecarIndex racecarIndex);
// An invalid index is reported and answered with a fresh record.
const RacecarTimingRecord& GetTimingRecord(RacecarIndex racecarIndex);
const std::vector<Checkpoint>& GetCheckpoints();

void AddEventListener(Corvanix::Core::EventListener* listener);
void RemoveEventListener(Corvanix::Core::EventListener* listener);

// Queries over the racetrack's centre line; kNoTrackNode when the position
// is on none of the nodes tried.
uint16 FindTrackNode(const Kelvane::Physics::Vector3d& position);
// The five nodes ahead, then the three behind.
uint16 FindNearbyTrackNode(const Kelvane::Physics::Vector3d& position, uint16 trackNode);
// Strictly behind the node's four planes; false for a node that does not exist.
bool IsInTrackNode(const Kelvane::Physics::Vector3d& position, uint16 trackNode);
// In the horizontal plane. A node that does not exist, or one whose edges
// have no width or no length, gives no progress: both values 0.
TrackProgress ComputeTrackProgress(const Kelvane::Physics::Vector3d& position, uint16 trackNode);

} // namespace TimingAndScoringState
} // namespace Vellmara::GameState
