#pragma once
// A box of any size drawn from nine pieces of sprite art: the corners keep
// their size, the edges stretch along one axis and the centre both ways.
// Pieces are numbered row by row: 0 top-left, 1 top, 2 top-right, 3 left,
// 4 centre, 5 right, 6 bottom-left, 7 bottom, 8 bottom-right. All nine are
// drawn from the texture of piece 0, so they come from one sheet; only
// their frames matter, not their placement, flips or colours.

#include "grellwick/graphics/gw_renderer.h"
#include "grellwick/graphics/gw_sprite.h"

#include <string>
#include <vector>

namespace GrellwickExpress::Graphics {

class NineSlice : public Grellwick::Graphics::Graphic {
public:
    static constexpr int kPieceCount = 9;

    // Piece k is the sprite named spritePrefix followed by the digit k on the
    // sheet. Pieces that do not line up, or a size below the corners and
    // edges, are reported.
    NineSlice(const std::string& sheetName, const std::string& spritePrefix, uint16 width, uint16 height);
    NineSlice(Grellwick::Graphics::Sprite topLeft, Grellwick::Graphics::Sprite top, Grellwick::Graphics::Sprite topRight,
              Grellwick::Graphics::Sprite left, Grellwick::Graphics::Sprite center, Grellwick::Graphics::Sprite right,
              Grellwick::Graphics::Sprite bottomLeft, Grellwick::Graphics::Sprite bottom,
              Grellwick::Graphics::Sprite bottomRight, uint16 width, uint16 height);

    Grellwick::Graphics::PixelSpace GetPixelWidth() const override { return mWidth; }
    Grellwick::Graphics::PixelSpace GetPixelHeight() const override { return mHeight; }
    void OnRender() override;

    // The 54 vertices (two triangles per piece, row by row) that OnRender
    // draws. A size below the corners leaves the middle row or column empty.
    std::vector<Grellwick::Graphics::Vertex2D> BuildVertices() const;

private:
    // With sums shows the required sizes in the messages.
    void CheckPieces(bool withSums) const;

    std::vector<AdjustableSprite> mPieces;
    uint16 mWidth;
    uint16 mHeight;
};

} // namespace GrellwickExpress::Graphics
