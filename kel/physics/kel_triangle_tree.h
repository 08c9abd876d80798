#pragma once
// A bounding volume hierarchy over the triangles of a mesh volume, so that a
// ray or a contact test looks at the few triangles near it instead of every
// triangle of a racetrack. Built once with the mesh (the volume owns it and
// builds a new one whenever its mesh is replaced) and never changed after.
//
// The answers are those of testing every triangle in mesh order: the same
// triangle tests on the same values, computed once at build time, the
// nearest hit kept and, on equal distances, the triangle that comes first in
// the mesh. Boxes are grown by a small margin so that no triangle that the
// exact test would accept, rounding included, is culled. Triangles that no
// test can ever count (zero or not-a-number normal) are left out; slivers and
// triangles with huge or non-finite corners, whose test answers no margin
// bounds, are tested on every query instead of being placed in the tree.

#include "grellwick/core/gw_defines.h"
#include "kel/physics/kel_collision.h"

#include <cstddef>
#include <vector>

namespace Kelvane::Physics {

// The nearest of a series of candidates that arrive in no particular order;
// equal distances go to the triangle that comes first in the mesh, as a loop
// over the triangles in order keeps them.
struct NearestTriangle {
    bool found = false;
    double distance = 0.0;
    size_t triangle = 0;

    bool IsImprovedBy(double candidateDistance, size_t candidateTriangle) const
    {
        return !found || candidateDistance < distance ||
            (candidateDistance == distance && candidateTriangle < triangle);
    }
    void Take(double candidateDistance, size_t candidateTriangle)
    {
        found = true;
        distance = candidateDistance;
        triangle = candidateTriangle;
    }
};

class TriangleTree {
public:
    // No triangles.
    TriangleTree() = default;
    explicit TriangleTree(const MeshShape& mesh);

    struct RayHit {
        size_t triangle = 0;
        // In units of the direction's length.
        double t = 0.0;
        Vector3d point;
        // The face normal (b - a) x (c - a) of the triangle hit, normalised.
        Vector3d unitNormal;
    };

    // The nearest hit with t > 0 of the one-sided RayTriangleIntersection
    // against the mesh's triangles, in the mesh's own space. Stops as soon as
    // no closer hit is possible. A ray with a non-finite origin or direction
    // hits nothing.
    bool CastRay(const Vector3d& origin, const Vector3d& direction, RayHit& hit) const;

    // Calls visit(triangle index) for every triangle that may touch the box
    // (and some that do not), each once, in no particular order.
    template <typename Visit> void ForEachTriangleNear(const Vector3d& minimum, const Vector3d& maximum,
        Visit&& visit) const;

private:
    struct Box {
        Vector3d minimum;
        Vector3d maximum;
    };
    // Single-precision bounds rounded outwards: half the size of double
    // ones, so that more of the tree stays in the caches.
    struct Node {
        // The minimum, then the maximum.
        float bounds[2][3];
        // A leaf (count > 0) holds records [start, start + count); an inner
        // node's children are the nodes start and start + 1.
        uint32 start;
        uint32 count;
    };
    // Siblings side by side in one cache line: a visit reads both. Node
    // 2k + i is pair k's node i; the root is node 0 (node 1 stays unused).
    struct alignas(64) NodePair {
        Node nodes[2];
    };
    // What the ray test reads of the mesh's Triangle record.
    struct RayRecord {
        Vector3d a;
        Vector3d ab;
        Vector3d ac;
        Vector3d normal;
    };
    struct BuildItem;

    // Deeper than any tree the build makes: it halves the triangles on every
    // level and ends a branch that reaches the limit with one leaf.
    static constexpr size_t kMaxDepth = 60;

    void BuildNode(const MeshShape& mesh, std::vector<BuildItem>& items, uint32 nodeIndex, size_t begin, size_t end,
        size_t depth);
    // Appends the triangle's record; returns the triangle's grown box.
    Box AddRecord(const MeshShape& mesh, size_t triangle);
    static bool Overlaps(const Node& node, const Box& box);
    static Box Union(const Box& a, const Box& b);
    // The box grown by its margin.
    static Box Grown(const Box& box);
    // The triangle's box grown by its margin: the tree's boxes hold these.
    static Box GrownBox(const Triangle& triangle);

    const Node& GetNode(uint32 index) const { return mNodePairs[index / 2].nodes[index % 2]; }
    Node& GetNode(uint32 index) { return mNodePairs[index / 2].nodes[index % 2]; }

    std::vector<NodePair> mNodePairs;
    // The tree's triangles in leaf order, then those every query tests; the
    // mesh's number of each record's triangle beside it.
    std::vector<RayRecord> mRecords;
    std::vector<uint32> mTriangles;
    size_t mTreeRecordCount = 0;
};

template <typename Visit>
void TriangleTree::ForEachTriangleNear(const Vector3d& minimum, const Vector3d& maximum, Visit&& visit) const
{
    const Box query = Grown({minimum, maximum});
    // Each visit pops one node and pushes at most two: one more a level.
    uint32 pending[kMaxDepth + 2];
    size_t pendingCount = 0;
    if (!mNodePairs.empty()) {
        pending[pendingCount++] = 0;
    }
    while (pendingCount > 0) {
        const Node& node = GetNode(pending[--pendingCount]);
        if (!Overlaps(node, query)) {
            continue;
        }
        if (node.count == 0) {
            pending[pendingCount++] = node.start;
            pending[pendingCount++] = node.start + 1;
            continue;
        }
        for (size_t record = node.start; record < node.start + node.count; ++record) {
            visit(static_cast<size_t>(mTriangles[record]));
        }
    }
    for (size_t record = mTreeRecordCount; record < mTriangles.size(); ++record) {
        visit(static_cast<size_t>(mTriangles[record]));
    }
}

} // namespace Kelvane::Physics
