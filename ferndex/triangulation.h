#pragma once
// Ear-clipping triangulation of one flat outline without holes, used to fill
// the inside of closed splines.
//
// Output winding: every triangle runs counter-clockwise in the (x, z) plane,
// x as the first axis and z as the second, whatever the winding of the input
// ring. Under the 3D engine's clockwise-front convention those triangles face
// up (+y). Repeated points and points on a straight edge are dropped; a ring
// of fewer than three distinct points, or one with no area, gives nothing; a
// ring that touches or crosses itself still gives triangles, never a fault.

#include "grellwick/core/gw_defines.h"

#include <vector>

namespace Ferndex::Implementation {

struct RingPoint {
    double x = 0.0;
    double y = 0.0;
};

// Indices into the ring, three per triangle.
std::vector<uint32> TriangulateRing(const std::vector<RingPoint>& ring);

} // namespace Ferndex::Implementation
