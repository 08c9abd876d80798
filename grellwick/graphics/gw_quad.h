#pragma once
// A rectangle of four independently placed and coloured corners, drawn over
// the built-in white texture as one triangle strip.

#include "grellwick/graphics/gw_graphic.h"
#include "grellwick/graphics/gw_renderer.h"

#include <array>

namespace Grellwick::Graphics {

class Quad : public Graphic {
public:
    enum Corner : uint8 { TopLeft = 0, TopRight = 1, BottomLeft = 2, BottomRight = 3 };

    // The corners take the colour; the graphic's own colour stays white.
    Quad(float width, float height, const Color& color, const Math::Vector2& position);

    // Recolours the four corners; the graphic's own colour is unchanged.
    void SetColor(const Color& color) override;
    // From the leftmost of the left corners to the rightmost of the right ones.
    PixelSpace GetPixelWidth() const override;
    // From the highest of the top corners to the lowest of the bottom ones.
    PixelSpace GetPixelHeight() const override;
    void OnRender() override;

    virtual void SetColor(const Color& topLeft, const Color& topRight, const Color& bottomLeft, const Color& bottomRight);
    // A corner index above 3 is reported and moves nothing.
    void SetCornerPosition(uint8 corner, const Math::Vector2& position);

    const std::array<Vertex2D, 4>& GetCorners() const { return mCorners; }

private:
    std::array<Vertex2D, 4> mCorners;
};

} // namespace Grellwick::Graphics
