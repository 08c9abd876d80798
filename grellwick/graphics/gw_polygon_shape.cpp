/*
 * Implements vertex-list shapes: each added vertex takes the graphic's colour in renderer byte
 * order and widens a running bounding box. Drawing checks the count against the primitive type,
 * binds the blank texture and sends the whole vector in one call. BoxShape and CircleShape only
 * set position and colour, then add their vertices through AddVertex.
 */
#include "grellwick/graphics/gw_polygon_shape.h"

#include "grellwick/core/gw_error.h"
#include "grellwick/graphics/gw_texture_manager.h"
#include "grellwick/math/gw_ranged_cast.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace Grellwick::Graphics {

namespace {

// Infinite seeds let the first added vertex set all four bounds.
constexpr float kInfinity = std::numeric_limits<float>::infinity();

// The smallest vertex count each primitive type needs, with the report.
struct VertexMinimum {
    size_t count;
    const char* message;
};

// Each type's minimum count is paired with its report; a value matching no case gets 0, which
// never reports.
VertexMinimum MinimumFor(PrimitiveType type)
{
    switch (type) {
    case PrimitiveType::Triangles:
        return {3, "gwExternalError: Expected at least 3 vertices to be added to a PolygonContainer with type Triangles"};
    case PrimitiveType::TriangleStrip:
        return {3, "gwExternalError: Expected at least 3 vertices to be added to a PolygonContainer with type TriangleStrip"};
    case PrimitiveType::TriangleFan:
        return {3, "gwExternalError: Expected at least 3 vertices to be added to a PolygonContainer with type TriangleFan"};
    case PrimitiveType::Lines:
        return {2, "gwExternalError: Expected at least 2 vertices to be added to a PolygonContainer with type Lines"};
    case PrimitiveType::LineStrip:
        return {2, "gwExternalError: Expected at least 2 vertices to be added to a PolygonContainer with type LineStrip"};
    case PrimitiveType::LineLoop:
        return {3, "gwExternalError: Expected at least 3 vertices to be added to a PolygonContainer with type LineLoop"};
    }
    return {0, ""};
}

} // namespace

// The virtual call inside the constructor runs PolygonShape's own ClearVertices, which seeds the
// bounds.
PolygonShape::PolygonShape(PrimitiveType type) : mPrimitiveType(type) { ClearVertices(); }

void PolygonShape::SetColor(const Color& color)
{
    // Packed once in the ABGR order the vertex layout uses.
    const uint32 packed = color.GetColorABGR();
    for (Vertex2D& vertex : mVertices) {
        vertex.color = packed;
    }
    Graphic::SetColor(color);
}

PixelSpace PolygonShape::GetPixelWidth() const
{
    // The float span is truncated, not rounded: vertices at x 0 and 10.7 give 10.
    return mVertices.empty() ? 0 : gwImplementation::ToPixelSpace(mMaximumX - mMinimumX);
}

PixelSpace PolygonShape::GetPixelHeight() const
{
    return mVertices.empty() ? 0 : gwImplementation::ToPixelSpace(mMaximumY - mMinimumY);
}

void PolygonShape::ClearVertices()
{
    // The empty checks in the size getters keep these infinities away from ToPixelSpace.
    mVertices.clear();
    mMinimumX = kInfinity;
    mMinimumY = kInfinity;
    mMaximumX = -kInfinity;
    mMaximumY = -kInfinity;
}

void PolygonShape::AddVertex(const Math::Vector2& point)
{
    // Texture coordinates are zero, since only the blank texture is drawn.
    mVertices.push_back(Vertex2D{point.x, point.y, mColor.GetColorABGR(), 0.0f, 0.0f});
    mMinimumX = std::min(mMinimumX, point.x);
    mMinimumY = std::min(mMinimumY, point.y);
    mMaximumX = std::max(mMaximumX, point.x);
    mMaximumY = std::max(mMaximumY, point.y);
}

void PolygonShape::CheckVertexCount() const
{
    const VertexMinimum minimum = MinimumFor(mPrimitiveType);
    if (mVertices.size() < minimum.count) {
        Core::Error::TriggerError(__FILE__, __LINE__, "%s", minimum.message);
    }
    // Triangles also need a multiple of three, so two vertices trigger both reports and four
    // trigger only this one.
    if (mPrimitiveType == PrimitiveType::Triangles && mVertices.size() % 3 != 0) {
        Core::Error::TriggerError(
            __FILE__, __LINE__,
            "gwExternalError: Expected vertices to contain a multiple of 3 for a PolygonContainer with type Triangles");
    }
}

void PolygonShape::OnRender()
{
    // An empty shape draws nothing and reports nothing.
    if (mVertices.empty()) {
        return;
    }
    CheckVertexCount();
    theTextureManager.BindTexture(BlankTexture());
    // RangedCast narrows the vector's size to the renderer's 32-bit count.
    gwImplementation::Renderer::RenderVertices(mPrimitiveType, mVertices.data(), Math::RangedCast<uint32>(mVertices.size()));
}

BoxShape::BoxShape(float width, float height, const Color& color, const Math::Vector2& position)
    : PolygonShape(PrimitiveType::TriangleStrip)
{
    SetPosition(position);
    // The colour is set before the vertices so that AddVertex copies it; with no vertices yet,
    // SetColor only stores the graphic's colour.
    SetColor(color);
    // As a strip, bottom-left, top-left, bottom-right and top-right form two triangles covering
    // the rectangle.
    AddVertex({0.0f, height});
    AddVertex({0.0f, 0.0f});
    AddVertex({width, height});
    AddVertex({width, 0.0f});
}

CircleShape::CircleShape(float radius, const Color& color, const Math::Vector2& position, int segments)
    : PolygonShape(PrimitiveType::TriangleFan)
{
    SetPosition(position);
    SetColor(color);
    // The fan's centre is at (radius, radius), so the disc's box starts at (0, 0).
    AddVertex({radius, radius});
    // A count of 0 would divide by zero; it gives the centre alone like a
    // negative count.
    for (int index = 0; segments > 0 && index <= segments; ++index) {
        // The fraction of the segment count times a full turn in radians.
        const float angle = static_cast<float>(index) / static_cast<float>(segments) * 6.2831855f;
        AddVertex({std::cos(angle) * radius + radius, std::sin(angle) * radius + radius});
    }
}

} // namespace Grellwick::Graphics
