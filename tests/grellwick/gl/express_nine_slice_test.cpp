// Nine-slices stretch their edges and centre and keep their corners, drawn
// from one texture.
#include "graphics_2d_fixture.h"

#include "grellwick/express/graphics/gwx_nine_slice.h"
#include "grellwick/graphics/gw_sprite_manager.h"
#include "support/test_support.h"

#include <string>

using namespace Grellwick;
using namespace Grellwick::Graphics;
using GrellwickExpress::Graphics::NineSlice;
using VellmaraTest::ErrorRecorder;
using VellmaraTest::Gl2dTest;
using VellmaraTest::Pixel;

namespace {

// Pixels are given as 0xAARRGGBB, so each kind of piece reads back as pure red, green or blue.
constexpr uint32 kCorner = 0xFFFF0000;  // 0xAARRGGBB
constexpr uint32 kEdge = 0xFF00FF00;
constexpr uint32 kCenter = 0xFF0000FF;

class GlNineSliceTest : public Gl2dTest {
protected:
    // A 24 x 24 texture of nine 8 x 8 cells: red corners, green edges, a
    // blue centre.
    void OpenWithPieces()
    {
        OpenWithTarget();
        uint32 pixels[24 * 24];
        for (int y = 0; y < 24; ++y) {
            for (int x = 0; x < 24; ++x) {
                // Counts how many of the cell's coordinates fall in the middle third. For example,
                // the cell at column 1, row 0 counts 1 (green), and column 1, row 1 counts 2
                // (blue).
                const int edges = (x / 8 == 1 ? 1 : 0) + (y / 8 == 1 ? 1 : 0);
                pixels[y * 24 + x] = edges == 0 ? kCorner : (edges == 1 ? kEdge : kCenter);
            }
        }
        mTexture = theTextureManager.CreateTextureFromPixels(24, 24, TextureFormat::ARGB8, pixels, false);
        theTextureManager.SetTextureFilter(mTexture, TextureFilter::Nearest);
        SpriteSheet sheet(mTexture);
        for (int piece = 0; piece < 9; ++piece) {
            // Piece k comes from column k % 3 and row k / 3 of 8-pixel cells. For example, piece 5
            // starts at (16, 8).
            sheet.AddSpriteFrame("box" + std::to_string(piece),
                                 CreateSpriteFrame(mTexture, static_cast<PixelSpace>(piece % 3 * 8),
                                                   static_cast<PixelSpace>(piece / 3 * 8), 8, 8));
        }
        // Sprite sheets are registered globally by name, so each call uses a fresh name and avoids
        // clashing with sheets from earlier tests.
        static int sheets = 0;
        mSheetName = "nine" + std::to_string(++sheets);
        SpriteManager::AddSpriteSheet(mSheetName, sheet);
    }

    Sprite Piece(int piece) const { return Sprite(mSheetName, "box" + std::to_string(piece)); }

    TextureHandle mTexture;
    std::string mSheetName;
};

// The rectangle of piece k from its six vertices.
struct Cell {
    float left, top, right, bottom;
    bool operator==(const Cell&) const = default;
};

Cell CellOf(const std::vector<Vertex2D>& vertices, int piece)
{
    // Each piece takes six vertices. The first is read as the top-left corner and the sixth as the
    // bottom-right.
    const Vertex2D* first = &vertices[6 * piece];
    return {first[0].x, first[0].y, first[5].x, first[5].y};
}

} // namespace

TEST_F(GlNineSliceTest, EdgesAndCentreStretchWhileCornersKeepTheirSize)
{
    OpenWithPieces();
    ErrorRecorder errors;
    // With 8-pixel corners, 100 x 40 leaves the middle spanning 8 to 92 across and 8 to 32 down.
    NineSlice box(mSheetName, "box", 100, 40);
    EXPECT_TRUE(errors.Empty()) << errors.Messages().front();
    EXPECT_EQ(box.GetPixelWidth(), 100);
    const std::vector<Vertex2D> vertices = box.BuildVertices();
    // Nine pieces of six vertices each.
    ASSERT_EQ(vertices.size(), 54u);
    EXPECT_EQ(CellOf(vertices, 0), (Cell{0, 0, 8, 8}));
    EXPECT_EQ(CellOf(vertices, 1), (Cell{8, 0, 92, 8}));
    EXPECT_EQ(CellOf(vertices, 4), (Cell{8, 8, 92, 32}));
    EXPECT_EQ(CellOf(vertices, 8), (Cell{92, 32, 100, 40}));
    // The top edge samples its own cell of the texture.
    EXPECT_FLOAT_EQ(vertices[6].u, 8.0f / 24.0f);
    EXPECT_FLOAT_EQ(vertices[7].u, 16.0f / 24.0f);

    // At exactly the minimum size every piece keeps its own size.
    NineSlice smallest(mSheetName, "box", 24, 24);
    EXPECT_EQ(CellOf(smallest.BuildVertices(), 4), (Cell{8, 8, 16, 16}));

    box.SetPosition(10, 10);
    BeginFrame();
    box.Render();
    EndFrame();
    // The box sits at (10, 10), so these points are local (2, 2) in a corner, (50, 2) on the top
    // edge, (50, 20) in the centre, (95, 35) in the bottom-right corner, and (101, 20) just
    // outside the box.
    EXPECT_EQ(ReadPixel(12, 12), (Pixel{255, 0, 0, 255}));
    EXPECT_EQ(ReadPixel(60, 12), (Pixel{0, 255, 0, 255}));
    EXPECT_EQ(ReadPixel(60, 30), (Pixel{0, 0, 255, 255}));
    EXPECT_EQ(ReadPixel(105, 45), (Pixel{255, 0, 0, 255}));
    EXPECT_EQ(ReadPixel(111, 30), (Pixel{0, 0, 0, 0}));
    EXPECT_TRUE(errors.Empty()) << errors.Messages().front();
}

TEST_F(GlNineSliceTest, PiecesThatDoNotLineUpAreReported)
{
    OpenWithPieces();
    ErrorRecorder errors;
    // Both 12 and 10 are below the 24 formed by two 8-pixel corners plus an 8-pixel middle.
    NineSlice tooSmall(mSheetName, "box", 12, 10);
    EXPECT_TRUE(errors.Contains("gwExternalError: Expected width to be at least the minimum value (24."));
    EXPECT_TRUE(errors.Contains("gwExternalError: Expected height to be at least the minimum value (24)."));
    // Too small to have a middle: the middle row and column are empty.
    EXPECT_EQ(CellOf(tooSmall.BuildVertices(), 4), (Cell{8, 8, 8, 8}));

    errors.Clear();
    // A 16-pixel-wide sprite put in the middle-left slot makes the left column's widths 8, 16 and
    // 8, which is reported once.
    const Sprite wide(mTexture, 0, 0, 16, 8);
    NineSlice mismatched(Piece(0), Piece(1), Piece(2), wide, Piece(4), Piece(5), Piece(6), Piece(7), Piece(8), 100, 40);
    EXPECT_EQ(errors.Count(), 1u);
    EXPECT_TRUE(errors.Contains("gwExternalError: Expected each column width to be the same."));

    errors.Clear();
    // Pieces are looked up as the name followed by 0 to 8, so a missing name reports each of them,
    // from nothing0 to nothing8.
    NineSlice missing(mSheetName, "nothing", 100, 40);
    EXPECT_TRUE(errors.Contains("gwExternalError: Sprite with name nothing0 does not exist on sprite sheet."));
    EXPECT_TRUE(errors.Contains("gwExternalError: Sprite with name nothing8 does not exist on sprite sheet."));
}
