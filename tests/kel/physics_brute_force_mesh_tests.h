/*
 * Each function maps shape A into mesh B's local space with RelativeTransform, walks every
 * triangle in order and keeps the nearest candidate that lies strictly on the front side of its
 * face. Only the winning point and normal are mapped back to world space, through B's transform.
 * Report fills the shared CollisionReport and returns true, so each function ends with return
 * Report(...) on a hit and a plain false otherwise. On a tie the earliest triangle is kept,
 * because a later one must be strictly nearer to replace it.
 */
#pragma once
// The mesh pair tests as loops over every triangle in mesh order: the
// reference that the triangle tree's answers must equal to the last bit.
// Same arguments and report as the pair tests of TestIntersection (shape A,
// mesh B); they answer false, report untouched, when nothing is hit.

#include "kel/physics/kel_collision.h"

namespace PhysicsBruteForce {

using namespace Kelvane::Physics;
using Grellwick::Math::CrossProductCopy;
using Grellwick::Math::DotProduct;
using Grellwick::Math::TransformDirection;
using Grellwick::Math::TransformPoint;
using Grellwick::Math::Vector3Normalized;

// Combines A's object-to-world matrix with the inverse of B's. The functions below use the product
// to carry A's local points and directions into B's local space, where the mesh positions live.
inline Matrix4d RelativeTransform(const Matrix4d& objectToWorldA, const Matrix4d& objectToWorldB)
{
    Matrix4d worldToB;
    Grellwick::Math::FastInverse(objectToWorldB, worldToB);
    return Grellwick::Math::MultiplyMatricesCopy(objectToWorldA, worldToB);
}

inline bool Report(CollisionReport& report, const BoundingVolume& volumeA, const BoundingVolume& volumeB,
    const Vector3d& normal, const Vector3d& pointOnA, const Vector3d& pointOnB)
{
    // The body pointers are cleared because these functions only see volumes. The volumes are
    // stored by address, so they must outlive any use of the report.
    report.objectA = nullptr;
    report.objectB = nullptr;
    report.volumeA = &volumeA;
    report.volumeB = &volumeB;
    report.normal = normal;
    report.pointOnA = pointOnA;
    report.pointOnB = pointOnB;
    return true;
}

// Triangle i reads positions 3i, 3i+1 and 3i+2 directly, so the mesh is walked as a flat list of
// corners. Nothing is bounds-checked here; the loops keep the triangle index below
// GetTriangleCount().
inline const Vector3d& Corner(const MeshShape& mesh, size_t triangle, int corner)
{
    return mesh.positions[3 * triangle + static_cast<size_t>(corner)];
}

inline bool RayMesh(const Matrix4d& objectToWorldA, const BoundingVolume& volumeA, const Matrix4d& objectToWorldB,
    const BoundingVolume& volumeB, CollisionReport& report)
{
    const RayShape& ray = volumeA.Get<RayShape>();
    const MeshShape& mesh = volumeB.Get<MeshShape>();
    const Matrix4d rayToMesh = RelativeTransform(objectToWorldA, objectToWorldB);
    const Vector3d origin = TransformPoint(rayToMesh, ray.origin);
    const Vector3d direction = TransformDirection(rayToMesh, ray.direction);

    bool found = false;
    double bestT = 0.0;
    Vector3d bestPoint;
    Vector3d bestNormal;
    for (size_t index = 0; index < mesh.GetTriangleCount(); ++index) {
        // Corners go in as 0, 2, 1. With the triangle's normal taken as ac x ab, this makes it (c1
        // - c0) x (c2 - c0), the same face normal the sphere and capsule loops build.
        const Triangle triangle(Corner(mesh, index, 0), Corner(mesh, index, 2), Corner(mesh, index, 1));
        Vector3d point;
        double t = 0.0;
        // t > 0 drops hits at or behind the origin, and the strict t < bestT keeps the first
        // triangle on a tie.
        if (RayTriangleIntersection(origin, direction, triangle, point, t) && t > 0.0 && (!found || t < bestT)) {
            found = true;
            bestT = t;
            bestPoint = point;
            bestNormal = triangle.GetUnitNormal();
        }
    }
    if (!found) {
        return false;
    }
    const Vector3d worldHit = TransformPoint(objectToWorldB, bestPoint);
    // The ray has no surface of its own, so the same world hit point is given for both A and B.
    return Report(report, volumeA, volumeB, TransformDirection(objectToWorldB, bestNormal), worldHit, worldHit);
}

inline bool SphereMesh(const Matrix4d& objectToWorldA, const BoundingVolume& volumeA, const Matrix4d& objectToWorldB,
    const BoundingVolume& volumeB, CollisionReport& report)
{
    const SphereShape& sphere = volumeA.Get<SphereShape>();
    const MeshShape& mesh = volumeB.Get<MeshShape>();
    // Only the centre is moved into mesh space; the radius is used as given, with no scale taken
    // from either matrix.
    const Vector3d center = TransformPoint(RelativeTransform(objectToWorldA, objectToWorldB), sphere.center);
    const double radiusSquared = sphere.radius * sphere.radius;

    bool found = false;
    double bestDistance = 0.0;
    Vector3d bestPoint;
    for (size_t index = 0; index < mesh.GetTriangleCount(); ++index) {
        const Vector3d& a = Corner(mesh, index, 0);
        const Vector3d& b = Corner(mesh, index, 1);
        const Vector3d& c = Corner(mesh, index, 2);
        const Vector3d closest = ClosestPointOnTriangle(center, a, c, b);
        const double distance = (closest - center).LengthSquared();
        // The centre must lie strictly on the positive side of (b - a) x (c - a), so a centre in
        // the face plane or behind it is dropped. This also means closest never equals the centre,
        // and the normalization below never sees a zero vector.
        const bool inFront = DotProduct(center - closest, CrossProductCopy(b - a, c - a)) > 0.0;
        // Touching counts here (>=), unlike the capsule loop's strict <. For example, centre (1,
        // 0.5, 2) with radius 1 over a face at y = 0 gives closest (1, 0, 2) and squared distance
        // 0.25, which passes.
        if (radiusSquared >= distance && inFront && (!found || distance < bestDistance)) {
            found = true;
            bestDistance = distance;
            bestPoint = closest;
        }
    }
    if (!found) {
        return false;
    }
    // The normal runs from the mesh point to the centre, and pointOnA steps one radius back from
    // the sphere's world centre along it. The example above gives normal +y, pointOnA (1, -0.5, 2)
    // and pointOnB (1, 0, 2).
    const Vector3d normal = Vector3Normalized(TransformDirection(objectToWorldB, center - bestPoint));
    return Report(report, volumeA, volumeB, normal,
        TransformPoint(objectToWorldA, sphere.center) - normal * sphere.radius,
        TransformPoint(objectToWorldB, bestPoint));
}

inline bool CapsuleMesh(const Matrix4d& objectToWorldA, const BoundingVolume& volumeA,
    const Matrix4d& objectToWorldB, const BoundingVolume& volumeB, CollisionReport& report)
{
    const CapsuleShape& capsule = volumeA.Get<CapsuleShape>();
    const MeshShape& mesh = volumeB.Get<MeshShape>();
    const Matrix4d capsuleToMesh = RelativeTransform(objectToWorldA, objectToWorldB);
    const Vector3d start = TransformPoint(capsuleToMesh, capsule.start);
    const Vector3d end = TransformPoint(capsuleToMesh, capsule.end);
    const double radiusSquared = capsule.radius * capsule.radius;

    bool found = false;
    double bestDistance = 0.0;
    Vector3d bestOnSegment;
    Vector3d bestOnMesh;
    Vector3d bestNormal;
    for (size_t index = 0; index < mesh.GetTriangleCount(); ++index) {
        const Vector3d& a = Corner(mesh, index, 0);
        const Vector3d& b = Corner(mesh, index, 1);
        const Vector3d& c = Corner(mesh, index, 2);
        Vector3d onSegment;
        Vector3d onMesh;
        // The returned value is a squared distance, compared against radiusSquared; onSegment and
        // onMesh receive the two closest points.
        const double distance = ClosestPointsSegmentTriangle(start, end, a, c, b, onSegment, onMesh);
        const Vector3d faceNormal = CrossProductCopy(b - a, c - a);
        // Strict < means a capsule exactly touching a face is not a hit. The facing test on the
        // offset from mesh point to segment point keeps only faces seen from the front, and it
        // guarantees the two points differ.
        if (distance < radiusSquared && DotProduct(onSegment - onMesh, faceNormal) > 0.0 &&
            (!found || distance < bestDistance)) {
            found = true;
            bestDistance = distance;
            bestOnSegment = onSegment;
            bestOnMesh = onMesh;
            // The raw face normal stays unnormalized until the end, where it is mapped to world
            // and normalized once.
            bestNormal = faceNormal;
        }
    }
    if (!found) {
        return false;
    }
    const Vector3d pointOnB = TransformPoint(objectToWorldB, bestOnMesh);
    const Vector3d segmentPoint = TransformPoint(objectToWorldB, bestOnSegment);
    // pointOnA starts at the segment's closest point and moves one radius toward the mesh point. A
    // capsule at height 0.3 with radius 0.5 over y = 0 gives 0.3 - 0.5 = -0.2.
    return Report(report, volumeA, volumeB, Vector3Normalized(TransformDirection(objectToWorldB, bestNormal)),
        segmentPoint + Vector3Normalized(pointOnB - segmentPoint) * capsule.radius, pointOnB);
}

} // namespace PhysicsBruteForce
