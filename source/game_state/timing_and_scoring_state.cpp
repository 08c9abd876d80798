/*
 * Keeps one timing record per racecar and turns each fixed step's movement into checkpoint passes,
 * laps, lap times, a place along the racetrack's centre line and a standing. Simulate steps every
 * racecar in index order: the lap timer advances, the segment from last step's position to this
 * one is tested against every checkpoint, the racecar is followed from track node to track node,
 * and the new position is stored; the standings are then sorted once over all racecars.
 * Checkpoints are added one by one with AddCheckpoint and dropped only by ResetCompetition, while
 * ResetTiming clears the records but keeps the checkpoints. In server mode each completed lap is
 * broadcast to the listeners as a timing event.
 */
#include "source/game_state/timing_and_scoring_state.h"

#include "grellwick/core/gw_error.h"
#include "source/game_state/driver_state.h"
#include "source/game_state/game_state_events.h"
#include "source/game_state/race_session_state.h"
#include "source/game_state/racecar_state.h"
#include "source/game_state/racetrack_state.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numeric>

namespace Vellmara::GameState::TimingAndScoringState {

using Grellwick::Core::Error::TriggerError;
using Grellwick::Game::GameTimer;
using Kelvane::Physics::Matrix4d;
using Kelvane::Physics::Vector3d;

namespace {

// Nearby track nodes tried after the current one: this many ahead, then behind.
constexpr uint16 kNodesAhead = 5;
constexpr uint16 kNodesBehind = 3;
// Squared horizontal lengths at or below this count as zero in ComputeTrackProgress.
constexpr double kTinyLength = 0.00001;

// Records are indexed by racecar index; lastCheckpointIndex is the highest index added so far, or
// kNoCheckpoint while there are no checkpoints.
struct Timing {
    std::array<RacecarTimingRecord, kNumberOfRacecars> records;
    std::vector<Checkpoint> checkpoints;
    uint8 lastCheckpointIndex = kNoCheckpoint;
    Corvanix::Core::EventBroadcaster broadcaster;
};

// The one timing state of the process, built before the program's entry.
Timing theTiming;

Vector3d Translation(const Matrix4d& matrix) { return {matrix[12], matrix[13], matrix[14]}; }

// Drops the height, so lateral and longitudinal progress are measured in the ground plane.
Vector3d Horizontal(const Grellwick::Math::Vector3& point) { return {point.x, 0.0, point.z}; }

// The number of track nodes, 0 without a centre line (asking the racetrack
// then would report on every step).
uint16 CountTrackNodes()
{
    // The racetrack reports edges minus one, which is the number of track nodes.
    return RacetrackState::GetTrackNodeEdges().empty() ? 0 : RacetrackState::GetLastTrackNodeIndex();
}

void ResetRecords()
{
    theTiming.records.fill(RacecarTimingRecord());
}

// The whole milliseconds from the start of the lap to the moment the finish
// plane was crossed: the lap timer already holds the whole step, and the
// crossing lies at the fraction of the step's movement (rounded half up).
uint32 LapTimeAtCrossing(const GameTimer& lapTimer, double crossingFraction)
{
    // Example with 10 ms steps: a timer at 60010 ms and a crossing at fraction 0.3 gives early =
    // floor(0.7 * 10 + 0.5) = 7, so the lap time is 60003 ms; a result at or below zero gives 0.
    const double stepMilliseconds = GameTimer::sMillisecondsPerStep;
    const double early = std::floor((1.0 - crossingFraction) * stepMilliseconds + 0.5);
    const double lapTime = static_cast<double>(lapTimer.GetMilliseconds()) - early;
    return lapTime > 0.0 ? static_cast<uint32>(lapTime) : 0;
}

void CompleteLap(RacecarIndex racecarIndex, RacecarTimingRecord& record, double crossingFraction)
{
    // Only the server broadcasts; the event carries mLaps before the increment, which is the
    // number of the lap just finished.
    if (RaceSessionState::IsServerMode()) {
        const DriverState& driver = GetDriver(GetRacecar(racecarIndex).GetDriverIndex());
        theTiming.broadcaster.BroadcastEvent(Events::TimingEvent(driver.GetDriverLicense(), driver.GetDriverName(),
                                                                 LapTimeAtCrossing(record.mLapTimer, crossingFraction),
                                                                 record.mLaps));
    }
    // Checkpoint 0 is the finish plane just crossed, so the next lap must pass 1, 2 and so on
    // again.
    record.mCheckpoint = 0;
    record.mLapTimer = GameTimer();
    ++record.mLaps;
}

void StartFirstLap(RacecarTimingRecord& record)
{
    record.mCheckpoint = 0;
    record.mLapTimer = GameTimer();
    // mLaps 0 means the racecar has not yet begun lapping; 1 is the lap in progress.
    record.mLaps = 1;
}

// The checkpoints the movement from the record's position to the new one passed.
void PassCheckpoints(RacecarIndex racecarIndex, RacecarTimingRecord& record, const Vector3d& position)
{
    // Every checkpoint is tested each step, so one movement may pass several.
    for (const Checkpoint& checkpoint : theTiming.checkpoints) {
        double fraction = 0.0;
        Vector3d crossing;
        // A movement that starts on the plane crossed it in the step before.
        if (!Kelvane::Physics::SegmentPlaneIntersection(record.mPosition, position, checkpoint.mCenter,
                                                        -checkpoint.mAxes[2], fraction, crossing) ||
            fraction <= 0.0 ||
            !Kelvane::Physics::SegmentIntersectsOrientedBox(record.mPosition, position, checkpoint.mCenter,
                                                            checkpoint.mHalfExtents, checkpoint.mAxes)) {
            continue;
        }
        // Checkpoints count only in order, e.g. a record at 2 takes 3 but ignores 5; a record with
        // no checkpoint yet takes only 1.
        if (checkpoint.mIndex == static_cast<uint8>(record.mCheckpoint + 1) ||
            (record.mCheckpoint == kNoCheckpoint && checkpoint.mIndex == 1)) {
            record.mCheckpoint = checkpoint.mIndex;
        }
        // Only the finish plane, index 0, starts or completes laps.
        if (checkpoint.mIndex != 0) {
            continue;
        }
        if (record.mLaps == 0) {
            StartFirstLap(record);
        }
        else if (record.mCheckpoint == theTiming.lastCheckpointIndex) {
            CompleteLap(racecarIndex, record, fraction);
        }
    }
}

// Follows the racecar from node to node along the centre line.
void UpdateTrackProgress(RacecarTimingRecord& record)
{
    const uint16 trackNodeCount = CountTrackNodes();
    if (trackNodeCount == 0) {
        return;
    }
    // An index out of range, such as kNoTrackNode, needs a search of every track node.
    if (record.mTrackNode >= trackNodeCount) {
        record.mTrackNode = FindTrackNode(record.mPosition);
    }
    else if (!IsInTrackNode(record.mPosition, record.mTrackNode)) {
        // Neighbouring nodes are tried first, which costs far less than a full search each step.
        record.mTrackNode = FindNearbyTrackNode(record.mPosition, record.mTrackNode);
        if (record.mTrackNode == kNoTrackNode) {
            record.mTrackNode = FindTrackNode(record.mPosition);
        }
    }
    // Off every track node, progress and lateral keep their last values.
    if (record.mTrackNode >= trackNodeCount) {
        return;
    }
    // Reaching track node 0 before any lap also starts lap 1, so lapping begins even without
    // crossing the finish plane.
    if (record.mTrackNode == 0 && record.mLaps == 0) {
        StartFirstLap(record);
    }
    const TrackProgress progress = ComputeTrackProgress(record.mPosition, record.mTrackNode);
    record.mLateral = progress.mLateral;
    // Node index plus the fraction along it, e.g. halfway through node 7 gives 7.5.
    record.mProgress = record.mTrackNode + progress.mLongitudinal;
    record.mLastTrackNode = record.mTrackNode;
}

void SimulateRacecar(RacecarIndex racecarIndex)
{
    RacecarTimingRecord& record = theTiming.records[racecarIndex.GetValue()];
    const RacecarState& racecar = GetRacecar(racecarIndex);
    if (!racecar.HasDriver()) {
        // A racecar without a driver is reset every step, so a new driver starts afresh.
        record = RacecarTimingRecord();
        return;
    }
    const Vector3d position = Translation(racecar.GetVehicleToWorld());
    if (record.mStarted == 0) {
        record.mStarted = 1;
        // Seeding the position makes the first step's segment zero length, so no crossing is found
        // from a stale position.
        record.mPosition = position;
        record.mLapTimer = GameTimer();
        record.mLaps = 0;
    }
    // The timer holds the whole step before crossings are tested, which LapTimeAtCrossing relies
    // on when it subtracts the part after the crossing.
    record.mLapTimer.IncrementStep(GameTimer(0xFFFFFFFFu));
    // Crossings use the segment from the stored position to the new one, so the stored position is
    // replaced only at the end.
    PassCheckpoints(racecarIndex, record, position);
    UpdateTrackProgress(record);
    record.mPosition = position;
}

// Where a racecar stands along the race: a seat taken first, then more laps,
// then further along the centre line (its progress while on a track node,
// else the last track node it was on). Comparing these keys in turn is a
// strict weak ordering, so equal racecars keep their order.
struct StandingKey {
    bool hasDriver;
    uint8 laps;
    double along;
};

StandingKey GetStandingKey(RacecarIndex racecarIndex, uint16 trackNodeCount)
{
    const RacecarTimingRecord& record = theTiming.records[racecarIndex.GetValue()];
    // Off the centre line, a racecar ranks as if at the start of the last track node it was on.
    const bool onTrackNode = record.mTrackNode < trackNodeCount;
    return {GetRacecar(racecarIndex).HasDriver(), record.mLaps,
            onTrackNode ? record.mProgress : static_cast<double>(record.mLastTrackNode)};
}

bool IsAhead(const StandingKey& a, const StandingKey& b)
{
    if (a.hasDriver != b.hasDriver) {
        return a.hasDriver;
    }
    if (a.laps != b.laps) {
        return a.laps > b.laps;
    }
    return a.along > b.along;
}

// Places run from 1 over racecars with a driver, and driverless ones get 0; e.g. racecar 2 on 3
// laps, racecar 1 on 2 laps and racecar 0 without a driver get 1, 2 and 0.
void UpdateStandings()
{
    const uint16 trackNodeCount = CountTrackNodes();
    std::array<RacecarIndex, kNumberOfRacecars> order;
    std::array<StandingKey, kNumberOfRacecars> keys;
    for (uint8 index = 0; index < kNumberOfRacecars; ++index) {
        order[index] = RacecarIndex(index);
        keys[index] = GetStandingKey(RacecarIndex(index), trackNodeCount);
    }
    // Driverless racecars sort last, so the places of racecars with drivers are consecutive from
    // 1.
    std::stable_sort(order.begin(), order.end(), [&keys](RacecarIndex a, RacecarIndex b) {
        return IsAhead(keys[a.GetValue()], keys[b.GetValue()]);
    });
    for (uint32 place = 0; place < order.size(); ++place) {
        const RacecarIndex racecarIndex = order[place];
        theTiming.records[racecarIndex.GetValue()].mStanding = keys[racecarIndex.GetValue()].hasDriver ? place + 1 : 0;
    }
}

const RacecarTimingRecord* FindRecord(RacecarIndex racecarIndex)
{
    if (!IsValidRacecarIndex(racecarIndex)) {
        TriggerError(__FILE__, __LINE__, "Error: Invalid racecarIndex(%d).", racecarIndex.GetValue());
        return nullptr;
    }
    return &theTiming.records[racecarIndex.GetValue()];
}

} // namespace

void AddCheckpoint(const Matrix4d& checkpointToWorld, uint8 checkpointIndex, bool cutPenalty)
{
    if (checkpointIndex == kNoCheckpoint) {
        TriggerError(__FILE__, __LINE__, "Error: Expected a valid checkpoint index.");
    }
    // The checkpoint is the unit cube carried by the transform.
    Checkpoint checkpoint;
    double halfExtents[3] = {};
    for (size_t axis = 0; axis < 3; ++axis) {
        const Vector3d row{checkpointToWorld[axis * 4], checkpointToWorld[axis * 4 + 1], checkpointToWorld[axis * 4 + 2]};
        checkpoint.mAxes[axis] = Grellwick::Math::Vector3Normalized(row);
        halfExtents[axis] = row.Length() / 2.0;
    }
    checkpoint.mHalfExtents = {halfExtents[0], halfExtents[1], halfExtents[2]};
    checkpoint.mCenter = Translation(checkpointToWorld);
    checkpoint.mIndex = checkpointIndex;
    checkpoint.mCutPenalty = cutPenalty ? 1 : 0;
    theTiming.checkpoints.push_back(checkpoint);
    // The highest index is the one a lap must reach before the finish plane completes it.
    if (theTiming.lastCheckpointIndex == kNoCheckpoint || theTiming.lastCheckpointIndex < checkpointIndex) {
        theTiming.lastCheckpointIndex = checkpointIndex;
    }
}

void ResetCompetition()
{
    // Listeners receive kTimingReset before the records are cleared, and the checkpoints go too,
    // so the racetrack must add them again.
    theTiming.checkpoints.clear();
    theTiming.lastCheckpointIndex = kNoCheckpoint;
    theTiming.broadcaster.BroadcastEvent(Corvanix::Core::Event(Events::kTimingReset));
    ResetRecords();
}

void ResetTiming()
{
    // Unlike ResetCompetition, the checkpoints stay, so a new race can run on the same racetrack.
    theTiming.broadcaster.BroadcastEvent(Corvanix::Core::Event(Events::kTimingReset));
    ResetRecords();
}

void Simulate()
{
    for (uint8 index = 0; index < kNumberOfRacecars; ++index) {
        SimulateRacecar(RacecarIndex(index));
    }
    UpdateStandings();
}

uint32 GetRacecarPosition(RacecarIndex racecarIndex)
{
    const RacecarTimingRecord* record = FindRecord(racecarIndex);
    return record != nullptr ? record->mStanding : 0;
}

bool HasRacecarFinished(RacecarIndex racecarIndex)
{
    // A racecar that has not started cannot have finished.
    const RacecarTimingRecord* record = FindRecord(racecarIndex);
    // mLaps counts the lap in progress, so with kLapCount 3 a racecar is finished once its third
    // lap completes and mLaps becomes 4.
    return record != nullptr && record->mStarted != 0 && record->mLaps > kLapCount;
}

const RacecarTimingRecord& GetTimingRecord(RacecarIndex racecarIndex)
{
    // One shared record, reset on each invalid call, so a caller never holds a reference to an
    // invalid slot.
    static RacecarTimingRecord standIn;
    const RacecarTimingRecord* record = FindRecord(racecarIndex);
    if (record == nullptr) {
        standIn = RacecarTimingRecord();
        return standIn;
    }
    return *record;
}

const std::vector<Checkpoint>& GetCheckpoints() { return theTiming.checkpoints; }

void AddEventListener(Corvanix::Core::EventListener* listener) { theTiming.broadcaster.AddEventListener(listener); }

void RemoveEventListener(Corvanix::Core::EventListener* listener)
{
    theTiming.broadcaster.RemoveEventListener(listener);
}

uint16 FindTrackNode(const Vector3d& position)
{
    const uint16 trackNodeCount = CountTrackNodes();
    // A linear scan, the lowest index that contains the position wins.
    for (uint16 trackNode = 0; trackNode < trackNodeCount; ++trackNode) {
        if (IsInTrackNode(position, trackNode)) {
            return trackNode;
        }
    }
    return kNoTrackNode;
}

uint16 FindNearbyTrackNode(const Vector3d& position, uint16 trackNode)
{
    const uint32 trackNodeCount = CountTrackNodes();
    if (trackNodeCount == 0) {
        return kNoTrackNode;
    }
    // Offsets modulo the count, so that no candidate goes below zero on a short track.
    std::array<uint32, kNodesAhead + kNodesBehind> offsets;
    for (uint32 ahead = 1; ahead <= kNodesAhead; ++ahead) {
        offsets[ahead - 1] = ahead;
    }
    for (uint32 behind = 1; behind <= kNodesBehind; ++behind) {
        // Behind offsets are count minus behind modulo count; e.g. with 100 nodes, one behind node
        // 0 is (0 + 99) % 100 = 99, and with 2 nodes, three behind becomes offset 1; an offset
        // equal to the count tries the current node again.
        offsets[kNodesAhead + behind - 1] = trackNodeCount - behind % trackNodeCount;
    }
    // Candidates ahead come first, so a racecar moving forward is found after the fewest tests.
    for (const uint32 offset : offsets) {
        const uint16 candidate = static_cast<uint16>((trackNode + offset) % trackNodeCount);
        if (IsInTrackNode(position, candidate)) {
            return candidate;
        }
    }
    return kNoTrackNode;
}

bool IsInTrackNode(const Vector3d& position, uint16 trackNode)
{
    const std::vector<TrackNode>& trackNodes = RacetrackState::GetTrackNodes();
    if (trackNode >= trackNodes.size()) {
        return false;
    }
    // The planes face out of the stretch, so the position is inside only when it is behind all
    // four.
    for (const Kelvane::Physics::PlaneShape& plane : trackNodes[trackNode].mPlanes) {
        if (!Kelvane::Physics::IsPointBehindPlane(position, plane.point, plane.normal)) {
            return false;
        }
    }
    return true;
}

TrackProgress ComputeTrackProgress(const Vector3d& position, uint16 trackNode)
{
    using Grellwick::Math::DotProduct;
    using Kelvane::Physics::ClosestPointOnLine;
    // An unknown track node gives a default progress.
    if (trackNode >= RacetrackState::GetTrackNodes().size()) {
        return {};
    }
    const TrackNodeEdge& start = RacetrackState::GetTrackNode(trackNode);
    const TrackNodeEdge& end = RacetrackState::GetNextTrackNode(trackNode);
    const Vector3d point{position.x, 0.0, position.z};
    const Vector3d startLeft = Horizontal(start.mLeft);
    const Vector3d startRight = Horizontal(start.mRight);
    const Vector3d endLeft = Horizontal(end.mLeft);
    const Vector3d endRight = Horizontal(end.mRight);
    // Lines of no length (a road without width or a stretch without length)
    // place nothing.
    if ((endLeft - startLeft).LengthSquared() <= kTinyLength || (endRight - startRight).LengthSquared() <= kTinyLength ||
        (startRight - startLeft).LengthSquared() <= kTinyLength || (endRight - endLeft).LengthSquared() <= kTinyLength) {
        return {};
    }

    TrackProgress progress;
    const Vector3d onLeft = ClosestPointOnLine(point, startLeft, endLeft);
    const Vector3d onRight = ClosestPointOnLine(point, startRight, endRight);
    const Vector3d across = onRight - onLeft;
    // Lateral is 0 on the left boundary line and 1 on the right, measured between the nearest
    // points on both lines.
    progress.mLateral = across.LengthSquared() > kTinyLength ? DotProduct(point - onLeft, across) / across.LengthSquared()
                                                             : 0.0;
    const Vector3d onStart = ClosestPointOnLine(point, startLeft, startRight);
    const Vector3d onEnd = ClosestPointOnLine(point, endLeft, endRight);
    const Vector3d along = onEnd - onStart;
    // Longitudinal is 0 on the start edge and 1 on the end edge, measured between the nearest
    // points on both edges.
    progress.mLongitudinal =
        along.LengthSquared() > kTinyLength ? DotProduct(point - onStart, along) / along.LengthSquared() : 0.0;

    // The horizontal normal of an edge, forward along the track.
    const auto forward = [](const Vector3d& left, const Vector3d& right) {
        return Vector3d{right.z - left.z, 0.0, left.x - right.x};
    };
    // Past the end edge, longitudinal becomes 1 plus the distance in metres, e.g. 3 m beyond gives
    // 4; before the start edge it becomes minus the distance, so the value keeps growing along the
    // track.
    if (DotProduct(point - endLeft, forward(endLeft, endRight)) > 0.0) {
        progress.mLongitudinal = 1.0 + (point - onEnd).Length();
    }
    else if (DotProduct(point - startLeft, forward(startLeft, startRight)) < 0.0) {
        progress.mLongitudinal = -(point - onStart).Length();
    }
    return progress;
}

} // namespace Vellmara::GameState::TimingAndScoringState
