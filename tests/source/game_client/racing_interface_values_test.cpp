// The values the racing interface reads off a racecar: the tachometer's
// needle and gear, the swarm bar's colour bands for both swarm sizes and the
// win screen's subtitle.
#include "source/game_client/entities_2d/racecar_tachometer.h"
#include "source/game_client/entities_2d/swarm_health_bar.h"
#include "source/game_client/entities_2d/win_lose_screen_graphic.h"

#include <gtest/gtest.h>

namespace {

using Grellwick::Graphics::Color;
using Grellwick::Graphics::ColorPalette;
namespace GameClient = Vellmara::GameClient;

// The cases fit 180 − 0.03 × rpm. For example, 3000 rpm gives 180 − 90 = 90 degrees, and rpm above
// 6000 turns the needle past 0 into negative angles.
TEST(RacingInterfaceValuesTest, NeedleTurnsThirtyDegreesPerThousandRpm)
{
    const struct {
        double engineSpeed; // rpm
        float degrees;
    } cases[] = {{0.0, 180.0f}, {1000.0, 150.0f}, {3000.0, 90.0f}, {6000.0, 0.0f}, {8000.0, -60.0f}};
    for (const auto& test : cases) {
        EXPECT_NEAR(GameClient::TachometerNeedleRotation(test.engineSpeed), test.degrees, 1e-3f) << test.engineSpeed;
    }
}

// The cases map gears of 0 or below to "N", 1 through 6 to their digit, and 7 or above to "R".
TEST(RacingInterfaceValuesTest, GearTextNamesNeutralAndReverse)
{
    const struct {
        int gear;
        const char* text;
    } cases[] = {{-1, "N"}, {0, "N"}, {1, "1"}, {6, "6"}, {7, "R"}, {200, "R"}};
    for (const auto& test : cases) {
        EXPECT_EQ(GameClient::GearText(test.gear), test.text) << test.gear;
    }
}

// The bands scale with the swarm size: green above a half, yellow above a quarter, orange above a
// sixth, red at or below it. For 200, a sixth is 33.3, so 34 is orange and 33 is red.
TEST(RacingInterfaceValuesTest, BarColourBandsFollowTheSwarmSize)
{
    const struct {
        uint32 swarmSize;
        uint32 creatureCount;
        ColorPalette color;
    } cases[] = {
        {100, 100, ColorPalette::Green},       {100, 51, ColorPalette::Green},
        {100, 50, ColorPalette::Yellow},       {100, 26, ColorPalette::Yellow},
        {100, 25, ColorPalette::PellowOrange}, {100, 17, ColorPalette::PellowOrange},
        {100, 16, ColorPalette::Red},          {100, 0, ColorPalette::Red},
        {200, 200, ColorPalette::Green},       {200, 101, ColorPalette::Green},
        {200, 100, ColorPalette::Yellow},      {200, 51, ColorPalette::Yellow},
        {200, 50, ColorPalette::PellowOrange}, {200, 34, ColorPalette::PellowOrange},
        {200, 33, ColorPalette::Red},          {200, 0, ColorPalette::Red},
    };
    for (const auto& test : cases) {
        // Colours are compared as ARGB values, so the test checks the colour itself, not the
        // palette entry.
        EXPECT_EQ(GameClient::SwarmHealthColor(test.creatureCount, test.swarmSize).GetColorARGB(),
                  Color(test.color).GetColorARGB())
            << test.creatureCount << " of " << test.swarmSize;
    }
}

// The crashed count is the swarm size minus the survivors, for example 200 − 1 = 199. A full swarm
// of either size gets the flawless text.
TEST(RacingInterfaceValuesTest, WinSubtitleCountsTheCrashedCreatures)
{
    EXPECT_EQ(GameClient::WinSubtitle(100, 100), "Flawless Victory! All Ants Survived.");
    EXPECT_EQ(GameClient::WinSubtitle(200, 200), "Flawless Victory! All Ants Survived.");
    EXPECT_EQ(GameClient::WinSubtitle(97, 100), "But at what cost? 3 crashed.");
    EXPECT_EQ(GameClient::WinSubtitle(1, 200), "But at what cost? 199 crashed.");
}

} // namespace
