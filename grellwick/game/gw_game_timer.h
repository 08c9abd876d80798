#pragma once
// The millisecond counter of fixed-step game logic. It moves in whole
// simulation steps of sMillisecondsPerStep, so game time advances the same on
// every machine whatever the frame rate.

#include "grellwick/core/gw_defines.h"

#include <compare>

namespace Grellwick::Game {

class GameTimer {
public:
    // Milliseconds of game time in one fixed simulation step.
    static constexpr uint32 sMillisecondsPerStep = 10;

    GameTimer() = default;
    explicit GameTimer(uint32 milliseconds) : mMilliseconds(milliseconds) {}
    // Sets the count, as a timer made from it would hold.
    GameTimer& operator=(uint32 milliseconds)
    {
        mMilliseconds = milliseconds;
        return *this;
    }

    GameTimer& operator+=(uint32 milliseconds)
    {
        mMilliseconds += milliseconds;
        return *this;
    }
    auto operator<=>(const GameTimer&) const = default;

    // Takes one step off; true once the count is used up (and from then on).
    bool DecrementStep();
    // Adds one step up to the maximum; true once the maximum is reached. A
    // maximum below one step is reported and reached at once.
    bool IncrementStep(const GameTimer& maximumValue);
    // This count as a fraction of the other; 0 after a report when the other
    // is zero.
    float GetPercentageOf(const GameTimer& timeValue) const;
    // Seconds in one step: 0.01.
    static float GetSecondsPerStep();

    bool IsZero() const { return mMilliseconds == 0; }
    uint32 GetMilliseconds() const { return mMilliseconds; }

private:
    uint32 mMilliseconds = 0;
};

} // namespace Grellwick::Game
