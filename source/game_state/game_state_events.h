#pragma once
// Every event id of the race simulation and the payload of each event class.
// The race session raises 0 and 1, the racetrack 1000 to 1002, each racecar
// 3000 and 3001, timing and scoring 4000 and 4001. Pointers in a payload
// point at state that outlives the broadcast; a listener that needs a value
// later copies it.

#include "ferndex/track_catalogues.h"
#include "source/core/event_system.h"
#include "source/game_state/racecar_index.h"

#include <string>
#include <utility>
#include <vector>

namespace Ferndex {
struct TrackBundle;
}

namespace Vellmara::GameState {

enum class RaceSessionPhase : uint8 {
    Waiting = 0,
    Practice = 1,
    Grid = 2,
    Racing = 3,
};

namespace Events {

enum EventType : int32 {
    kRaceSessionPhaseChanged = 0,
    kStartingGridDrawn = 1, // plain Event; the grid is read from the race session
    kRacetrackCreated = 1000, // also raised when the racetrack was emptied
    kRacetrackCleared = 1001, // plain Event
    kRacetrackObjectCreated = 1002,
    kDriver = 2000, // never raised
    kDriverEnteredRacecar = 3000,
    kDriverLeftRacecar = 3001,
    kTimingReset = 4000, // plain Event
    kLapCompleted = 4001, // server mode only
};

class RaceSessionPhaseChangeEvent : public Corvanix::Core::Event {
public:
    RaceSessionPhaseChangeEvent(RaceSessionPhase phase = RaceSessionPhase::Waiting, int32 phaseTimer = 0)
        : Event(kRaceSessionPhaseChanged), mPhase(phase), mPhaseTimer(phaseTimer)
    {
    }

    RaceSessionPhase mPhase;
    int32 mPhaseTimer; // ms, the value given with the change
};

class CreateRacetrackEvent : public Corvanix::Core::Event {
public:
    CreateRacetrackEvent(const Ferndex::TrackBundle* trackBundle = nullptr,
                         const std::vector<Ferndex::TrackSegmentDefinition>* segmentDefinitions = nullptr,
                         const std::vector<Ferndex::TrackObjectDefinition>* objectDefinitions = nullptr,
                         const std::vector<Ferndex::SplineObjectDefinition>* splineDefinitions = nullptr)
        : Event(kRacetrackCreated), mTrackBundle(trackBundle), mSegmentDefinitions(segmentDefinitions),
          mObjectDefinitions(objectDefinitions), mSplineDefinitions(splineDefinitions)
    {
    }

    // Valid until the racetrack is next reset.
    const Ferndex::TrackBundle* mTrackBundle;
    const std::vector<Ferndex::TrackSegmentDefinition>* mSegmentDefinitions;
    const std::vector<Ferndex::TrackObjectDefinition>* mObjectDefinitions;
    const std::vector<Ferndex::SplineObjectDefinition>* mSplineDefinitions;
};

class RacetrackObjectEvent : public Corvanix::Core::Event {
public:
    explicit RacetrackObjectEvent(uint32 objectHandle = 0) : Event(kRacetrackObjectCreated), mObjectHandle(objectHandle) {}

    // Index into the racetrack's object list, valid until the next reset.
    uint32 mObjectHandle;
};

class DriverEvent : public Corvanix::Core::Event {
public:
    DriverEvent() : Event(kDriver) {}
};

class RacecarSeatEvent : public Corvanix::Core::Event {
public:
    // eventType: kDriverEnteredRacecar or kDriverLeftRacecar.
    RacecarSeatEvent(int32 eventType = kDriverEnteredRacecar, uint8 driverIndex = Grellwick::InvalidByteValue,
                     RacecarIndex racecarIndex = kInvalidRacecarIndex)
        : Event(eventType), mDriverIndex(driverIndex), mRacecarIndex(racecarIndex)
    {
    }

    // The driver who entered, or who left.
    uint8 mDriverIndex;
    RacecarIndex mRacecarIndex;
};

class TimingEvent : public Corvanix::Core::Event {
public:
    TimingEvent(std::string driverLicense = {}, std::string driverName = {}, uint32 lapTime = 0, uint8 lapNumber = 0)
        : Event(kLapCompleted), mDriverLicense(std::move(driverLicense)), mDriverName(std::move(driverName)),
          mLapTime(lapTime), mLapNumber(lapNumber)
    {
    }

    std::string mDriverLicense;
    std::string mDriverName;
    uint32 mLapTime; // ms
    uint8 mLapNumber; // the lap just completed, 1 for the first
};

} // namespace Events
} // namespace Vellmara::GameState
