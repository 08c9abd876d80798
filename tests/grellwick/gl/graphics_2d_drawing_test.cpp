// 2D graphics drawn into a render target and read back.
#include "graphics_2d_fixture.h"

#include "grellwick/graphics/gw_graphic_list.h"
#include "grellwick/graphics/gw_polygon_shape.h"
#include "grellwick/graphics/gw_quad.h"
#include "support/test_support.h"

using namespace Grellwick;
using namespace Grellwick::Graphics;
using VellmaraTest::ErrorRecorder;
using VellmaraTest::Gl2dTest;
using VellmaraTest::Pixel;

namespace {

constexpr Pixel kRed{255, 0, 0, 255};
constexpr Pixel kBlue{0, 0, 255, 255};
constexpr Pixel kClear{0, 0, 0, 0};

} // namespace

// The list's position (10, 10) is added to every child's own: the box at (5, 5), 40 by 10, lands
// at 15..55 by 15..25, so pixels just inside its corners are red and those one past its right and
// bottom edges stay clear.
TEST_F(Gl2dTest, ShapesDrawTheirVerticesInsideTheirTransform)
{
    OpenWithTarget();
    ErrorRecorder errors;
    GraphicList list;
    list.SetPosition(10, 10);
    list.AddManagedGraphic(new BoxShape(40, 10, Color(ColorPalette::Red), {5, 5}));
    // With scale 2 the radius 8 becomes 16, and the centre 126 is the list's 10 plus the position
    // 100 plus that radius.
    auto* circle = new CircleShape(8, Color(ColorPalette::Blue), {100, 100}, 30);
    circle->SetScale(2.0f);
    list.AddManagedGraphic(circle);
    auto* quad = new Quad(20, 20, Color(ColorPalette::Red), {150, 20});
    // Top corners red, bottom corners blue; with the list's offset the 20 by 20 quad covers
    // 160..180 by 30..50.
    quad->SetColor(Color(ColorPalette::Red), Color(ColorPalette::Red), Color(ColorPalette::Blue), Color(ColorPalette::Blue));
    list.AddManagedGraphic(quad);

    BeginFrame();
    list.Render();
    EndFrame();
    // The box spans 15..55 by 15..25 on the target.
    EXPECT_EQ(ReadPixel(16, 16), kRed);
    EXPECT_EQ(ReadPixel(54, 24), kRed);
    EXPECT_EQ(ReadPixel(56, 20), kClear);
    EXPECT_EQ(ReadPixel(30, 26), kClear);
    // The doubled circle is 32 across, its centre at (126, 126).
    EXPECT_EQ(ReadPixel(126, 126), kBlue);
    EXPECT_EQ(ReadPixel(112, 126), kBlue);
    // (112, 126) is 14 from the centre, inside the radius of 16; (112, 112) is about 19.8 away on
    // the diagonal, outside it.
    EXPECT_EQ(ReadPixel(112, 112), kClear);
    // The quad blends from red at the top to blue at the bottom.
    const Pixel top = ReadPixel(170, 31);
    const Pixel bottom = ReadPixel(170, 48);
    // Rows 31 and 48 lie near the edges, not on them, so the blended value is only checked against
    // a bound.
    EXPECT_GT(top[0], 200);
    EXPECT_GT(bottom[2], 200);
    // The streamed message is only evaluated when the check fails, so front() is never called on
    // an empty list.
    EXPECT_TRUE(errors.Empty()) << errors.Messages().front();
}

TEST_F(Gl2dTest, ShapesWithTooFewVerticesAreReportedAndStillDrawn)
{
    OpenWithTarget();
    ErrorRecorder errors;
    PolygonShape triangles(PrimitiveType::Triangles);
    triangles.SetColor(Color(ColorPalette::Red));
    // Four vertices are not a multiple of 3, yet the first triangle (0,0), (40,0), (0,40) still
    // draws and covers (5, 5).
    for (const Math::Vector2 point : {Math::Vector2{0, 0}, {40, 0}, {0, 40}, {60, 60}}) {
        triangles.AddVertex(point);
    }
    PolygonShape line(PrimitiveType::LineLoop);
    line.AddVertex({0, 0});
    PolygonShape empty(PrimitiveType::Lines);

    BeginFrame();
    triangles.Render();
    line.Render();
    empty.Render();
    EndFrame();
    EXPECT_EQ(ReadPixel(5, 5), kRed);
    EXPECT_TRUE(errors.Contains(
        "gwExternalError: Expected vertices to contain a multiple of 3 for a PolygonContainer with type Triangles"));
    EXPECT_TRUE(
        errors.Contains("gwExternalError: Expected at least 3 vertices to be added to a PolygonContainer with type LineLoop"));
    // The empty Lines shape adds no report: only the two shapes above are counted.
    EXPECT_EQ(errors.Count(), 2u);
}
