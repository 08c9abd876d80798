// The network latency graphs' histories and their range and colour by peak.
#include "source/network/latency_graphs.h"

#include <gtest/gtest.h>

namespace {

using Vellmara::Network::ChooseLatencyGraphLook;
using Vellmara::Network::LatencyGraphLook;
using Vellmara::Network::LatencyHistory;
using Vellmara::Network::PushLatencySample;

TEST(LatencyGraphsTest, AFullHistoryDropsItsOldestSample)
{
    // With a limit of 3, pushing 0 through 4 leaves only the last three, 2, 3 and 4, oldest first.
    LatencyHistory history;
    for (int sample = 0; sample < 5; ++sample) {
        PushLatencySample(history, static_cast<float>(sample), 3);
    }
    EXPECT_EQ(history, (LatencyHistory{2.0f, 3.0f, 4.0f}));
    // A limit of 0 keeps nothing.
    LatencyHistory none;
    PushLatencySample(none, 1.0f, 0);
    EXPECT_TRUE(none.empty());
}

TEST(LatencyGraphsTest, ThePeakPicksTheRangeAndColour)
{
    struct Case {
        float peak;
        LatencyGraphLook look;
    };
    // Colours are 121, 210, 70; 210, 210, 70; 230, 130, 50; 230, 50, 50 out of 255.
    const Case cases[] = {
        {0.0f, {100.0f, 0.47f, 0.82f, 0.27f}},
        {99.9f, {100.0f, 0.47f, 0.82f, 0.27f}},
        {100.0f, {250.0f, 0.82f, 0.82f, 0.27f}},
        {250.0f, {250.0f, 0.90f, 0.51f, 0.20f}},
        {349.0f, {250.0f, 0.90f, 0.51f, 0.20f}},
        {350.0f, {900.0f, 0.90f, 0.20f, 0.20f}}, // the range so far
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.peak);
        // The range passed is 900. Below a peak of 100 the scale is 100; from 100 it is 250. From
        // 250 the colour changes, and from 350 the scale becomes the given 900.
        const LatencyGraphLook look = ChooseLatencyGraphLook(test.peak, 900.0f);
        // Comparisons are exact, so the table's fractions must be the very floats the function
        // returns.
        EXPECT_EQ(look.scale, test.look.scale);
        EXPECT_EQ(look.red, test.look.red);
        EXPECT_EQ(look.green, test.look.green);
        EXPECT_EQ(look.blue, test.look.blue);
    }
}

} // namespace
