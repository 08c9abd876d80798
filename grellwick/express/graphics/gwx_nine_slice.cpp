/*
 * Builds a box of any size from nine sprite pieces and draws it as one batch of textured
 * triangles. Both constructors fill mPieces in row order before calling CheckPieces, and
 * CheckPieces and BuildVertices both look pieces up by that index. CheckPieces runs only at
 * construction and reports problems without changing anything. Each OnRender builds all 54
 * vertices again from the current size and piece frames, so nothing is cached between frames.
 */
#include "grellwick/express/graphics/gwx_nine_slice.h"

#include "grellwick/core/gw_error.h"
#include "grellwick/graphics/gw_renderer.h"
#include "grellwick/graphics/gw_texture_manager.h"

#include <algorithm>

namespace GrellwickExpress::Graphics {

using Grellwick::Graphics::Sprite;
using Grellwick::Graphics::Vertex2D;
namespace Error = Grellwick::Core::Error;

NineSlice::NineSlice(const std::string& sheetName, const std::string& spritePrefix, uint16 width, uint16 height)
    : mWidth(width), mHeight(height)
{
    mPieces.reserve(kPieceCount);
    for (int piece = 0; piece < kPieceCount; ++piece) {
        // With the prefix "panel", pieces 0 to 8 are the sprites "panel0" through "panel8".
        mPieces.emplace_back(Sprite(sheetName, spritePrefix + std::to_string(piece)));
    }
    CheckPieces(true);
}

NineSlice::NineSlice(Sprite topLeft, Sprite top, Sprite topRight, Sprite left, Sprite center, Sprite right, Sprite bottomLeft,
                     Sprite bottom, Sprite bottomRight, uint16 width, uint16 height)
    : mWidth(width), mHeight(height)
{
    mPieces.reserve(kPieceCount);
    // The list is in row order, so piece 3*row+column lands at that index in mPieces.
    for (const Sprite* piece : {&topLeft, &top, &topRight, &left, &center, &right, &bottomLeft, &bottom, &bottomRight}) {
        mPieces.emplace_back(*piece);
    }
    CheckPieces(false);
}

void NineSlice::CheckPieces(bool withSums) const
{
    auto w = [this](int piece) { return mPieces[piece].GetPixelWidth(); };
    auto h = [this](int piece) { return mPieces[piece].GetPixelHeight(); };
    // Only the top row sets the minimum width and the left column the minimum height; the column
    // and row checks below require every other row and column to match them.
    const auto minimumWidth = static_cast<uint16>(w(0) + w(1) + w(2));
    const auto minimumHeight = static_cast<uint16>(h(0) + h(3) + h(6));
    if (mWidth < minimumWidth) {
        if (withSums) {
            Error::TriggerError(__FILE__, __LINE__, "gwExternalError: Expected width to be at least the minimum value (%d.",
                                minimumWidth);
        }
        else {
            Error::TriggerError(__FILE__, __LINE__, "gwExternalError: Expected width to be at least the minimum value");
        }
    }
    if (mHeight < minimumHeight) {
        if (withSums) {
            Error::TriggerError(__FILE__, __LINE__, "gwExternalError: Expected height to be at least the minimum value (%d).",
                                minimumHeight);
        }
        else {
            Error::TriggerError(__FILE__, __LINE__, "gwExternalError: Expected height to be at least the minimum value");
        }
    }
    // Each column shares the width of its top piece, each row the height of
    // its left piece.
    for (const auto& [piece, model] : {std::pair{3, 0}, {6, 0}, {4, 1}, {7, 1}, {5, 2}, {8, 2}}) {
        // Pieces 4 and 7 must match the width of top piece 1, and pieces 5 and 8 must match
        // top-right piece 2.
        if (w(piece) != w(model)) {
            Error::TriggerError(__FILE__, __LINE__, "gwExternalError: Expected each column width to be the same.");
        }
    }
    for (const auto& [piece, model] : {std::pair{1, 0}, {2, 0}, {4, 3}, {5, 3}, {7, 6}, {8, 6}}) {
        if (h(piece) != h(model)) {
            Error::TriggerError(__FILE__, __LINE__, "gwExternalError: Expected each row height to be the same.");
        }
    }
}

std::vector<Vertex2D> NineSlice::BuildVertices() const
{
    auto w = [this](int piece) { return static_cast<float>(mPieces[piece].GetPixelWidth()); };
    auto h = [this](int piece) { return static_cast<float>(mPieces[piece].GetPixelHeight()); };
    // Corners keep their pixel size and the middle column takes what is left: with 8-pixel corners
    // and mWidth 40, middleWidth is 24, so the columns start at 0, 8 and 32. The clamp keeps the
    // middle at 0 rather than negative when the size is below the corners.
    const float middleWidth = std::max(0.0f, static_cast<float>(mWidth) - w(0) - w(2));
    const float middleHeight = std::max(0.0f, static_cast<float>(mHeight) - h(0) - h(6));
    const float columnWidths[3] = {w(0), middleWidth, w(2)};
    const float columnLefts[3] = {0.0f, w(0), w(0) + middleWidth};
    const float rowHeights[3] = {h(0), middleHeight, h(6)};
    const float rowTops[3] = {0.0f, h(0), h(0) + middleHeight};
    // Every vertex gets the same packed colour, taken from the graphic's own colour.
    const uint32 color = mColor.GetColorABGR();

    std::vector<Vertex2D> vertices;
    vertices.reserve(6 * kPieceCount);
    for (int row = 0; row < 3; ++row) {
        for (int column = 0; column < 3; ++column) {
            // Row 1, column 2 gives piece 5, the right edge.
            const Grellwick::Graphics::SpriteFrame& frame = mPieces[3 * row + column].GetSpriteFrame();
            const float left = columnLefts[column];
            const float top = rowTops[row];
            const float right = left + columnWidths[column];
            const float bottom = top + rowHeights[row];
            // Each quad uses the whole texture rectangle of its frame, so a piece's art is
            // stretched over its quad instead of tiled.
            const float uLeft = frame.GetTextureLeft();
            const float uRight = frame.GetTextureRight();
            const float vTop = frame.GetTextureTop();
            const float vBottom = frame.GetTextureBottom();
            // Two triangles per quad, (left,top)-(right,top)-(left,bottom) and
            // (left,bottom)-(right,top)-(right,bottom), which share the diagonal from top-right to
            // bottom-left.
            vertices.push_back({left, top, color, uLeft, vTop});
            vertices.push_back({right, top, color, uRight, vTop});
            vertices.push_back({left, bottom, color, uLeft, vBottom});
            vertices.push_back({left, bottom, color, uLeft, vBottom});
            vertices.push_back({right, top, color, uRight, vTop});
            vertices.push_back({right, bottom, color, uRight, vBottom});
        }
    }
    return vertices;
}

void NineSlice::OnRender()
{
    const std::vector<Vertex2D> vertices = BuildVertices();
    // One bind and one draw call cover all nine pieces, so piece 0's texture is used for every
    // frame's coordinates.
    Grellwick::Graphics::theTextureManager.BindTexture(mPieces[0].GetSpriteFrame().texture);
    Grellwick::gwImplementation::Renderer::RenderVertices(Grellwick::Graphics::PrimitiveType::Triangles, vertices.data(),
                                                          static_cast<uint32>(vertices.size()));
}

} // namespace GrellwickExpress::Graphics
