/*
 * Turns key presses into a ramp and a combined axis value into its clamped position within the
 * configured range.
 */
#include "kel/express/implementation/kely_combined_axis_signal_converter.h"

#include <algorithm>

namespace Kelvane::kelImplementation {

float CombinedAxisSignalConverter::ConvertDigitalSignal(bool isDown, float deltaTime)
{
    const float change = 2.0f * deltaTime;
    mRamp = std::clamp(mRamp + (isDown ? change : -change), 0.0f, 1.0f);
    return mRamp;
}

bool CombinedAxisSignalConverter::IsAnalogSignalDown(float value, float) { return value > 0.5f; }

float CombinedAxisSignalConverter::ConvertAnalogSignal(float value, float)
{
    const float a = mRangeStart;
    const float b = mRangeEnd;
    // For example, with start 0.5 and end 0, a value of 0.25 gives 1 - 0.25 / 0.5 = 0.5.
    const float x = a > b ? 1.0f - (value - b) / (a - b) : (value - a) / (b - a);
    return std::clamp(x, 0.0f, 1.0f);
}

} // namespace Kelvane::kelImplementation
