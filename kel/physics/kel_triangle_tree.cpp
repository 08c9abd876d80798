#include "kel/physics/kel_triangle_tree.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <utility>

namespace Kelvane::Physics {

namespace {

constexpr double kInfinity = std::numeric_limits<double>::infinity();
// Triangles per leaf: a triangle test costs about as much as a box test, and
// fewer, fuller leaves keep the tree small.
constexpr size_t kLeafSize = 4;
// How far every box grows, relative to the largest coordinate it holds plus
// one metre: far above the rounding of the triangle tests, far below the size
// of a triangle.
constexpr double kRelativeMargin = 1e-7;
// A box that the ray enters beyond the best t so far times (1 + this) holds
// no closer or equal hit: the slack covers the rounding of t.
constexpr double kDistanceSlack = 1e-7;
// Corners beyond this size are tested on every query: within it the node
// bounds fit single precision and the sliver measure below stays finite.
constexpr double kLargestTreeCoordinate = 1e30;
// Slivers, whose squared doubled area is below this times the fourth power
// of their longest edge, are tested on every query: rounding moves their
// test answers farther than any margin.
constexpr double kThinnestTreeTriangle = 1e-6;

enum class TriangleUse { Never, InTree, EveryQuery };

double LargestMagnitude(const Vector3d& vector)
{
    return std::max({std::fabs(vector.x), std::fabs(vector.y), std::fabs(vector.z)});
}

bool IsFinite(const Vector3d& vector)
{
    return std::isfinite(vector.x) && std::isfinite(vector.y) && std::isfinite(vector.z);
}

// The nearest single-precision value at or below the value (or above it).
float RoundedDown(double value)
{
    const float rounded = static_cast<float>(value);
    return rounded > value ? std::nextafter(rounded, -std::numeric_limits<float>::infinity()) : rounded;
}
float RoundedUp(double value)
{
    const float rounded = static_cast<float>(value);
    return rounded < value ? std::nextafter(rounded, std::numeric_limits<float>::infinity()) : rounded;
}

// The record the brute-force loop builds for triangle k: corners 3k, 3k+2,
// 3k+1, so that its normal is (b - a) x (c - a).
Triangle MakeTriangle(const MeshShape& mesh, size_t index)
{
    return Triangle(mesh.positions[3 * index], mesh.positions[3 * index + 2], mesh.positions[3 * index + 1]);
}

TriangleUse ChooseUse(const Triangle& triangle)
{
    const Vector3d& normal = triangle.normal;
    // Every triangle test is one-sided through this normal: with a zero or
    // not-a-number normal none of them ever counts the triangle.
    if (std::isnan(normal.x) || std::isnan(normal.y) || std::isnan(normal.z) ||
        (normal.x == 0.0 && normal.y == 0.0 && normal.z == 0.0)) {
        return TriangleUse::Never;
    }
    for (const Vector3d& corner : {triangle.a, triangle.b, triangle.c}) {
        // Also true for infinite and not-a-number coordinates.
        if (!(LargestMagnitude(corner) <= kLargestTreeCoordinate)) {
            return TriangleUse::EveryQuery;
        }
    }
    const double longest =
        std::max({triangle.ab.LengthSquared(), triangle.ac.LengthSquared(), (triangle.c - triangle.b).LengthSquared()});
    if (!(normal.LengthSquared() >= kThinnestTreeTriangle * longest * longest)) {
        return TriangleUse::EveryQuery;
    }
    return TriangleUse::InTree;
}

// A ray set up for many box tests. On an axis that it crosses it keeps the
// reciprocal of its direction component and which bound it meets first; on
// an axis that it runs along (a component too small to divide by) it can
// only stay inside the slab or outside it.
class RaySlabs {
public:
    RaySlabs(const Vector3d& origin, const Vector3d& direction)
    {
        // The triangle test rounds relative to the ray's origin too.
        const double margin = kRelativeMargin * (1.0 + LargestMagnitude(origin));
        AddAxis(0, origin.x, direction.x, margin);
        AddAxis(1, origin.y, direction.y, margin);
        AddAxis(2, origin.z, direction.z, margin);
    }

    // The t at which the ray enters the box (bounds[0] the minimum,
    // bounds[1] the maximum) grown by the ray's margin; false when it misses
    // the box or meets it only behind its origin.
    bool Enter(const float bounds[2][3], double& entry) const
    {
        for (int index = 0; index < mAlongCount; ++index) {
            const Along& along = mAlong[index];
            if (bounds[0][along.axis] > along.highest || bounds[1][along.axis] < along.lowest) {
                return false;
            }
        }
        double nearest = 0.0;
        double farthest = kInfinity;
        for (int index = 0; index < mAcrossCount; ++index) {
            const Across& across = mAcross[index];
            const double enter = (bounds[across.nearSide][across.axis] + across.nearShift) * across.inverse;
            const double leave = (bounds[1 - across.nearSide][across.axis] + across.farShift) * across.inverse;
            nearest = std::max(nearest, enter);
            farthest = std::min(farthest, leave);
        }
        entry = nearest;
        return nearest <= farthest && nearest < kInfinity;
    }

private:
    struct Across {
        int axis;
        // 0 when the ray meets the minimum first, 1 for the maximum.
        int nearSide;
        double nearShift;
        double farShift;
        double inverse;
    };
    struct Along {
        int axis;
        double lowest;
        double highest;
    };

    void AddAxis(int axis, double origin, double direction, double margin)
    {
        const double inverse = 1.0 / direction;
        if (!std::isfinite(inverse)) {
            mAlong[mAlongCount++] = {axis, origin - margin, origin + margin};
        }
        else if (inverse > 0.0) {
            mAcross[mAcrossCount++] = {axis, 0, -origin - margin, -origin + margin, inverse};
        }
        else {
            mAcross[mAcrossCount++] = {axis, 1, -origin + margin, -origin - margin, inverse};
        }
    }

    Across mAcross[3];
    Along mAlong[3];
    int mAcrossCount = 0;
    int mAlongCount = 0;
};

} // namespace

struct TriangleTree::BuildItem {
    // Twice the centre of the triangle's box: only the order of centres matters.
    double center[3];
    uint32 triangle;
};

TriangleTree::TriangleTree(const MeshShape& mesh)
{
    std::vector<BuildItem> items;
    std::vector<uint32> everyQuery;
    // Triangles are numbered in 32 bits; a mesh with more would not fit in memory.
    const size_t triangleCount = std::min<size_t>(mesh.GetTriangleCount(), UINT32_MAX);
    for (size_t index = 0; index < triangleCount; ++index) {
        const Triangle triangle = MakeTriangle(mesh, index);
        switch (ChooseUse(triangle)) {
        case TriangleUse::InTree: {
            const Box box = GrownBox(triangle);
            const Vector3d center = box.minimum + box.maximum;
            items.push_back({{center.x, center.y, center.z}, static_cast<uint32>(index)});
            break;
        }
        case TriangleUse::EveryQuery: everyQuery.push_back(static_cast<uint32>(index)); break;
        case TriangleUse::Never: break;
        }
    }

    mRecords.reserve(items.size() + everyQuery.size());
    mTriangles.reserve(items.size() + everyQuery.size());
    if (!items.empty()) {
        mNodePairs.reserve(items.size() / kLeafSize + 1);
        mNodePairs.resize(1);
        BuildNode(mesh, items, 0, 0, items.size(), 0);
    }
    mTreeRecordCount = mRecords.size();
    for (const uint32 index : everyQuery) {
        AddRecord(mesh, index);
    }
}

TriangleTree::Box TriangleTree::AddRecord(const MeshShape& mesh, size_t triangle)
{
    const Triangle record = MakeTriangle(mesh, triangle);
    mRecords.push_back({record.a, record.ab, record.ac, record.normal});
    mTriangles.push_back(static_cast<uint32>(triangle));
    return GrownBox(record);
}

void TriangleTree::BuildNode(const MeshShape& mesh, std::vector<BuildItem>& items, uint32 nodeIndex, size_t begin,
    size_t end, size_t depth)
{
    const size_t count = end - begin;
    if (count <= kLeafSize || depth == kMaxDepth) {
        const uint32 start = static_cast<uint32>(mRecords.size());
        Box box = AddRecord(mesh, items[begin].triangle);
        for (size_t item = begin + 1; item < end; ++item) {
            box = Union(box, AddRecord(mesh, items[item].triangle));
        }
        GetNode(nodeIndex) = {{{RoundedDown(box.minimum.x), RoundedDown(box.minimum.y), RoundedDown(box.minimum.z)},
                                 {RoundedUp(box.maximum.x), RoundedUp(box.maximum.y), RoundedUp(box.maximum.z)}},
            start, static_cast<uint32>(count)};
        return;
    }

    // Split at the median centre along the axis where the centres spread
    // most, on a whole number of leaves, so that every leaf but one is full
    // and the depth stays logarithmic whatever the geometry.
    double lowest[3] = {items[begin].center[0], items[begin].center[1], items[begin].center[2]};
    double highest[3] = {lowest[0], lowest[1], lowest[2]};
    for (size_t item = begin + 1; item < end; ++item) {
        for (int coordinate = 0; coordinate < 3; ++coordinate) {
            lowest[coordinate] = std::min(lowest[coordinate], items[item].center[coordinate]);
            highest[coordinate] = std::max(highest[coordinate], items[item].center[coordinate]);
        }
    }
    int axis = 0;
    for (int other = 1; other < 3; ++other) {
        if (highest[other] - lowest[other] > highest[axis] - lowest[axis]) {
            axis = other;
        }
    }
    const size_t leaves = (count + kLeafSize - 1) / kLeafSize;
    const size_t middle = begin + (leaves / 2) * kLeafSize;
    // Ties go by the other axes, then by triangle: on a grid a whole row of
    // centres ties, and an arbitrary half of it would overlap both sides.
    const int order[3] = {axis, (axis + 1) % 3, (axis + 2) % 3};
    std::nth_element(items.begin() + static_cast<std::ptrdiff_t>(begin),
        items.begin() + static_cast<std::ptrdiff_t>(middle), items.begin() + static_cast<std::ptrdiff_t>(end),
        [&order](const BuildItem& left, const BuildItem& right) {
            for (const int key : order) {
                if (left.center[key] != right.center[key]) {
                    return left.center[key] < right.center[key];
                }
            }
            return left.triangle < right.triangle;
        });

    const uint32 firstChild = static_cast<uint32>(2 * mNodePairs.size());
    mNodePairs.emplace_back();
    BuildNode(mesh, items, firstChild, begin, middle, depth + 1);
    BuildNode(mesh, items, firstChild + 1, middle, end, depth + 1);
    const Node& first = GetNode(firstChild);
    const Node& second = GetNode(firstChild + 1);
    Node& node = GetNode(nodeIndex);
    for (int coordinate = 0; coordinate < 3; ++coordinate) {
        node.bounds[0][coordinate] = std::min(first.bounds[0][coordinate], second.bounds[0][coordinate]);
        node.bounds[1][coordinate] = std::max(first.bounds[1][coordinate], second.bounds[1][coordinate]);
    }
    node.start = firstChild;
    node.count = 0;
}

bool TriangleTree::CastRay(const Vector3d& origin, const Vector3d& direction, RayHit& hit) const
{
    if (!IsFinite(origin) || !IsFinite(direction)) {
        return false;
    }
    const RaySlabs slabs(origin, direction);
    NearestTriangle nearest;
    size_t nearestRecord = 0;
    Vector3d nearestPoint;
    const auto testRecords = [&](size_t begin, size_t end) {
        for (size_t record = begin; record < end; ++record) {
            const RayRecord& triangle = mRecords[record];
            Vector3d point;
            double t = 0.0;
            if (RayTriangleIntersection(origin, direction, triangle.a, triangle.ab, triangle.ac, triangle.normal,
                    point, t) &&
                t > 0.0 && nearest.IsImprovedBy(t, mTriangles[record])) {
                nearest.Take(t, mTriangles[record]);
                nearestRecord = record;
                nearestPoint = point;
            }
        }
    };

    // Nodes still to visit with the t at which the ray enters them, the
    // nearest on top. Each visit pops one and pushes at most two: one more a
    // level.
    struct Pending {
        uint32 node;
        double entry;
    };
    Pending pending[kMaxDepth + 2];
    size_t pendingCount = 0;
    double rootEntry = 0.0;
    if (!mNodePairs.empty() && slabs.Enter(GetNode(0).bounds, rootEntry)) {
        pending[pendingCount++] = {0, rootEntry};
    }
    while (pendingCount > 0) {
        const Pending current = pending[--pendingCount];
        if (nearest.found && current.entry > nearest.distance * (1.0 + kDistanceSlack)) {
            continue;
        }
        const Node& node = GetNode(current.node);
        if (node.count > 0) {
            testRecords(node.start, node.start + node.count);
            continue;
        }
        Pending first = {node.start, 0.0};
        Pending second = {node.start + 1, 0.0};
        const Node& firstNode = GetNode(first.node);
        const Node& secondNode = GetNode(second.node);
        const bool entersFirst = slabs.Enter(firstNode.bounds, first.entry);
        const bool entersSecond = slabs.Enter(secondNode.bounds, second.entry);
        if (entersFirst && entersSecond) {
            // The nearer child goes on top: its hits cull more of the other.
            if (first.entry < second.entry) {
                std::swap(first, second);
            }
            pending[pendingCount++] = first;
            pending[pendingCount++] = second;
        }
        else if (entersFirst || entersSecond) {
            pending[pendingCount++] = entersFirst ? first : second;
        }
    }
    testRecords(mTreeRecordCount, mRecords.size());

    if (!nearest.found) {
        return false;
    }
    hit.triangle = nearest.triangle;
    hit.t = nearest.distance;
    hit.point = nearestPoint;
    hit.unitNormal = Grellwick::Math::Vector3Normalized(mRecords[nearestRecord].normal);
    return true;
}

bool TriangleTree::Overlaps(const Node& node, const Box& box)
{
    // False for any not-a-number bound of the box.
    return node.bounds[0][0] <= box.maximum.x && node.bounds[0][1] <= box.maximum.y &&
        node.bounds[0][2] <= box.maximum.z && box.minimum.x <= node.bounds[1][0] &&
        box.minimum.y <= node.bounds[1][1] && box.minimum.z <= node.bounds[1][2];
}

TriangleTree::Box TriangleTree::Union(const Box& a, const Box& b)
{
    return {
        {std::min(a.minimum.x, b.minimum.x), std::min(a.minimum.y, b.minimum.y), std::min(a.minimum.z, b.minimum.z)},
        {std::max(a.maximum.x, b.maximum.x), std::max(a.maximum.y, b.maximum.y), std::max(a.maximum.z, b.maximum.z)}};
}

TriangleTree::Box TriangleTree::GrownBox(const Triangle& triangle)
{
    return Grown(Union(Union({triangle.a, triangle.a}, {triangle.b, triangle.b}), {triangle.c, triangle.c}));
}

TriangleTree::Box TriangleTree::Grown(const Box& box)
{
    const double margin =
        kRelativeMargin * (1.0 + std::max(LargestMagnitude(box.minimum), LargestMagnitude(box.maximum)));
    const Vector3d grow = {margin, margin, margin};
    return {box.minimum - grow, box.maximum + grow};
}

} // namespace Kelvane::Physics

