// The health bar's boxes follow its health, size and colour from the next
// update on.
#include "grellwick/express/counters/gwx_health_bar.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

using namespace Grellwick;
using Graphics::BoxShape;
using Graphics::Color;
using Graphics::ColorPalette;
using GrellwickExpress::Counters::HealthBar;
using VellmaraTest::ErrorRecorder;

namespace {

// A box's measured placement and pixel size.
struct Box {
    float x, y;
    int width, height;
};

Box Place(const BoxShape& box) { return {box.GetPosition().x, box.GetPosition().y, box.GetPixelWidth(), box.GetPixelHeight()}; }

// Exact equality, because the placements here are whole pixels.
void ExpectBox(const BoxShape& box, Box expected)
{
    const Box actual = Place(box);
    EXPECT_EQ(actual.x, expected.x);
    EXPECT_EQ(actual.y, expected.y);
    EXPECT_EQ(actual.width, expected.width);
    EXPECT_EQ(actual.height, expected.height);
}

} // namespace

TEST(HealthBarTest, FillIsTheShareOfTheInnerWidthFromTheNextUpdateOn)
{
    HealthBar bar(Color(ColorPalette::Green), Color(ColorPalette::Black));
    EXPECT_EQ(bar.GetPixelWidth(), 128);
    EXPECT_EQ(bar.GetPixelHeight(), 10);
    // Before the first Update the fill sits at the origin with the inner size: 128 - 2 by 10 - 2,
    // for a border of one pixel on each side.
    ExpectBox(bar.GetFillBox(), {0, 0, 126, 8});
    bar.Update(0.01f);
    // Update moves the fill inside the border, to (1, 1).
    ExpectBox(bar.GetFillBox(), {1, 1, 126, 8});
    ExpectBox(bar.GetBackgroundBox(), {0, 0, 128, 10});

    bar.SetHealth(50);
    // A new health value changes nothing until the next Update.
    ExpectBox(bar.GetFillBox(), {1, 1, 126, 8});
    bar.Update(0.01f);
    // Half of the 126-pixel inner width: 126 × 50 / 100 = 63.
    ExpectBox(bar.GetFillBox(), {1, 1, 63, 8});
    // The vertices carry the fill colour in ABGR order.
    EXPECT_EQ(bar.GetFillBox().GetVertices()[0].color, Color(ColorPalette::Green).GetColorABGR());

    bar.SetHealth(0);
    bar.SetSize(40, 6);
    bar.SetFillColor(Color(ColorPalette::Red));
    bar.Update(0.01f);
    // Size 40 by 6 gives an inner area of 38 by 4, and zero health leaves width 0.
    ExpectBox(bar.GetFillBox(), {1, 1, 0, 4});
    ExpectBox(bar.GetBackgroundBox(), {0, 0, 40, 6});
    // A new fill colour also takes effect at the next Update.
    EXPECT_EQ(bar.GetFillBox().GetColor().GetColorARGB(), 0xFFFF0000u);
}

TEST(HealthBarTest, HealthStaysWithinTheTotal)
{
    HealthBar bar(Color(ColorPalette::Green), Color(ColorPalette::Black));
    // 150 is held to the total of 100.
    bar.SetHealth(150);
    EXPECT_EQ(bar.GetHealth(), 100);
    bar.Update(0.01f);
    ExpectBox(bar.GetFillBox(), {1, 1, 126, 8});

    // Lowering the total to 40 pulls the current health of 100 down to 40, so the bar stays full.
    bar.SetTotalHealth(40);
    EXPECT_EQ(bar.GetHealth(), 40);
    bar.Update(0.01f);
    ExpectBox(bar.GetFillBox(), {1, 1, 126, 8});

    ErrorRecorder errors;
    // A total of 0 is refused, and the previous total of 40 is kept.
    bar.SetTotalHealth(0);
    EXPECT_TRUE(errors.Contains("gwExternalError: total must be greater than 0."));
    EXPECT_EQ(bar.GetTotalHealth(), 40);

    // A border wider than half the bar leaves an empty fill, not a negative one.
    bar.SetSize(1, 1);
    // At size 1 by 1 the inner width would be 1 - 2 = -1; it is held at 0.
    bar.Update(0.01f);
    ExpectBox(bar.GetFillBox(), {1, 1, 0, 0});
}
