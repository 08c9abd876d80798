/*
 * Implements a four-corner quad whose corners hold their own position, ABGR colour and texture
 * coordinates. Sizes come from the corners' extremes, and drawing sends the four corners as one
 * triangle strip over the blank texture.
 */
#include "grellwick/graphics/gw_quad.h"

#include "grellwick/core/gw_error.h"
#include "grellwick/graphics/gw_texture_manager.h"

#include <algorithm>

namespace Grellwick::Graphics {

Quad::Quad(float width, float height, const Color& color, const Math::Vector2& position)
{
    const uint32 packed = color.GetColorABGR();
    // Texture coordinates run from 0 to 1 across the corners.
    mCorners[TopLeft] = {0.0f, 0.0f, packed, 0.0f, 0.0f};
    mCorners[TopRight] = {width, 0.0f, packed, 1.0f, 0.0f};
    mCorners[BottomLeft] = {0.0f, height, packed, 0.0f, 1.0f};
    mCorners[BottomRight] = {width, height, packed, 1.0f, 1.0f};
    SetPosition(position);
}

// Passes the one colour to all four corners.
void Quad::SetColor(const Color& color) { SetColor(color, color, color, color); }

void Quad::SetColor(const Color& topLeft, const Color& topRight, const Color& bottomLeft, const Color& bottomRight)
{
    mCorners[TopLeft].color = topLeft.GetColorABGR();
    mCorners[TopRight].color = topRight.GetColorABGR();
    mCorners[BottomLeft].color = bottomLeft.GetColorABGR();
    mCorners[BottomRight].color = bottomRight.GetColorABGR();
}

void Quad::SetCornerPosition(uint8 corner, const Math::Vector2& position)
{
    // The array holds four corners; a uint8 index cannot be negative, so only the upper bound is
    // checked.
    if (corner >= mCorners.size()) {
        Core::Error::TriggerError(__FILE__, __LINE__, "gwExternalError: Expected corner index to be in range: (0 <= corner <= 3).");
        return;
    }
    // Only the position moves; the corner's colour and texture coordinates stay.
    mCorners[corner].x = position.x;
    mCorners[corner].y = position.y;
}

PixelSpace Quad::GetPixelWidth() const
{
    // For left corners at x -5 and 0 and right corners at 20 and 30, the width is 35.
    const float right = std::max(mCorners[TopRight].x, mCorners[BottomRight].x);
    const float left = std::min(mCorners[TopLeft].x, mCorners[BottomLeft].x);
    return gwImplementation::ToPixelSpace(right - left);
}

PixelSpace Quad::GetPixelHeight() const
{
    const float bottom = std::max(mCorners[BottomLeft].y, mCorners[BottomRight].y);
    const float top = std::min(mCorners[TopLeft].y, mCorners[TopRight].y);
    return gwImplementation::ToPixelSpace(bottom - top);
}

void Quad::OnRender()
{
    // Array order top-left, top-right, bottom-left, bottom-right makes a strip of two triangles
    // covering the quad.
    theTextureManager.BindTexture(BlankTexture());
    gwImplementation::Renderer::RenderVertices(PrimitiveType::TriangleStrip, mCorners.data(), 4);
}

} // namespace Grellwick::Graphics
