// The racecar controls' converters: the half-second ramp of keys, which moves
// only with the fixed steps, the split of a steering axis, and axis values
// that are not numbers.
#include "source/core/input/signal_converter.h"

#include "grellwick/system/gw_input_state.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

using Corvanix::Core::Input::SignalConverter;
using Corvanix::Core::Input::SteeringSignalConverter;
using Grellwick::Game::InputAction;
using Grellwick::Input::Key;
namespace InputState = Grellwick::Input::InputState;

constexpr float kStep = 0.01f;

float Hold(SignalConverter& converter, bool isDown, int steps)
{
    float value = 0.0f;
    for (int step = 0; step < steps; ++step) {
        value = converter.ConvertDigitalSignal(isDown, kStep);
    }
    return value;
}

TEST(SignalConverterTest, KeyRampsUpAndDownOverHalfASecond)
{
    SignalConverter converter;
    EXPECT_NEAR(Hold(converter, true, 25), 0.5f, 1e-5f);
    // Fifty steps of 0.02 add up to 1 within float rounding; the clamp holds it there.
    EXPECT_NEAR(Hold(converter, true, 25), 1.0f, 1e-5f);
    EXPECT_EQ(Hold(converter, true, 10), 1.0f);
    EXPECT_NEAR(Hold(converter, false, 1), 0.98f, 1e-5f);
    EXPECT_NEAR(Hold(converter, false, 24), 0.5f, 1e-5f);
    EXPECT_EQ(Hold(converter, false, 40), 0.0f);
}

// A frame with one fixed step makes one pass of each kind; the frame pass
// sees the ramp of the step and leaves it alone, however many frames there are.
TEST(SignalConverterTest, RampMovesWithTheStepsNotTheFrames)
{
    InputState::ClearAllKeys();
    SignalConverter converter;
    InputAction action(Key::UpArrow);
    action.SetSignalConverter(&converter);
    InputState::SetKeyDown(Key::UpArrow);
    for (int step = 0; step < 25; ++step) {
        InputAction::UpdateAllForSimulate(kStep);
        const float stepValue = action.GetValue();
        for (int frame = 0; frame < 3; ++frame) {
            InputAction::UpdateAllForUpdate(0.016f);
            EXPECT_EQ(action.GetValue(), stepValue);
        }
    }
    EXPECT_NEAR(action.GetValue(), 0.5f, 1e-5f);
    EXPECT_FALSE(InputAction::IsUpdatingForFrame());
    InputState::ClearAllKeys();
}

TEST(SignalConverterTest, SteeringConvertersSplitOneAxisIntoTwoHalves)
{
    struct Case {
        float start;
        float end;
        float value;
        float expected;
    };
    const Case cases[] = {
        {0.49f, 0.29f, 0.5f, 0.0f}, {0.49f, 0.29f, 0.9f, 0.0f}, {0.49f, 0.29f, 0.39f, 0.5f},
        {0.49f, 0.29f, 0.29f, 1.0f}, {0.49f, 0.29f, 0.0f, 1.0f}, {0.51f, 0.71f, 0.5f, 0.0f},
        {0.51f, 0.71f, 0.1f, 0.0f}, {0.51f, 0.71f, 0.61f, 0.5f}, {0.51f, 0.71f, 0.71f, 1.0f},
        {0.51f, 0.71f, 1.0f, 1.0f},
    };
    for (const Case& testCase : cases) {
        SCOPED_TRACE(testing::Message() << testCase.start << " to " << testCase.end << " at " << testCase.value);
        SteeringSignalConverter converter(testCase.start, testCase.end);
        EXPECT_NEAR(converter.ConvertAnalogSignal(testCase.value, kStep), testCase.expected, 1e-5f);
    }
    // Keys ramp as with the plain converter.
    SteeringSignalConverter left(0.49f, 0.29f);
    EXPECT_NEAR(Hold(left, true, 25), 0.5f, 1e-5f);
}

TEST(SignalConverterTest, AxisIsDownAboveTheMiddleAndInvertsAroundIt)
{
    SignalConverter converter;
    EXPECT_FALSE(converter.IsAnalogSignalDown(0.5f, kStep));
    EXPECT_TRUE(converter.IsAnalogSignalDown(0.5001f, kStep));
    EXPECT_EQ(converter.InvertAnalogSignal(0.25f), 0.75f);
    EXPECT_EQ(converter.ConvertAnalogSignal(0.8f, kStep), 0.8f);
}

TEST(SignalConverterTest, AxisValuesThatAreNotNumbersReadAsCentred)
{
    SignalConverter plain;
    SteeringSignalConverter left(0.49f, 0.29f);
    SteeringSignalConverter right(0.51f, 0.71f);
    for (const float value : {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                              -std::numeric_limits<float>::infinity()}) {
        SCOPED_TRACE(value);
        EXPECT_EQ(plain.ConvertAnalogSignal(value, kStep), 0.5f);
        EXPECT_EQ(plain.InvertAnalogSignal(value), 0.5f);
        EXPECT_FALSE(plain.IsAnalogSignalDown(value, kStep));
        EXPECT_EQ(left.ConvertAnalogSignal(value, kStep), 0.0f);
        EXPECT_EQ(right.ConvertAnalogSignal(value, kStep), 0.0f);
    }
}

} // namespace
