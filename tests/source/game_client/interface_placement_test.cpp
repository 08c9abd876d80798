// The interface scale and the anchoring of points to the window and to graphics.
#include "source/game_client/user_interface/interface_placement.h"

#include "grellwick/graphics/gw_polygon_shape.h"
#include "grellwick/graphics/gw_screen.h"

#include <gtest/gtest.h>

namespace {

using Grellwick::Graphics::AnchorLocation;
using Grellwick::Math::Vector2;
namespace UserInterface = Vellmara::GameClient::UserInterface;

class InterfacePlacementTest : public testing::Test {
protected:
    // A screen size left by one test would change the scale and the anchors in the next, so it
    // goes back to 0 by 0.
    void TearDown() override { Grellwick::gwImplementation::SetScreenSize(0, 0); }
};

TEST_F(InterfacePlacementTest, ScaleFollowsTheWindowHeight)
{
    const struct {
        uint16 height;
        float scale;
    } cases[] = {{720, 0.6666667f}, {1080, 1.0f}, {2160, 2.0f}};
    for (const auto& test : cases) {
        Grellwick::gwImplementation::SetScreenSize(1280, test.height);
        EXPECT_FLOAT_EQ(UserInterface::GetInterfaceScale(), test.scale) << test.height;
        EXPECT_FLOAT_EQ(UserInterface::GetInterfaceHeight(), static_cast<float>(test.height));
    }
}

TEST_F(InterfacePlacementTest, AnchorsToTheWindow)
{
    Grellwick::gwImplementation::SetScreenSize(1280, 720);
    // Each result is the anchor's point on the 1280 by 720 window plus the offset: BottomRight
    // (1280, 720) + (-10, -10) = (1270, 710), CenterRight (1280, 360) + (0, 1) = (1280, 361).
    const struct {
        AnchorLocation anchor;
        Vector2 offset;
        Vector2 expected;
    } cases[] = {
        {AnchorLocation::BottomRight, {-10, -10}, {1270, 710}},
        {AnchorLocation::TopLeft, {5, 5}, {5, 5}},
        {AnchorLocation::Center, {0, 0}, {640, 360}},
        {AnchorLocation::CenterRight, {0, 1}, {1280, 361}},
        {AnchorLocation::BottomCenter, {0, 0}, {640, 720}},
        {static_cast<AnchorLocation>(9), {3, 4}, {3, 4}},
    };
    for (const auto& test : cases) {
        EXPECT_EQ(UserInterface::AnchorTo(test.anchor, test.offset), test.expected) << static_cast<int>(test.anchor);
    }
    // The overload that takes the offset as two floats: TopRight (1280, 0) + (-2, 3) = (1278, 3).
    EXPECT_EQ(UserInterface::AnchorTo(AnchorLocation::TopRight, -2.0f, 3.0f), (Vector2{1278, 3}));
}

TEST_F(InterfacePlacementTest, AnchorsToAGraphicsScaledRectangle)
{
    // 100 x 20 at (100, 100), origin (50, 10), scale 2: the rectangle runs
    // from (0, 80) to (200, 120).
    Grellwick::Graphics::BoxShape box(100, 20, Grellwick::Graphics::Color(), {});
    box.SetPosition(100, 100);
    // The origin scales with the box: (50, 10) times 2 is (100, 20), and the position (100, 100)
    // minus that is the top-left (0, 80).
    box.SetOrigin(AnchorLocation::TopLeft, {50, 10});
    box.SetScale(2.0f);
    const struct {
        AnchorLocation anchor;
        Vector2 offset;
        Vector2 expected;
    } cases[] = {
        {AnchorLocation::Center, {0, 0}, {100, 100}},
        {AnchorLocation::TopLeft, {1, 2}, {1, 82}},
        {AnchorLocation::TopCenter, {0, 0}, {100, 80}},
        {AnchorLocation::BottomRight, {0, 0}, {200, 120}},
        {AnchorLocation::CenterLeft, {-5, 0}, {-5, 100}},
        {static_cast<AnchorLocation>(200), {7, 8}, {7, 8}},
    };
    for (const auto& test : cases) {
        EXPECT_EQ(UserInterface::AnchorTo(box, test.anchor, test.offset), test.expected) << static_cast<int>(test.anchor);
    }
}

TEST_F(InterfacePlacementTest, PlacesAScreensGraphicByAnchorsInInterfacePixels)
{
    Grellwick::gwImplementation::SetScreenSize(1280, 720);
    Grellwick::Graphics::BoxShape box(90, 30, Grellwick::Graphics::Color(), {});
    // Offsets in interface pixels: scale 2/3 makes (-30, 60) (-20, 40) in the window.
    UserInterface::PlaceOnScreen(box, AnchorLocation::TopRight, AnchorLocation::BottomRight, -30.0f, 60.0f);
    // The box's own anchor is TopRight, so its origin is its top-right corner, (90, 0) for a box
    // 90 wide.
    EXPECT_EQ(box.GetOrigin(), (Vector2{90, 0}));
    // Window BottomRight (1280, 720) plus the scaled offset (-20, 40) gives (1260, 760); the y is
    // below the window edge.
    EXPECT_NEAR(box.GetPosition().x, 1260.0f, 1e-3f);
    EXPECT_NEAR(box.GetPosition().y, 760.0f, 1e-3f);
    // The box is scaled by the interface scale, 720 / 1080, in both axes.
    EXPECT_FLOAT_EQ(box.GetScale().x, 720.0f / 1080.0f);
    EXPECT_FLOAT_EQ(box.GetScale().y, 720.0f / 1080.0f);
}

} // namespace
