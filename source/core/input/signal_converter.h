#pragma once
// Signal converters of the racecar controls. SignalConverter ramps a key or
// button over half a second instead of switching it and passes an axis
// through; SteeringSignalConverter ramps keys the same way and maps one
// stretch of an axis onto 0..1, so that two of them split one steering axis
// into a left and a right signal.
//
// The ramp moves only with the fixed simulation steps: the per-frame input
// pass reads it unchanged, so a held key ramps at the same speed at any frame
// rate. An axis value that is not a finite number reads as the axis at rest
// (0.5). The owner keeps a converter alive while actions point at it.

#include "grellwick/system/gw_input_action.h"

namespace Corvanix::Core::Input {

class SignalConverter : public Grellwick::Game::InputSignalConverterInterface {
public:
    // Axis values are 0..1 with the rest position at 0.5.
    static constexpr float kCentredAxisValue = 0.5f;

    SignalConverter() = default;
    ~SignalConverter() override = default;

    // Rises by 2 x deltaTime while down and falls as much while up, within 0..1.
    float ConvertDigitalSignal(bool isDown, float deltaTime) override;
    // Down above 0.5.
    bool IsAnalogSignalDown(float value, float deltaTime) override;
    // The value unchanged.
    float ConvertAnalogSignal(float value, float deltaTime) override;
    float InvertAnalogSignal(float value) override;

protected:
    // The value itself, or the rest position when it is not a finite number.
    static float Sanitized(float value);

private:
    float mRamp = 0.0f;
};

class SteeringSignalConverter : public SignalConverter {
public:
    // The axis value start converts to 0 and end to 1; end may lie below
    // start (the lower half of the axis). The two must differ.
    SteeringSignalConverter(float start, float end) : mStart(start), mEnd(end) {}

    // The place of the value on the stretch from start to end, clamped to 0..1.
    float ConvertAnalogSignal(float value, float deltaTime) override;

private:
    float mStart;
    float mEnd;
};

} // namespace Corvanix::Core::Input
