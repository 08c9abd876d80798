/*
 * Tests overlap between two bounding volumes, each a circle or an axis-aligned box. Intersects
 * picks a test by the two kinds and turns box sizes into half-extents around the given centres.
 * The getters check the kind and report a mismatch, but still return the shared stored value.
 */
#include "grellwick/game/unstable/gwu_bounding_volume.h"

#include "grellwick/core/gw_error.h"

#include <cmath>

namespace Grellwick::Game {

namespace {

struct Box {
    Math::Vector2 centre;
    float halfWidth;
    float halfHeight;
};

bool CirclesIntersect(const Math::Vector2& a, float radiusA, const Math::Vector2& b, float radiusB)
{
    const float dx = b.x - a.x;
    const float dy = b.y - a.y;
    const float reach = radiusA + radiusB;
    // Squared distances avoid a square root. The strict comparison means circles at (0,0) and
    // (2,0), each of radius 1, do not intersect.
    return reach * reach > dx * dx + dy * dy;
}

bool BoxesIntersect(const Box& a, const Box& b)
{
    // Separated only when a gap exists on an axis. Edges that meet count as overlapping.
    const bool apart = b.centre.x - b.halfWidth > a.centre.x + a.halfWidth || a.centre.x - a.halfWidth > b.centre.x + b.halfWidth ||
                       b.centre.y - b.halfHeight > a.centre.y + a.halfHeight || a.centre.y - a.halfHeight > b.centre.y + b.halfHeight;
    return !apart;
}

bool CircleIntersectsBox(const Math::Vector2& circle, float radius, const Box& box)
{
    // Taking absolute values folds the circle into one quadrant of the box, so one corner case
    // covers all four corners.
    const float dx = std::fabs(circle.x - box.centre.x);
    const float dy = std::fabs(circle.y - box.centre.y);
    // Outside the box grown by the radius, no contact is possible.
    if (dx > box.halfWidth + radius || dy > box.halfHeight + radius) {
        return false;
    }
    // Within the box's span on either axis, and already within reach, the circle touches a side.
    if (dx <= box.halfWidth || dy <= box.halfHeight) {
        return true;
    }
    // Beyond a corner: the circle must reach the corner point.
    const float cornerX = dx - box.halfWidth;
    const float cornerY = dy - box.halfHeight;
    // For example, a box with half-extents 1 by 1 and a circle of radius 1 at (2,2) give a corner
    // distance of (1,1). 2 exceeds 1, so there is no contact.
    return radius * radius >= cornerX * cornerX + cornerY * cornerY;
}

} // namespace

BoundingVolume::BoundingVolume(float radiusOrWidth, float height, const Math::Vector2& offset)
    : mRadiusOrWidth(radiusOrWidth), mHeight(height), mOffset(offset)
{
}

float BoundingVolume::GetRadius() const
{
    if (!IsCircle()) {
        Core::Error::TriggerError(__FILE__, __LINE__, "gwExternalError: This bounding volume is not a circle.");
    }
    return mRadiusOrWidth;
}

float BoundingVolume::GetWidth() const
{
    if (!IsBox()) {
        Core::Error::TriggerError(__FILE__, __LINE__, "gwExternalError: This bounding volume is not a box.");
    }
    return mRadiusOrWidth;
}

float BoundingVolume::GetHeight() const
{
    if (!IsBox()) {
        Core::Error::TriggerError(__FILE__, __LINE__, "gwExternalError: This bounding volume is not a box.");
    }
    return mHeight;
}

bool BoundingVolume::Intersects(const Math::Vector2& centre, const BoundingVolume& other, const Math::Vector2& otherCentre) const
{
    if (IsCircle() && other.IsCircle()) {
        return CirclesIntersect(centre, mRadiusOrWidth, otherCentre, other.mRadiusOrWidth);
    }
    if (IsBox() && other.IsBox()) {
        return BoxesIntersect({centre, mRadiusOrWidth / 2.0f, mHeight / 2.0f},
                              {otherCentre, other.mRadiusOrWidth / 2.0f, other.mHeight / 2.0f});
    }
    if (IsCircle() && other.IsBox()) {
        return CircleIntersectsBox(centre, mRadiusOrWidth, {otherCentre, other.mRadiusOrWidth / 2.0f, other.mHeight / 2.0f});
    }
    if (IsBox() && other.IsCircle()) {
        return CircleIntersectsBox(otherCentre, other.mRadiusOrWidth, {centre, mRadiusOrWidth / 2.0f, mHeight / 2.0f});
    }
    // Reached only when a height that is not a number makes a volume neither kind.
    return false;
}

} // namespace Grellwick::Game
