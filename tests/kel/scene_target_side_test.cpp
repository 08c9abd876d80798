// The side of the 3D scene's targets: the window's side, never below the
// minimum, times the render scale, and never past the driver's largest side,
// whatever the product would be in 16 bits.
#include "kel/game/kel_game_scene.h"

#include <gtest/gtest.h>

namespace {

TEST(SceneTargetSide, FollowsTheWindowAndTheScaleUpToTheLargestSide)
{
    struct Case {
        int windowSide;
        uint16 scale;
        uint16 maximumSide;
        uint16 expected;
    };
    const Case cases[] = {
        {1280, 2, 16384, 2560},
        {64, 1, 16384, 100},      // never below the minimum
        {50, 4, 16384, 400},      // the minimum, scaled
        {4096, 4, 16384, 16384},  // exactly the largest side
        {5000, 4, 16384, 16384},  // more: the largest side
        {20000, 4, 65535, 65535}, // 80000 does not wrap round to 14464
        {-5, 2, 16384, 200},      // no window yet
    };
    for (const Case& item : cases) {
        EXPECT_EQ(Kelvane::Game::ScaledTargetSide(item.windowSide, item.scale, item.maximumSide), item.expected)
            << item.windowSide << " x " << item.scale << " up to " << item.maximumSide;
    }
}

} // namespace
