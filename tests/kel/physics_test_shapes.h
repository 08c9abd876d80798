#pragma once
// Shapes and placements shared by the physics tests.

#include "kel/physics/kel_collision.h"
#include "support/test_support.h"

#include <memory>

namespace PhysicsTestShapes {

using Kelvane::Physics::BoundingVolume;
using Kelvane::Physics::Matrix4d;
using Kelvane::Physics::Vector3d;

// Placements are double precision in the physics.
inline Matrix4d Translation(double x, double y, double z) { return VellmaraTest::Translation<double>(x, y, z); }

// A square floor in the plane y = height, from -halfSize to +halfSize in x and
// z, split into cells x cells quads; every triangle faces up (its
// (b - a) x (c - a) points to +y), so it can be hit from above only.
inline Kelvane::Physics::MeshShape Floor(double halfSize, int cells = 1, double height = 0.0)
{
    Kelvane::Physics::MeshShape mesh;
    const double step = 2.0 * halfSize / cells;
    for (int row = 0; row < cells; ++row) {
        for (int column = 0; column < cells; ++column) {
            const double x0 = -halfSize + column * step;
            const double z0 = -halfSize + row * step;
            const Vector3d corners[6] = {{x0, height, z0}, {x0, height, z0 + step}, {x0 + step, height, z0},
                {x0 + step, height, z0 + step}, {x0 + step, height, z0}, {x0, height, z0 + step}};
            for (const Vector3d& corner : corners) {
                mesh.indices.push_back(static_cast<uint32>(mesh.positions.size()));
                mesh.positions.push_back(corner);
            }
        }
    }
    return mesh;
}

inline std::unique_ptr<BoundingVolume> Sphere(const Vector3d& center, double radius)
{
    return std::make_unique<BoundingVolume>(Kelvane::Physics::SphereShape{center, radius});
}

} // namespace PhysicsTestShapes
