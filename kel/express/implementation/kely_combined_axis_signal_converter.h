#pragma once
// Splits one combined trigger axis (both triggers on one axis that rests at
// 0.5) into two 0-to-1 signals: one converter per trigger, each mapping its
// half of the axis. Digital signals ramp up and down over half a second.

#include "grellwick/system/gw_input_action.h"

namespace Kelvane::kelImplementation {

class CombinedAxisSignalConverter : public Grellwick::Game::InputSignalConverterInterface {
public:
    // The axis value at rangeStart converts to 0 and the one at rangeEnd to
    // 1; rangeEnd may lie below rangeStart (the lower half of the axis).
    CombinedAxisSignalConverter(float rangeStart, float rangeEnd) : mRangeStart(rangeStart), mRangeEnd(rangeEnd) {}

    // Rises by 2 x deltaTime while down, falls as much while up, within 0..1.
    float ConvertDigitalSignal(bool isDown, float deltaTime) override;
    bool IsAnalogSignalDown(float value, float deltaTime) override;
    // The place of value between the range's start and end, clamped to 0..1.
    float ConvertAnalogSignal(float value, float deltaTime) override;

private:
    float mRamp = 0.0f;
    float mRangeStart;
    float mRangeEnd;
};

} // namespace Kelvane::kelImplementation
