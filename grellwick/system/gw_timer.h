#pragma once
// The process-wide high-resolution clock and the stopwatch Timer read from it.
// The clock starts on first use and restarts when the game window opens; it is
// not locked and is updated from the main thread only.

namespace Grellwick::System {

// Reads the clock: seconds since the start and the delta since the previous
// update. Starts the clock on the first call. True when the clock could be read.
bool UpdateGlobalClock();
// Restarts the clock at zero.
void ResetGlobalClock();

class Timer {
public:
    // Starts measuring now; the first delta is the time since the clock's
    // previous update.
    Timer();
    void Reset();
    // Advances to now.
    void Update();
    // Seconds between the last two updates.
    double GetDeltaTime() const { return mDelta; }

private:
    // Seconds on the global clock at the last update.
    double mLast = 0.0;
    double mDelta = 0.0;
};

} // namespace Grellwick::System
