/*
 * Keeps one process-wide steady clock counting seconds since its start, and Timer objects that
 * read it. Each Timer call first advances the global clock, then stores the reading and its
 * difference from an earlier reading.
 */
#include "grellwick/system/gw_timer.h"

#include <chrono>

namespace Grellwick::System {

namespace {

using Clock = std::chrono::steady_clock;

struct GlobalClock {
    bool started = false;
    Clock::time_point start;
    double seconds = 0.0;
    double deltaSeconds = 0.0;
};

GlobalClock& TheGlobalClock()
{
    static GlobalClock clock;
    return clock;
}

void StartGlobalClock(GlobalClock& clock)
{
    clock.started = true;
    clock.start = Clock::now();
    clock.seconds = 0.0;
    clock.deltaSeconds = 0.0;
}

// Seconds on the global clock as last updated.
double SecondsOfLastUpdate() { return TheGlobalClock().seconds; }

} // namespace

bool UpdateGlobalClock()
{
    GlobalClock& clock = TheGlobalClock();
    // Any first use starts the clock, so the first reading is near zero with a delta from 0.
    if (!clock.started) {
        StartGlobalClock(clock);
    }
    const double previous = clock.seconds;
    clock.seconds = std::chrono::duration<double>(Clock::now() - clock.start).count();
    clock.deltaSeconds = clock.seconds - previous;
    return true;
}

void ResetGlobalClock()
{
    StartGlobalClock(TheGlobalClock());
    UpdateGlobalClock();
}

Timer::Timer() { Reset(); }

void Timer::Reset()
{
    // Read before the update, so the delta after Reset is the time since anything last advanced
    // the global clock, not since this timer's own reading.
    const double previous = SecondsOfLastUpdate();
    UpdateGlobalClock();
    mLast = SecondsOfLastUpdate();
    mDelta = mLast - previous;
}

void Timer::Update()
{
    const double previous = mLast;
    UpdateGlobalClock();
    mLast = SecondsOfLastUpdate();
    mDelta = mLast - previous;
}

} // namespace Grellwick::System
