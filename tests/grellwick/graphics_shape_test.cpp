// Shapes' vertices, colours and sizes; drawing them is in the GL tests.
#include "grellwick/graphics/gw_polygon_shape.h"
#include "grellwick/graphics/gw_quad.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

using namespace Grellwick;
using namespace Grellwick::Graphics;
using Math::Vector2;
using VellmaraTest::ErrorRecorder;

namespace {

// Vertices store colours as ABGR words, so the expected values are converted once here.
const uint32 kRedABGR = Color(ColorPalette::Red).GetColorABGR();
const uint32 kBlueABGR = Color(ColorPalette::Blue).GetColorABGR();

// An ASSERT failure leaves only this helper; positions are compared within 1e-5.
void ExpectPoints(const std::vector<Vertex2D>& vertices, const std::vector<Vector2>& points)
{
    ASSERT_EQ(vertices.size(), points.size());
    for (size_t index = 0; index < points.size(); ++index) {
        EXPECT_NEAR(vertices[index].x, points[index].x, 1e-5f) << "vertex " << index;
        EXPECT_NEAR(vertices[index].y, points[index].y, 1e-5f) << "vertex " << index;
    }
}

} // namespace

TEST(ShapeTest, BoxIsOneStripFromBottomLeftToTopRight)
{
    // The vertices are local, ignoring the position (5, 5); with y pointing down the strip runs
    // bottom-left, top-left, bottom-right, top-right.
    BoxShape box(40.0f, 10.0f, Color(ColorPalette::Red), {5.0f, 5.0f});
    EXPECT_EQ(box.GetPrimitiveType(), PrimitiveType::TriangleStrip);
    ExpectPoints(box.GetVertices(), {{0, 10}, {0, 0}, {40, 10}, {40, 0}});
    EXPECT_EQ(box.GetPixelWidth(), 40);
    EXPECT_EQ(box.GetPixelHeight(), 10);
    EXPECT_EQ(box.GetPosition(), (Vector2{5, 5}));
    for (const Vertex2D& vertex : box.GetVertices()) {
        EXPECT_EQ(vertex.color, kRedABGR);
        EXPECT_EQ(vertex.u, 0.0f);
        EXPECT_EQ(vertex.v, 0.0f);
    }
}

TEST(ShapeTest, CircleIsAFanClosedOnItsFirstRimPoint)
{
    // Radius 8 with 4 segments puts the centre at (8, 8) and the rim every 90 degrees starting at
    // (16, 8); the first rim point repeats to close the fan, and the sides are 2 * 8.
    CircleShape circle(8.0f, Color(), {0, 0}, 4);
    EXPECT_EQ(circle.GetPrimitiveType(), PrimitiveType::TriangleFan);
    ExpectPoints(circle.GetVertices(), {{8, 8}, {16, 8}, {8, 16}, {0, 8}, {8, 0}, {16, 8}});
    EXPECT_EQ(circle.GetPixelWidth(), 16);
    EXPECT_EQ(circle.GetPixelHeight(), 16);

    // No segments leave the centre alone instead of dividing by zero.
    for (int segments : {0, -3}) {
        // Zero or negative segments leave only the centre, and the size is 0.
        CircleShape empty(8.0f, Color(), {0, 0}, segments);
        ExpectPoints(empty.GetVertices(), {{8, 8}});
        EXPECT_EQ(empty.GetPixelWidth(), 0);
    }
}

TEST(ShapeTest, VerticesKeepTheirColourUntilTheShapeIsRecoloured)
{
    PolygonShape shape(PrimitiveType::Triangles);
    EXPECT_EQ(shape.GetPixelWidth(), 0);
    EXPECT_EQ(shape.GetPixelHeight(), 0);
    shape.AddVertex({0, 0});
    // A fresh shape colours its vertices opaque white.
    EXPECT_EQ(shape.GetVertices()[0].color, 0xFFFFFFFFu);
    // The new colour is applied to the existing vertex and to the one added after it.
    shape.SetColor(Color(ColorPalette::Red));
    shape.AddVertex({3.9f, -2.0f});
    EXPECT_EQ(shape.GetVertices()[0].color, kRedABGR);
    EXPECT_EQ(shape.GetVertices()[1].color, kRedABGR);
    // Sizes are truncated.
    EXPECT_EQ(shape.GetPixelWidth(), 3);
    EXPECT_EQ(shape.GetPixelHeight(), 2);

    shape.SetColor(Color(ColorPalette::Blue));
    for (const Vertex2D& vertex : shape.GetVertices()) {
        EXPECT_EQ(vertex.color, kBlueABGR);
    }
    shape.ClearVertices();
    EXPECT_TRUE(shape.GetVertices().empty());
    EXPECT_EQ(shape.GetPixelWidth(), 0);
    shape.AddVertex({-1, -1});
    shape.AddVertex({1, 2});
    // The extent is taken from the vertices alone: (-1, -1) to (1, 2) gives 2 by 3.
    EXPECT_EQ(shape.GetPixelWidth(), 2);
    EXPECT_EQ(shape.GetPixelHeight(), 3);
}

TEST(ShapeTest, QuadCornersCarryTheirOwnPositionsAndColours)
{
    Quad quad(10.0f, 20.0f, Color(ColorPalette::Red), {3, 4});
    EXPECT_EQ(quad.GetPosition(), (Vector2{3, 4}));
    // The colour given to the constructor goes to the corners; the quad's own colour stays white.
    EXPECT_EQ(quad.GetColor().GetColorARGB(), 0xFFFFFFFFu);
    const auto& corners = quad.GetCorners();
    // Corners 0 to 3 with their positions and texture coordinates from 0 to 1.
    const float expected[4][4] = {{0, 0, 0, 0}, {10, 0, 1, 0}, {0, 20, 0, 1}, {10, 20, 1, 1}};
    for (int corner = 0; corner < 4; ++corner) {
        EXPECT_EQ(corners[corner].x, expected[corner][0]);
        EXPECT_EQ(corners[corner].y, expected[corner][1]);
        EXPECT_EQ(corners[corner].u, expected[corner][2]);
        EXPECT_EQ(corners[corner].v, expected[corner][3]);
        EXPECT_EQ(corners[corner].color, kRedABGR);
    }

    // The x extent becomes -5..10 (15) and the y extent 0..30 (30).
    quad.SetCornerPosition(Quad::BottomLeft, {-5, 30});
    EXPECT_EQ(quad.GetPixelWidth(), 15);
    EXPECT_EQ(quad.GetPixelHeight(), 30);

    quad.SetColor(Color(ColorPalette::Blue));
    // corners refers to the quad's own array, so it sees the recolouring.
    EXPECT_EQ(corners[Quad::BottomRight].color, kBlueABGR);
    EXPECT_EQ(quad.GetColor().GetColorARGB(), 0xFFFFFFFFu);
    // One colour per corner, in the order the following checks read them.
    quad.SetColor(Color(ColorPalette::Red), Color(ColorPalette::Blue), Color(ColorPalette::Black), Color());
    EXPECT_EQ(corners[Quad::TopLeft].color, kRedABGR);
    EXPECT_EQ(corners[Quad::TopRight].color, kBlueABGR);
    EXPECT_EQ(corners[Quad::BottomLeft].color, Color(ColorPalette::Black).GetColorABGR());
    EXPECT_EQ(corners[Quad::BottomRight].color, 0xFFFFFFFFu);

    ErrorRecorder errors;
    // Index 4 lies past the four corners, so it is reported once and nothing moves.
    quad.SetCornerPosition(4, {100, 100});
    EXPECT_EQ(errors.Count(), 1u);
    EXPECT_EQ(quad.GetPixelWidth(), 15);
}
