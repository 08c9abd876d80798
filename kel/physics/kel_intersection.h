#pragma once
// The one dispatcher for every shape-against-shape question of the physics:
// body contacts and ray casts alike. A fixed 7 x 7 table of tests indexed by
// the two volume kinds; twelve entries are adapters that run the mirrored test
// and swap its result; a pair without a test is logged once and never touches.

#include "kel/physics/kel_collision.h"

namespace Grellwick::Core {
class Logger;
}

namespace Kelvane::Physics {

// True when the pair's test found a hit; the report is written only then,
// with objects A and B null (the caller fills them), the two volumes, the
// normal from B towards A and both points in world space.
bool TestIntersection(const Matrix4d& objectToWorldA, const BoundingVolume& volumeA, const Matrix4d& objectToWorldB,
    const BoundingVolume& volumeB, CollisionReport& report);

// Appends the volume kind's name to the log entry being written.
void WriteVolumeTypeName(Grellwick::Core::Logger& log, const BoundingVolume& volume);

} // namespace Kelvane::Physics
