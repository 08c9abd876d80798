// The framework's random generator: its fixed sequence, per-thread state and
// the float forms built on it.
#include "grellwick/math/gw_random.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <functional>
#include <thread>
#include <vector>

using namespace Grellwick::Math;
using VellmaraTest::ErrorRecorder;

namespace {

// Runs the work on a fresh thread, whose generator state starts at 1.
template <typename Result>
Result OnFreshThread(const std::function<Result()>& work)
{
    // The lambda writes result by reference, and join returns only after the thread finishes, so
    // the write is complete before return.
    Result result{};
    std::thread thread([&] { result = work(); });
    thread.join();
    return result;
}

std::vector<int> DrawIntegers(int count)
{
    std::vector<int> values;
    for (int index = 0; index < count; ++index) {
        // Draws count values in order from this thread's generator.
        values.push_back(RandomInteger());
    }
    return values;
}

} // namespace

TEST(RandomTest, FreshThreadDrawsTheFixedSequence)
{
    const std::vector<int> first = OnFreshThread<std::vector<int>>([] { return DrawIntegers(5); });
    // A generator starting at state 1 always yields these five values first.
    EXPECT_EQ(first, (std::vector<int>{41, 18467, 6334, 26500, 19169}));

    // Draws on this thread do not disturb another thread's sequence.
    DrawIntegers(100);
    EXPECT_EQ(OnFreshThread<std::vector<int>>([] { return DrawIntegers(5); }), first);
}

TEST(RandomTest, IntegersStayInFifteenBits)
{
    const bool inRange = OnFreshThread<bool>([] {
        int smallest = 32767;
        int largest = 0;
        // 200000 draws are expected to reach both ends, 0 and 32767.
        for (int index = 0; index < 200000; ++index) {
            const int value = RandomInteger();
            smallest = std::min(smallest, value);
            largest = std::max(largest, value);
        }
        return smallest == 0 && largest == 32767;
    });
    EXPECT_TRUE(inRange);
}

TEST(RandomTest, FloatsScaleTheIntegerDraws)
{
    struct Draws {
        float unit = 0;
        float ranged = 0;
    };
    const Draws draws = OnFreshThread<Draws>([] { return Draws{RandomFloat(), RandomFloat(-1.0f, 3.0f)}; });
    // A unit float is a draw divided by 32768, so the first draw, 41, gives 41/32768, in [0, 1).
    EXPECT_EQ(draws.unit, 41.0f / 32768.0f);
    // The second draw, 18467, is scaled by the width 3 - (-1) = 4 and offset by the minimum -1.
    EXPECT_EQ(draws.ranged, 18467.0f / 32768.0f * 4.0f - 1.0f);
}

TEST(RandomTest, ReversedRangeIsReportedOnceAndStillDrawn)
{
    ErrorRecorder errors;
    // The reversed range gives one report, and the value still lands between the two bounds.
    const float value = RandomFloat(2.0f, 1.0f);
    ASSERT_EQ(errors.Count(), 1u);
    EXPECT_EQ(errors.Messages()[0], "gwExternalError: Expected minimumValue to be less than maximumValue.");
    EXPECT_GE(value, 1.0f);
    EXPECT_LE(value, 2.0f);
}
