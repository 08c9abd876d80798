#pragma once
// A 2D collision volume of an entity: a circle or an axis-aligned box,
// centred at an offset from the entity's position. A volume with a height
// above 0 is a box; otherwise the first value is a circle's radius.

#include "grellwick/math/gw_vector.h"

namespace Grellwick::Game {

class BoundingVolume {
public:
    // Pixels. A height of 0 or less makes a circle of the radius.
    BoundingVolume(float radiusOrWidth, float height, const Math::Vector2& offset = {});
    static BoundingVolume Circle(float radius, const Math::Vector2& offset = {}) { return {radius, 0.0f, offset}; }
    static BoundingVolume Box(float width, float height, const Math::Vector2& offset = {}) { return {width, height, offset}; }

    // A height that is not a number makes the volume neither, and it then
    // intersects nothing.
    bool IsBox() const { return mHeight > 0.0f; }
    bool IsCircle() const { return mHeight <= 0.0f; }

    // Asking for another kind's measure is reported; the stored value is
    // answered all the same.
    float GetRadius() const;
    float GetWidth() const;
    float GetHeight() const;
    const Math::Vector2& GetOffset() const { return mOffset; }

    // Both centres in world space (entity position plus offset). Circles that
    // only touch do not intersect; boxes that only touch do.
    bool Intersects(const Math::Vector2& centre, const BoundingVolume& other, const Math::Vector2& otherCentre) const;

private:
    float mRadiusOrWidth;
    float mHeight;
    Math::Vector2 mOffset;
};

} // namespace Grellwick::Game
