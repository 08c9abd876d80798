// Control values as the physics models read them.
#include "source/game_state/racecar_controller.h"

#include <gtest/gtest.h>

using namespace Vellmara::GameState;

// A raw 16-bit steering value maps onto −1 to 1. Both middle values, 32767 and 32768, give exactly
// 0, and the ends give −1 and 1. A quarter at 16384 gives −0.5.
TEST(RacecarController, SteeringHasAnExactCentre)
{
    struct Case {
        uint16 raw;
        float expected;
    };
    const Case cases[] = {{32767, 0.0f}, {32768, 0.0f}, {32900, 0.00406f}, {0, -1.0f}, {65535, 1.0f}, {16384, -0.5f}};
    NullRacecarController controller;
    for (const Case& test : cases) {
        controller.mSteering = test.raw;
        EXPECT_NEAR(controller.GetSteering(), test.expected, 0.00002f) << test.raw;
    }
    // The centre is also checked with exact equality, because the tolerance above would let a
    // small non-zero value pass.
    controller.mSteering = 32767;
    EXPECT_EQ(controller.GetSteering(), 0.0f);
    controller.mSteering = 32768;
    EXPECT_EQ(controller.GetSteering(), 0.0f);
}

// BrakeOnly changes its outputs only in its update. There the brake goes to full and steering to
// centre, even though raw steering 0 alone reads −1, while throttle and handbrake keep what the
// test set.
TEST(RacecarController, NullKeepsItsInitialControlsAndBrakeOnlyBrakes)
{
    NullRacecarController idle;
    idle.CallUpdateControls();
    EXPECT_EQ(idle.GetSteering(), 0.0f);
    EXPECT_EQ(idle.GetThrottle(), 0.0f);
    EXPECT_EQ(idle.GetBrake(), 0.0f);
    EXPECT_EQ(idle.mShiftUp + idle.mShiftDown + idle.mHandbrake, 0);

    BrakeOnlyRacecarController braking;
    EXPECT_EQ(braking.GetBrake(), 0.0f); // until its first update
    braking.mSteering = 0;
    braking.mThrottle = 65535;
    braking.mHandbrake = 1;
    braking.CallUpdateControls();
    EXPECT_EQ(braking.GetBrake(), 1.0f);
    EXPECT_EQ(braking.GetSteering(), 0.0f);
    EXPECT_EQ(braking.GetThrottle(), 1.0f);
    EXPECT_EQ(braking.mHandbrake, 1);
}
