/*
 * Arithmetic for a whole-step millisecond counter. DecrementStep and IncrementStep clamp at 0 and
 * at a maximum instead of overshooting or wrapping the unsigned count.
 */
#include "grellwick/game/gw_game_timer.h"

#include "grellwick/core/gw_error.h"

namespace Grellwick::Game {

// A zero step would make the step loops never end.
static_assert(GameTimer::sMillisecondsPerStep > 0, "Expected sMillisecondsPerStep to be greater than zero.");

bool GameTimer::DecrementStep()
{
    // The count only moves down while more than one step remains. From 30, calls give 20, 10, then
    // 0 and true, so 30 ms takes three calls.
    if (mMilliseconds > sMillisecondsPerStep) {
        mMilliseconds -= sMillisecondsPerStep;
        return false;
    }
    mMilliseconds = 0;
    return true;
}

bool GameTimer::IncrementStep(const GameTimer& maximumValue)
{
    if (maximumValue.mMilliseconds < sMillisecondsPerStep) {
        Core::Error::TriggerError(__FILE__, __LINE__, "gwExternalError: maximumValue must be larger than MillisecondsPerStep.");
        // Maximum minus one step would wrap around and never be reached.
        mMilliseconds = maximumValue.mMilliseconds;
        return true;
    }
    // The subtraction sits on the maximum's side so the unsigned sum cannot overflow. With a
    // maximum of 30 from 0, calls give 10, 20, then 30 and true.
    if (maximumValue.mMilliseconds - sMillisecondsPerStep > mMilliseconds) {
        mMilliseconds += sMillisecondsPerStep;
        return false;
    }
    mMilliseconds = maximumValue.mMilliseconds;
    return true;
}

float GameTimer::GetPercentageOf(const GameTimer& timeValue) const
{
    if (timeValue.IsZero()) {
        Core::Error::TriggerError(__FILE__, __LINE__, "gwExternalError: Expected timeValue to be a non-zero time value.");
        return 0.0f;
    }
    // For example, 175 of 350 gives 0.5.
    return static_cast<float>(mMilliseconds) / static_cast<float>(timeValue.mMilliseconds);
}

float GameTimer::GetSecondsPerStep() { return static_cast<float>(sMillisecondsPerStep) / 1000.0f; }

} // namespace Grellwick::Game
