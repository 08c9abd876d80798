// Ear-clipping of flat outlines: coverage, winding and degenerate rings.
#include "ferndex/triangulation.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

using Ferndex::Implementation::RingPoint;
using Ferndex::Implementation::TriangulateRing;

namespace {

// Gives twice the signed area of triangle abc; it is positive when a, b, c turn counterclockwise
// with y pointing up: (0,0), (1,0), (0,1) gives 1*1 - 0*0 = 1.
double Turn(const RingPoint& a, const RingPoint& b, const RingPoint& c)
{
    return (b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x);
}

// The shoelace formula; the absolute value makes the result the same for either winding. For
// kSquare the terms are 0, 1, 1, 0, so the sum is 2 and the area is 1.
double PolygonArea(const std::vector<RingPoint>& ring)
{
    double sum = 0.0;
    for (size_t i = 0; i < ring.size(); ++i) {
        const RingPoint& a = ring[i];
        const RingPoint& b = ring[(i + 1) % ring.size()];
        sum += a.x * b.y - b.x * a.y;
    }
    return std::abs(sum) * 0.5;
}

// An even-odd ray test toward +x: each edge that straddles p's y and crosses to the right of p
// flips the result. Edges with both ends at the same y fail the first test, so the division never
// has a zero divisor.
bool IsInside(const std::vector<RingPoint>& ring, const RingPoint& p)
{
    bool inside = false;
    for (size_t i = 0, j = ring.size() - 1; i < ring.size(); j = i++) {
        const RingPoint& a = ring[i];
        const RingPoint& b = ring[j];
        if ((a.y > p.y) != (b.y > p.y) && p.x < (b.x - a.x) * (p.y - a.y) / (b.y - a.y) + a.x) {
            inside = !inside;
        }
    }
    return inside;
}

// The ring is taken by value, so the shared constants are left as they are when the clockwise
// cases are built.
std::vector<RingPoint> Reversed(std::vector<RingPoint> ring)
{
    std::reverse(ring.begin(), ring.end());
    return ring;
}

struct SimpleRingCase {
    std::string name;
    std::vector<RingPoint> ring;
};

const std::vector<RingPoint> kSquare = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
const std::vector<RingPoint> kLShape = {{0, 0}, {2, 0}, {2, 1}, {1, 1}, {1, 2}, {0, 2}};
// A comb: teeth pointing up, so most corners are reflex or block each other.
const std::vector<RingPoint> kComb = {{0, 0}, {7, 0}, {7, 3}, {6, 3}, {6, 1}, {5, 1}, {5, 3}, {4, 3},
                                      {4, 1}, {3, 1}, {3, 3}, {2, 3}, {2, 1}, {1, 1}, {1, 3}, {0, 3}};
// Extra points sit in the middle of straight edges, so some corners are flat.
const std::vector<RingPoint> kEdgeMidpoints = {{0, 0}, {0.5, 0}, {1, 0}, {1, 0.5}, {1, 1}, {0, 1}, {0, 0.5}};
// Points repeat, including a last point equal to the first.
const std::vector<RingPoint> kRepeats = {{0, 0}, {0, 0}, {1, 0}, {1, 1}, {1, 1}, {1, 1}, {0, 1}, {0, 0}};
// A spiral-like concave ring whose first corners are not ears.
const std::vector<RingPoint> kHook = {{0, 0}, {4, 0}, {4, 4}, {1, 4}, {1, 2}, {2, 2}, {2, 3}, {3, 3}, {3, 1}, {0, 1}};

} // namespace

TEST(Triangulation, SimpleRingsAreCoveredExactlyWithOneWinding)
{
    const std::vector<SimpleRingCase> cases = {
        {"square", kSquare},
        {"square clockwise", Reversed(kSquare)},
        {"L shape", kLShape},
        {"L shape clockwise", Reversed(kLShape)},
        {"comb", kComb},
        {"comb clockwise", Reversed(kComb)},
        {"points on edges", kEdgeMidpoints},
        {"repeated points", kRepeats},
        {"hook", kHook},
        {"hook clockwise", Reversed(kHook)},
    };
    for (const SimpleRingCase& test : cases) {
        SCOPED_TRACE(test.name);
        // Each triangle must have in-range indices, run counterclockwise whatever the input
        // winding, and have its centre inside the outline, and together the triangles must add up
        // to the outline's area, so a missing or doubled piece changes the total.
        const std::vector<uint32> indices = TriangulateRing(test.ring);
        ASSERT_EQ(indices.size() % 3, 0u);
        ASSERT_FALSE(indices.empty());
        double total = 0.0;
        for (size_t i = 0; i < indices.size(); i += 3) {
            ASSERT_LT(indices[i], test.ring.size());
            ASSERT_LT(indices[i + 1], test.ring.size());
            ASSERT_LT(indices[i + 2], test.ring.size());
            const RingPoint& a = test.ring[indices[i]];
            const RingPoint& b = test.ring[indices[i + 1]];
            const RingPoint& c = test.ring[indices[i + 2]];
            const double turn = Turn(a, b, c);
            EXPECT_GT(turn, 0.0) << "triangle " << i / 3 << " runs clockwise or is flat";
            total += turn * 0.5;
            const RingPoint centre{(a.x + b.x + c.x) / 3.0, (a.y + b.y + c.y) / 3.0};
            EXPECT_TRUE(IsInside(test.ring, centre)) << "triangle " << i / 3 << " lies outside the outline";
        }
        EXPECT_NEAR(total, PolygonArea(test.ring), 1e-9);
    }
}

TEST(Triangulation, SquareGivesTwoTrianglesOfItsCorners)
{
    // Four corners give two triangles, which is six indices.
    EXPECT_EQ(TriangulateRing(kSquare).size(), 6u);
}

TEST(Triangulation, DegenerateRingsGiveNothing)
{
    EXPECT_TRUE(TriangulateRing({}).empty());
    EXPECT_TRUE(TriangulateRing({{0, 0}}).empty());
    EXPECT_TRUE(TriangulateRing({{0, 0}, {1, 1}}).empty());
    // Repeated points that enclose no area give nothing.
    EXPECT_TRUE(TriangulateRing({{0, 0}, {1, 1}, {1, 1}, {0, 0}}).empty());
    EXPECT_TRUE(TriangulateRing({{0, 0}, {1, 1}, {2, 2}, {3, 3}}).empty()) << "collinear ring";
    EXPECT_TRUE(TriangulateRing({{0, 0}, {2, 0}, {1, 0}}).empty()) << "folded back on itself";
    EXPECT_TRUE(TriangulateRing({{5, 5}, {5, 5}, {5, 5}}).empty());
    const double nan = std::nan("");
    // A NaN coordinate gives an empty result.
    EXPECT_TRUE(TriangulateRing({{nan, 0}, {1, 0}, {1, 1}}).empty());
}

TEST(Triangulation, SelfTouchingAndCrossingRingsDegradeWithoutFault)
{
    // Two squares meeting at one corner, walked as one ring.
    const std::vector<RingPoint> touching = {{0, 0}, {1, 0}, {1, 1}, {2, 1}, {2, 2}, {1, 2}, {1, 1}, {0, 1}};
    // A bow tie: the ring crosses itself in the middle.
    const std::vector<RingPoint> bowTie = {{0, 0}, {2, 2}, {2, 0}, {0, 2}};
    // For these rings only the shape of the output is checked: whole triangles, in-range indices,
    // counterclockwise turns; no area is required for the bow tie.
    for (const auto& ring : {touching, Reversed(touching), bowTie, Reversed(bowTie)}) {
        const std::vector<uint32> indices = TriangulateRing(ring);
        ASSERT_EQ(indices.size() % 3, 0u);
        for (size_t i = 0; i < indices.size(); i += 3) {
            ASSERT_LT(std::max({indices[i], indices[i + 1], indices[i + 2]}), ring.size());
            EXPECT_GT(Turn(ring[indices[i]], ring[indices[i + 1]], ring[indices[i + 2]]), 0.0);
        }
    }
    // Where the ring only touches itself both halves are still covered.
    const std::vector<uint32> indices = TriangulateRing(touching);
    double total = 0.0;
    for (size_t i = 0; i < indices.size(); i += 3) {
        total += Turn(touching[indices[i]], touching[indices[i + 1]], touching[indices[i + 2]]) * 0.5;
    }
    // The two touching unit squares have a total area of 2.
    EXPECT_NEAR(total, 2.0, 1e-9);
}
