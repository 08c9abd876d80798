#include "ferndex/triangulation.h"

#include <cstddef>

namespace Ferndex::Implementation {
namespace {

// One corner of the ring still being clipped, linked to its neighbours.
struct RingVertex {
    uint32 index = 0;
    RingPoint point;
    size_t previous = 0;
    size_t next = 0;
};

// Twice the signed area of the triangle a, b, c: positive when a, b, c run
// counter-clockwise, zero when they lie on one line.
double Turn(const RingPoint& a, const RingPoint& b, const RingPoint& c)
{
    return (b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x);
}

bool SamePosition(const RingPoint& a, const RingPoint& b) { return a.x == b.x && a.y == b.y; }

double TwiceSignedArea(const std::vector<RingVertex>& vertices)
{
    double sum = 0.0;
    for (size_t i = 0; i < vertices.size(); ++i) {
        const RingPoint& a = vertices[i].point;
        const RingPoint& b = vertices[(i + 1) % vertices.size()].point;
        sum += a.x * b.y - b.x * a.y;
    }
    return sum;
}

// The ring without consecutive repeated points, the closing repeat included.
std::vector<RingVertex> DistinctCorners(const std::vector<RingPoint>& ring)
{
    std::vector<RingVertex> vertices;
    vertices.reserve(ring.size());
    for (size_t i = 0; i < ring.size(); ++i) {
        if (!vertices.empty() && SamePosition(vertices.back().point, ring[i])) {
            continue;
        }
        vertices.push_back(RingVertex{static_cast<uint32>(i), ring[i], 0, 0});
    }
    while (vertices.size() > 1 && SamePosition(vertices.back().point, vertices.front().point)) {
        vertices.pop_back();
    }
    return vertices;
}

// Links the corners into a counter-clockwise circle.
void LinkCounterClockwise(std::vector<RingVertex>& vertices, bool reverse)
{
    const size_t count = vertices.size();
    for (size_t i = 0; i < count; ++i) {
        const size_t after = (i + 1) % count;
        const size_t before = (i + count - 1) % count;
        vertices[i].next = reverse ? before : after;
        vertices[i].previous = reverse ? after : before;
    }
}

class EarClipper {
public:
    explicit EarClipper(std::vector<RingVertex> vertices) : mVertices(std::move(vertices)), mRemaining(mVertices.size()) {}

    std::vector<uint32> Clip()
    {
        size_t current = 0;
        size_t visitedWithoutProgress = 0;
        bool ignoreBlockers = false;
        while (mRemaining >= 3) {
            const size_t previous = mVertices[current].previous;
            const size_t next = mVertices[current].next;
            const double turn = Turn(Point(previous), Point(current), Point(next));
            if (turn == 0.0) {
                // A corner on a straight edge or the tip of a zero-width spike
                // encloses nothing; dropping it changes no area.
                Unlink(current);
                current = previous;
                visitedWithoutProgress = 0;
                continue;
            }
            if (turn > 0.0 && (ignoreBlockers || !IsBlocked(previous, current, next))) {
                mTriangles.insert(mTriangles.end(), {Index(previous), Index(current), Index(next)});
                Unlink(current);
                current = next;
                visitedWithoutProgress = 0;
                ignoreBlockers = false;
                continue;
            }
            current = next;
            if (++visitedWithoutProgress > mRemaining) {
                // No clean ear is left: the ring touches or crosses itself.
                // Clip the next convex corner anyway so the outline is still
                // covered; stop when not even a convex corner is left.
                if (ignoreBlockers) {
                    break;
                }
                ignoreBlockers = true;
                visitedWithoutProgress = 0;
            }
        }
        return std::move(mTriangles);
    }

private:
    const RingPoint& Point(size_t vertex) const { return mVertices[vertex].point; }
    uint32 Index(size_t vertex) const { return mVertices[vertex].index; }

    void Unlink(size_t vertex)
    {
        mVertices[mVertices[vertex].previous].next = mVertices[vertex].next;
        mVertices[mVertices[vertex].next].previous = mVertices[vertex].previous;
        --mRemaining;
    }

    // Only a reflex or flat corner can lie inside an ear of a simple ring; a
    // corner at the same position as one of the ear's corners is the ring
    // touching itself there and does not block.
    bool IsBlocked(size_t a, size_t b, size_t c) const
    {
        const RingPoint& pa = Point(a);
        const RingPoint& pb = Point(b);
        const RingPoint& pc = Point(c);
        for (size_t other = mVertices[c].next; other != a; other = mVertices[other].next) {
            const RingPoint& p = Point(other);
            if (SamePosition(p, pa) || SamePosition(p, pb) || SamePosition(p, pc)) {
                continue;
            }
            const bool isConvex = Turn(Point(mVertices[other].previous), p, Point(mVertices[other].next)) > 0.0;
            if (!isConvex && Turn(pa, pb, p) >= 0.0 && Turn(pb, pc, p) >= 0.0 && Turn(pc, pa, p) >= 0.0) {
                return true;
            }
        }
        return false;
    }

    std::vector<RingVertex> mVertices;
    size_t mRemaining;
    std::vector<uint32> mTriangles;
};

} // namespace

std::vector<uint32> TriangulateRing(const std::vector<RingPoint>& ring)
{
    std::vector<RingVertex> vertices = DistinctCorners(ring);
    if (vertices.size() < 3) {
        return {};
    }
    const double area = TwiceSignedArea(vertices);
    if (area == 0.0) {
        return {};
    }
    LinkCounterClockwise(vertices, area < 0.0);
    return EarClipper(std::move(vertices)).Clip();
}

} // namespace Ferndex::Implementation
