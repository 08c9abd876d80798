#pragma once
// Untextured 2D shapes drawn through the renderer's vertex path over the
// built-in white texture: a list of coloured vertices of one primitive type
// with its bounding box, and its two ready-made forms, a filled box and a
// filled disc. Positions are pixels in the shape's own space.

#include "grellwick/graphics/gw_graphic.h"
#include "grellwick/graphics/gw_renderer.h"

#include <vector>

namespace Grellwick::Graphics {

class PolygonShape : public Graphic {
public:
    explicit PolygonShape(PrimitiveType type = PrimitiveType::Triangles);

    // Recolours every vertex, then the graphic.
    void SetColor(const Color& color) override;
    // The bounding box of the vertices; 0 without vertices.
    PixelSpace GetPixelWidth() const override;
    PixelSpace GetPixelHeight() const override;
    // Too few vertices for the primitive type are reported; the shape is
    // drawn anyway.
    void OnRender() override;

    virtual void ClearVertices();
    // The vertex takes the graphic's current colour.
    virtual void AddVertex(const Math::Vector2& point);

    PrimitiveType GetPrimitiveType() const { return mPrimitiveType; }
    const std::vector<Vertex2D>& GetVertices() const { return mVertices; }

private:
    void CheckVertexCount() const;

    std::vector<Vertex2D> mVertices;
    PrimitiveType mPrimitiveType;
    float mMinimumX;
    float mMinimumY;
    float mMaximumX;
    float mMaximumY;
};

// A filled width x height rectangle whose top-left corner is at the position.
class BoxShape : public PolygonShape {
public:
    BoxShape(float width, float height, const Color& color, const Math::Vector2& position);
};

// A filled disc of the radius made of segments triangles; its box runs from
// the position to the position plus twice the radius. Fewer than one segment
// leaves the centre alone.
class CircleShape : public PolygonShape {
public:
    CircleShape(float radius, const Color& color, const Math::Vector2& position, int segments);
};

} // namespace Grellwick::Graphics
