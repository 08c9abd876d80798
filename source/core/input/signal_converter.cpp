#include "source/core/input/signal_converter.h"

#include <algorithm>
#include <cmath>

namespace Corvanix::Core::Input {

using Grellwick::Game::InputAction;

// A full ramp takes half a second.
constexpr float kRampPerSecond = 2.0f;

float SignalConverter::ConvertDigitalSignal(bool isDown, float deltaTime)
{
    // The frame pass would move the ramp a second time for the same moment.
    if (InputAction::IsUpdatingForFrame()) {
        return mRamp;
    }
    const float change = kRampPerSecond * deltaTime;
    mRamp = std::clamp(mRamp + (isDown ? change : -change), 0.0f, 1.0f);
    return mRamp;
}

bool SignalConverter::IsAnalogSignalDown(float value, float) { return Sanitized(value) > 0.5f; }

float SignalConverter::ConvertAnalogSignal(float value, float) { return Sanitized(value); }

float SignalConverter::InvertAnalogSignal(float value) { return 1.0f - Sanitized(value); }

float SignalConverter::Sanitized(float value) { return std::isfinite(value) ? value : kCentredAxisValue; }

float SteeringSignalConverter::ConvertAnalogSignal(float value, float)
{
    const float v = Sanitized(value);
    const float x = mStart > mEnd ? 1.0f - (v - mEnd) / (mStart - mEnd) : (v - mStart) / (mEnd - mStart);
    return std::clamp(x, 0.0f, 1.0f);
}

} // namespace Corvanix::Core::Input
