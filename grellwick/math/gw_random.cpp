/*
 * Draws from one linear congruential generator per thread; both float forms scale its 15-bit
 * integers onto a range.
 */
#include "grellwick/math/gw_random.h"

#include "grellwick/core/gw_defines.h"
#include "grellwick/core/gw_error.h"

namespace Grellwick::Math {

namespace {

thread_local uint32 tRandomState = 1;

// 2^-15: maps 0..32767 onto [0, 1).
constexpr float kIntegerToUnit = 1.0f / 32768.0f;

} // namespace

int RandomInteger()
{
    // Unsigned arithmetic wraps modulo 2^32 as the generator requires.
    tRandomState = tRandomState * 214013u + 2531011u;
    // Bits 16 to 30 of the state give a value from 0 to 32767.
    return static_cast<int>((tRandomState >> 16) & 0x7FFFu);
}

float RandomFloat()
{
    return static_cast<float>(RandomInteger()) * kIntegerToUnit;
}

float RandomFloat(float minimumValue, float maximumValue)
{
    if (minimumValue > maximumValue) {
        Core::Error::TriggerError(__FILE__, __LINE__, "gwExternalError: Expected minimumValue to be less than maximumValue.");
    }
    // Example: the range 2 to 4 with integer 16384 gives 16384/32768 * 2 + 2 = 3. A reversed range
    // 4 to 2 gives values in (2, 4].
    return static_cast<float>(RandomInteger()) * kIntegerToUnit * (maximumValue - minimumValue) + minimumValue;
}

} // namespace Grellwick::Math
