/*
 * Answers whether two placed bounding volumes intersect by looking up a test for their ordered
 * pair of kinds in a 7 x 7 table of function objects and filling a CollisionReport on a hit.
 * Fourteen tests are written for one order of their kinds; each other-order entry is an adapter
 * that runs the written test with its arguments swapped and then swaps the result back. Each test
 * reads its shapes with Get, brings them into one space with the two object-to-world matrices, and
 * finishes through ReportHit. The table is built once on first use and read afterwards. A pair
 * with no test logs one warning per ordered pair and reports no hit.
 */
#include "kel/physics/kel_intersection.h"

#include "grellwick/core/gw_logger.h"
#include "kel/physics/kel_triangle_tree.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <limits>
#include <mutex>
#include <set>
#include <utility>

namespace Kelvane::Physics {

using Grellwick::Math::CrossProductCopy;
using Grellwick::Math::DotProduct;
using Grellwick::Math::TransformDirection;
using Grellwick::Math::TransformPoint;
using Grellwick::Math::Vector3Normalized;

namespace {

using PairTest = std::function<bool(const Matrix4d&, const BoundingVolume&, const Matrix4d&, const BoundingVolume&,
    CollisionReport&)>;

// The float literal widened to double, so it is not exactly the double 1e-5 that
// GetCollisionEpsilon names.
constexpr double kSinglePrecisionEpsilon = static_cast<double>(0.00001f);

// ---------------------------------------------------------------------------
// Helpers. Some tests move a shape by the matrix's translation alone and
// ignore its rotation; which one a test uses is part of the test.

Vector3d GetTranslation(const Matrix4d& matrix) { return {matrix[12], matrix[13], matrix[14]}; }

// Carries A's space into B's: A x inverse(B), exact for a rigid B.
Matrix4d RelativeTransform(const Matrix4d& objectToWorldA, const Matrix4d& objectToWorldB)
{
    // With row vectors, p * A gives world and world * inverse(B) gives B's space, so the product
    // carries A-space points into B's space.
    Matrix4d worldToB;
    Grellwick::Math::FastInverse(objectToWorldB, worldToB);
    return Grellwick::Math::MultiplyMatricesCopy(objectToWorldA, worldToB);
}

// Bodies are cleared here and distance is left alone, so only a test that writes distance itself,
// RayPlane, leaves a fresh value there. Always returns true so that a test can end with return
// ReportHit(...).
bool ReportHit(CollisionReport& report, const BoundingVolume& volumeA, const BoundingVolume& volumeB,
    const Vector3d& normal, const Vector3d& pointOnA, const Vector3d& pointOnB)
{
    report.objectA = nullptr;
    report.objectB = nullptr;
    report.volumeA = &volumeA;
    report.volumeB = &volumeB;
    report.normal = normal;
    report.pointOnA = pointOnA;
    report.pointOnB = pointOnB;
    return true;
}

// The mesh's triangle k as the tests see it: corners 3k, 3k+1, 3k+2.
struct MeshTriangle {
    // References into the mesh's positions: a MeshTriangle must not outlive the MeshShape it came
    // from.
    const Vector3d& a;
    const Vector3d& b;
    const Vector3d& c;
    // The face normal whose side can be hit.
    Vector3d FaceNormal() const { return CrossProductCopy(b - a, c - a); }
};

MeshTriangle GetMeshTriangle(const MeshShape& mesh, size_t triangle)
{
    // Reads 3k to 3k+2 unchecked; callers pass indices from the triangle tree, which
    // GetTriangleCount keeps below positions / 3.
    return {mesh.positions[3 * triangle], mesh.positions[3 * triangle + 1], mesh.positions[3 * triangle + 2]};
}

// Slab test of a ray against an axis-aligned box; the hit point is the
// origin itself when it lies inside.
bool RayHitsBox(const Vector3d& origin, const Vector3d& direction, const Vector3d& minimum, const Vector3d& maximum,
    Vector3d& hitPoint)
{
    const double originAxes[3] = {origin.x, origin.y, origin.z};
    const double directionAxes[3] = {direction.x, direction.y, direction.z};
    const double minimumAxes[3] = {minimum.x, minimum.y, minimum.z};
    const double maximumAxes[3] = {maximum.x, maximum.y, maximum.z};
    // Starting the entry at 0 clamps entries behind the origin, so a ray starting inside hits at
    // its origin, and a box wholly behind the ray gives an exit below 0 and a miss.
    double nearest = 0.0;
    double farthest = std::numeric_limits<double>::max();
    for (int axis = 0; axis < 3; ++axis) {
        // A direction nearly parallel to this axis's slabs cannot cross them; the ray then misses
        // unless its origin already lies between them, and the axis adds no limit.
        if (std::fabs(directionAxes[axis]) < GetCollisionEpsilon()) {
            if (originAxes[axis] < minimumAxes[axis] || originAxes[axis] > maximumAxes[axis]) {
                return false;
            }
            continue;
        }
        // Example: origin (-2, 0, 0), direction (1, 0, 0), box (-1,-1,-1) to (1,1,1): x gives
        // entry 1 and exit 3, y and z are parallel and inside, so the hit is at t = 1, point (-1,
        // 0, 0).
        double entry = (minimumAxes[axis] - originAxes[axis]) / directionAxes[axis];
        double exit = (maximumAxes[axis] - originAxes[axis]) / directionAxes[axis];
        // A negative direction component reaches the maximum face first.
        if (entry > exit) {
            std::swap(entry, exit);
        }
        nearest = std::max(nearest, entry);
        farthest = std::min(farthest, exit);
        if (nearest > farthest) {
            return false;
        }
    }
    // The parameter is in units of the direction's length; it is not stored in the report.
    hitPoint = origin + direction * nearest;
    return true;
}

// Outward normal of the box face nearest to the point; earlier faces win ties.
Vector3d NearestBoxFaceNormal(const Vector3d& point, const Vector3d& minimum, const Vector3d& maximum)
{
    // Distances to the planes of the six faces, minimum faces first, in the order of the normals
    // below.
    const double distances[6] = {std::fabs(minimum.x - point.x), std::fabs(minimum.y - point.y),
        std::fabs(minimum.z - point.z), std::fabs(maximum.x - point.x), std::fabs(maximum.y - point.y),
        std::fabs(maximum.z - point.z)};
    const Vector3d normals[6] = {{-1, 0, 0}, {0, -1, 0}, {0, 0, -1}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    int nearest = 0;
    // Strict comparison keeps the first of equal distances; at a corner or edge hit the minimum-x
    // face is chosen first.
    for (int face = 1; face < 6; ++face) {
        if (distances[face] < distances[nearest]) {
            nearest = face;
        }
    }
    return normals[nearest];
}

// ---------------------------------------------------------------------------
// The fourteen tests.

bool RayPlane(const Matrix4d&, const BoundingVolume& volumeA, const Matrix4d&, const BoundingVolume& volumeB,
    CollisionReport& report)
{
    // Neither matrix is used: both shapes are taken as stored.
    const RayShape& ray = volumeA.Get<RayShape>();
    const PlaneShape& plane = volumeB.Get<PlaneShape>();
    // The hit side is the one the normal points to: only a ray heading against the normal (along <
    // 0) can hit.
    const double along = DotProduct(plane.normal, ray.direction);
    // A ray parallel to the plane (along = 0) never reaches it; without this
    // the quotient below is infinite or not a number and would count as a hit.
    if (along >= 0.0) {
        return false;
    }
    // Example: plane through the origin with normal (0, 1, 0), ray from (0, 5, 0) along (0, -1,
    // 0): along = -1, t = (-5) / (-1) = 5, hit at the origin.
    const double t = DotProduct(plane.point - ray.origin, plane.normal) / along;
    // A plane behind the origin of the ray is no hit.
    if (t < 0.0) {
        return false;
    }
    const Vector3d hit = ray.origin + ray.direction * t;
    report.distance = t;
    return ReportHit(report, volumeA, volumeB, plane.normal, hit, hit);
}

bool RaySphere(const Matrix4d& objectToWorldA, const BoundingVolume& volumeA, const Matrix4d& objectToWorldB,
    const BoundingVolume& volumeB, CollisionReport& report)
{
    const RayShape& ray = volumeA.Get<RayShape>();
    const SphereShape& sphere = volumeB.Get<SphereShape>();
    // The ray is carried to world by A's full matrix and the sphere centre by B's.
    const Vector3d origin = TransformPoint(objectToWorldA, ray.origin);
    // Assumed of unit length, as the world's ray casts pass it.
    const Vector3d direction = TransformDirection(objectToWorldA, ray.direction);
    const Vector3d center = TransformPoint(objectToWorldB, sphere.center);

    const Vector3d offset = origin - center;
    // Solving |offset + t d|^2 = r^2 for unit d gives t^2 + 2bt + c = 0, with roots -b plus or
    // minus sqrt(b^2 - c).
    const double b = DotProduct(offset, direction);
    const double c = DotProduct(offset, offset) - sphere.radius * sphere.radius;
    // Origin outside (c > 0) and pointing away (b > 0): the sphere can only be behind the ray.
    if (c > 0.0 && b > 0.0) {
        return false;
    }
    // Example: origin (0, 0, -5), direction (0, 0, 1), centre at the origin, radius 1: b = -5, c =
    // 24, discriminant 1, t = 4, hit (0, 0, -1) with normal (0, 0, -1).
    const double discriminant = b * b - c;
    if (discriminant < 0.0) {
        return false;
    }
    // A ray starting inside the sphere has no hit.
    const double t = -b - std::sqrt(discriminant);
    if (t < 0.0) {
        return false;
    }
    // Unlike RayPlane, report.distance is not written here.
    const Vector3d hit = origin + direction * t;
    return ReportHit(report, volumeA, volumeB, Vector3Normalized(hit - center), hit, hit);
}

bool RayAxisAlignedBox(const Matrix4d& objectToWorldA, const BoundingVolume& volumeA, const Matrix4d& objectToWorldB,
    const BoundingVolume& volumeB, CollisionReport& report)
{
    const RayShape& ray = volumeA.Get<RayShape>();
    const AxisAlignedBoxShape& box = volumeB.Get<AxisAlignedBoxShape>();
    const Vector3d origin = TransformPoint(objectToWorldA, ray.origin);
    const Vector3d direction = TransformDirection(objectToWorldA, ray.direction);
    // An axis-aligned box does not turn with its body.
    const Vector3d minimum = box.minimum + GetTranslation(objectToWorldB);
    const Vector3d maximum = box.maximum + GetTranslation(objectToWorldB);
    Vector3d hit;
    if (!RayHitsBox(origin, direction, minimum, maximum, hit)) {
        return false;
    }
    // The normal is that of the face nearest the hit, so a ray starting inside reports the face
    // nearest its origin.
    return ReportHit(report, volumeA, volumeB, NearestBoxFaceNormal(hit, minimum, maximum), hit, hit);
}

bool RayOrientedBox(const Matrix4d& objectToWorldA, const BoundingVolume& volumeA, const Matrix4d& objectToWorldB,
    const BoundingVolume& volumeB, CollisionReport& report)
{
    const RayShape& ray = volumeA.Get<RayShape>();
    const OrientedBoxShape& box = volumeB.Get<OrientedBoxShape>();
    // The box's own frame followed by its body's matrix takes box-local points to world.
    const Matrix4d boxToWorld = Grellwick::Math::MultiplyMatricesCopy(MakeOrientedBoxFrame(box), objectToWorldB);
    const Matrix4d rayToBox = RelativeTransform(objectToWorldA, boxToWorld);
    const Vector3d origin = TransformPoint(rayToBox, ray.origin);
    // Normalised in box space, so the slab parameter is a box-space distance; the ray's scale is
    // lost.
    const Vector3d direction = Vector3Normalized(TransformDirection(rayToBox, ray.direction));
    Vector3d hit;
    if (!RayHitsBox(origin, direction, -box.halfExtents, box.halfExtents, hit)) {
        return false;
    }
    const Vector3d normal = NearestBoxFaceNormal(hit, -box.halfExtents, box.halfExtents);
    const Vector3d worldHit = TransformPoint(boxToWorld, hit);
    // Hit and face normal are carried back from box space to world with the same box-to-world
    // matrix.
    return ReportHit(report, volumeA, volumeB, TransformDirection(boxToWorld, normal), worldHit, worldHit);
}

bool RayMesh(const Matrix4d& objectToWorldA, const BoundingVolume& volumeA, const Matrix4d& objectToWorldB,
    const BoundingVolume& volumeB, CollisionReport& report)
{
    const RayShape& ray = volumeA.Get<RayShape>();
    // The tree is built in the mesh's own space, so the ray is moved into B's space instead of
    // moving every triangle out.
    const Matrix4d rayToMesh = RelativeTransform(objectToWorldA, objectToWorldB);
    const Vector3d origin = TransformPoint(rayToMesh, ray.origin);
    // Not normalised here, unlike RayOrientedBox.
    const Vector3d direction = TransformDirection(rayToMesh, ray.direction);
    TriangleTree::RayHit hit;
    if (!volumeB.GetTriangleTree().CastRay(origin, direction, hit)) {
        return false;
    }
    // The hit point and normal come back to world through B's matrix.
    const Vector3d worldHit = TransformPoint(objectToWorldB, hit.point);
    return ReportHit(report, volumeA, volumeB, TransformDirection(objectToWorldB, hit.unitNormal), worldHit, worldHit);
}

bool SpherePlane(const Matrix4d& objectToWorldA, const BoundingVolume& volumeA, const Matrix4d& objectToWorldB,
    const BoundingVolume& volumeB, CollisionReport& report)
{
    const SphereShape& sphere = volumeA.Get<SphereShape>();
    const PlaneShape& plane = volumeB.Get<PlaneShape>();
    const Vector3d center = TransformPoint(objectToWorldA, sphere.center);
    // The plane point is moved by B's translation only, while its normal is turned by B's full
    // matrix.
    const Vector3d planePoint = plane.point + GetTranslation(objectToWorldB);
    const Vector3d normal = TransformDirection(objectToWorldB, plane.normal);
    // This also holds for a centre behind the plane, however far.
    if (!SphereIntersectsPlane(center, sphere.radius, planePoint, normal)) {
        return false;
    }
    // Point on A is the sphere's point deepest along minus the normal; point on B is the centre
    // projected onto the plane.
    return ReportHit(report, volumeA, volumeB, normal, center - normal * sphere.radius,
        ProjectPointOntoPlane(center, planePoint, normal));
}

bool SphereSphere(const Matrix4d& objectToWorldA, const BoundingVolume& volumeA, const Matrix4d& objectToWorldB,
    const BoundingVolume& volumeB, CollisionReport& report)
{
    const SphereShape& sphereA = volumeA.Get<SphereShape>();
    const SphereShape& sphereB = volumeB.Get<SphereShape>();
    const Vector3d centerA = TransformPoint(objectToWorldA, sphereA.center);
    const Vector3d centerB = TransformPoint(objectToWorldB, sphereB.center);
    const Vector3d offset = centerA - centerB;
    const double radii = sphereA.radius + sphereB.radius;
    // The tolerance is added to the squared radius sum.
    if (offset.LengthSquared() > GetCollisionEpsilon() + radii * radii) {
        return false;
    }
    const double length = offset.Length();
    // Coincident centres have no direction between them; the normal is then zero and each point is
    // its sphere's centre.
    const Vector3d normal = length <= kSinglePrecisionEpsilon ? Vector3d{} : offset / length;
    return ReportHit(report, volumeA, volumeB, normal, centerA - normal * sphereA.radius,
        centerB + normal * sphereB.radius);
}

bool SphereCapsule(const Matrix4d& objectToWorldA, const BoundingVolume& volumeA, const Matrix4d& objectToWorldB,
    const BoundingVolume& volumeB, CollisionReport& report)
{
    const SphereShape& sphere = volumeA.Get<SphereShape>();
    const CapsuleShape& capsule = volumeB.Get<CapsuleShape>();
    const Vector3d center = TransformPoint(objectToWorldA, sphere.center);
    // The capsule's axis is carried to world by B's full matrix, then the point of it nearest the
    // sphere centre is found.
    const Vector3d nearest = ClosestPointOnSegment(center, TransformPoint(objectToWorldB, capsule.start),
        TransformPoint(objectToWorldB, capsule.end));
    const double radii = sphere.radius + capsule.radius;
    // Strict: touching at exactly the radius sum is no hit.
    if (!(radii * radii > (nearest - center).LengthSquared())) {
        return false;
    }
    // Points from the capsule axis towards the sphere centre, that is from B to A.
    const Vector3d normal = Vector3Normalized(center - nearest);
    return ReportHit(report, volumeA, volumeB, normal, center - normal * sphere.radius,
        nearest + normal * capsule.radius);
}

bool SphereAxisAlignedBox(const Matrix4d& objectToWorldA, const BoundingVolume& volumeA,
    const Matrix4d& objectToWorldB, const BoundingVolume& volumeB, CollisionReport& report)
{
    const SphereShape& sphere = volumeA.Get<SphereShape>();
    const AxisAlignedBoxShape& box = volumeB.Get<AxisAlignedBoxShape>();
    // The box moves by B's translation only, as in RayAxisAlignedBox.
    const Vector3d center = TransformPoint(objectToWorldA, sphere.center);
    Vector3d closest;
    if (!SphereIntersectsAxisAlignedBox(center, sphere.radius, box.minimum + GetTranslation(objectToWorldB),
            box.maximum + GetTranslation(objectToWorldB), &closest)) {
        return false;
    }
    // From the box's closest point towards the sphere centre.
    const Vector3d normal = Vector3Normalized(center - closest);
    return ReportHit(report, volumeA, volumeB, normal, center - normal * sphere.radius, closest);
}

bool SphereOrientedBox(const Matrix4d& objectToWorldA, const BoundingVolume& volumeA, const Matrix4d& objectToWorldB,
    const BoundingVolume& volumeB, CollisionReport& report)
{
    const SphereShape& sphere = volumeA.Get<SphereShape>();
    const OrientedBoxShape& box = volumeB.Get<OrientedBoxShape>();
    const Vector3d center = TransformPoint(objectToWorldA, sphere.center);
    // The box axes turn with B, but the centre below is moved by B's translation only.
    const BoxAxes axes = {TransformDirection(objectToWorldB, box.axes[0]),
        TransformDirection(objectToWorldB, box.axes[1]), TransformDirection(objectToWorldB, box.axes[2])};
    Vector3d closest;
    if (!SphereIntersectsOrientedBox(center, sphere.radius, box.center + GetTranslation(objectToWorldB),
            box.halfExtents, axes, &closest)) {
        return false;
    }
    // Both directions are the same line with opposite signs, so the point on A is the centre minus
    // the normal times the radius.
    return ReportHit(report, volumeA, volumeB, Vector3Normalized(center - closest),
        center + Vector3Normalized(closest - center) * sphere.radius, closest);
}

bool SphereMesh(const Matrix4d& objectToWorldA, const BoundingVolume& volumeA, const Matrix4d& objectToWorldB,
    const BoundingVolume& volumeB, CollisionReport& report)
{
    const SphereShape& sphere = volumeA.Get<SphereShape>();
    const MeshShape& mesh = volumeB.Get<MeshShape>();
    // The centre goes into the mesh's own space so the tree can be queried without moving the
    // triangles.
    const Vector3d center = TransformPoint(RelativeTransform(objectToWorldA, objectToWorldB), sphere.center);
    const double radiusSquared = sphere.radius * sphere.radius;
    // fabs keeps the query box from turning inside out for a negative radius.
    const double reach = std::fabs(sphere.radius);
    const Vector3d reachBox = {reach, reach, reach};

    NearestTriangle nearest;
    Vector3d bestPoint;
    // Only triangles the tree yields for the cube around the centre, reach on each side, are
    // tested.
    volumeB.GetTriangleTree().ForEachTriangleNear(center - reachBox, center + reachBox, [&](size_t index) {
        const MeshTriangle corners = GetMeshTriangle(mesh, index);
        const Vector3d closest = ClosestPointOnTriangle(center, corners.a, corners.c, corners.b);
        const double distance = (closest - center).LengthSquared();
        // Only a centre in front of the face touches it.
        const bool inFront = DotProduct(center - closest, corners.FaceNormal()) > 0.0;
        // A triangle counts only if it lies within the radius (inclusive) and the centre is on its
        // front; NearestTriangle decides which candidate is kept.
        if (radiusSquared >= distance && inFront && nearest.IsImprovedBy(distance, index)) {
            nearest.Take(distance, index);
            bestPoint = closest;
        }
    });
    if (!nearest.found) {
        return false;
    }
    // The mesh-space direction to the centre is turned into world by B's matrix and normalised
    // there.
    const Vector3d normal = Vector3Normalized(TransformDirection(objectToWorldB, center - bestPoint));
    // Point on A is taken from the world centre given by A's own matrix, not from the mesh-space
    // centre.
    return ReportHit(report, volumeA, volumeB, normal,
        TransformPoint(objectToWorldA, sphere.center) - normal * sphere.radius,
        TransformPoint(objectToWorldB, bestPoint));
}

bool CapsulePlane(const Matrix4d& objectToWorldA, const BoundingVolume& volumeA, const Matrix4d& objectToWorldB,
    const BoundingVolume& volumeB, CollisionReport& report)
{
    const CapsuleShape& capsule = volumeA.Get<CapsuleShape>();
    const PlaneShape& plane = volumeB.Get<PlaneShape>();
    // The capsule is moved by A's translation only; its ends are not turned.
    const Vector3d translationA = GetTranslation(objectToWorldA);
    const Vector3d normal = TransformDirection(objectToWorldB, plane.normal);
    Vector3d onSegment;
    Vector3d onPlane;
    // Returns a squared distance, compared below against the squared radius, inclusive.
    const double distance = ClosestPointsSegmentPlane(capsule.start + translationA, capsule.end + translationA,
        plane.point + GetTranslation(objectToWorldB), normal, onSegment, onPlane);
    if (distance > capsule.radius * capsule.radius) {
        return false;
    }
    // A segment crossing the plane gives the crossing point itself.
    return ReportHit(report, volumeA, volumeB, normal,
        onSegment + Vector3Normalized(onPlane - onSegment) * capsule.radius, onPlane);
}

bool CapsuleCapsule(const Matrix4d& objectToWorldA, const BoundingVolume& volumeA, const Matrix4d& objectToWorldB,
    const BoundingVolume& volumeB, CollisionReport& report)
{
    const CapsuleShape& capsuleA = volumeA.Get<CapsuleShape>();
    const CapsuleShape& capsuleB = volumeB.Get<CapsuleShape>();
    double s = 0.0;
    double t = 0.0;
    Vector3d closestA;
    Vector3d closestB;
    // Both axes go to world by their full matrices; s and t are not used further.
    const double distance = ClosestPointsSegmentSegment(TransformPoint(objectToWorldA, capsuleA.start),
        TransformPoint(objectToWorldA, capsuleA.end), TransformPoint(objectToWorldB, capsuleB.start),
        TransformPoint(objectToWorldB, capsuleB.end), s, t, closestA, closestB);
    const double radii = capsuleA.radius + capsuleB.radius;
    // Inclusive: touching at exactly the radius sum is a hit, unlike SphereCapsule.
    if (distance > radii * radii) {
        return false;
    }
    // From B's closest axis point towards A's.
    const Vector3d normal = Vector3Normalized(closestA - closestB);
    return ReportHit(report, volumeA, volumeB, normal, closestA - normal * capsuleA.radius,
        closestB + normal * capsuleB.radius);
}

bool CapsuleMesh(const Matrix4d& objectToWorldA, const BoundingVolume& volumeA, const Matrix4d& objectToWorldB,
    const BoundingVolume& volumeB, CollisionReport& report)
{
    const CapsuleShape& capsule = volumeA.Get<CapsuleShape>();
    const MeshShape& mesh = volumeB.Get<MeshShape>();
    // The capsule ends go into the mesh's space, where the tree and the positions live.
    const Matrix4d capsuleToMesh = RelativeTransform(objectToWorldA, objectToWorldB);
    const Vector3d start = TransformPoint(capsuleToMesh, capsule.start);
    const Vector3d end = TransformPoint(capsuleToMesh, capsule.end);
    const double radiusSquared = capsule.radius * capsule.radius;
    const double reach = std::fabs(capsule.radius);
    const Vector3d reachBox = {reach, reach, reach};
    // The query box is the segment's bounds grown by the radius on each side.
    const Vector3d lowest = {std::min(start.x, end.x), std::min(start.y, end.y), std::min(start.z, end.z)};
    const Vector3d highest = {std::max(start.x, end.x), std::max(start.y, end.y), std::max(start.z, end.z)};

    NearestTriangle nearest;
    Vector3d bestOnSegment;
    Vector3d bestOnMesh;
    Vector3d bestNormal;
    volumeB.GetTriangleTree().ForEachTriangleNear(lowest - reachBox, highest + reachBox, [&](size_t index) {
        const MeshTriangle corners = GetMeshTriangle(mesh, index);
        Vector3d onSegment;
        Vector3d onMesh;
        const double distance =
            ClosestPointsSegmentTriangle(start, end, corners.a, corners.c, corners.b, onSegment, onMesh);
        const Vector3d faceNormal = corners.FaceNormal();
        // Strictly within the radius, and the segment point must be on the front of the face.
        if (distance < radiusSquared && DotProduct(onSegment - onMesh, faceNormal) > 0.0 &&
            nearest.IsImprovedBy(distance, index)) {
            nearest.Take(distance, index);
            bestOnSegment = onSegment;
            bestOnMesh = onMesh;
            bestNormal = faceNormal;
        }
    });
    if (!nearest.found) {
        return false;
    }
    const Vector3d pointOnB = TransformPoint(objectToWorldB, bestOnMesh);
    const Vector3d segmentPoint = TransformPoint(objectToWorldB, bestOnSegment);
    // The reported normal is the kept face's normal turned to world, not the direction between the
    // two closest points.
    return ReportHit(report, volumeA, volumeB, Vector3Normalized(TransformDirection(objectToWorldB, bestNormal)),
        segmentPoint + Vector3Normalized(pointOnB - segmentPoint) * capsule.radius, pointOnB);
}

// Runs the mirrored test and swaps its result back into this pair's order.
PairTest MakeAdapter(PairTest mirrored)
{
    // The mirrored test is captured by value, so the adapter keeps working after the caller's copy
    // is moved from.
    return [mirrored](const Matrix4d& objectToWorldA, const BoundingVolume& volumeA, const Matrix4d& objectToWorldB,
               const BoundingVolume& volumeB, CollisionReport& report) {
        // B's arguments go first, matching the order the written test expects.
        if (!mirrored(objectToWorldB, volumeB, objectToWorldA, volumeA, report)) {
            return false;
        }
        std::swap(report.objectA, report.objectB);
        std::swap(report.volumeA, report.volumeB);
        std::swap(report.pointOnA, report.pointOnB);
        // The report must read from this pair's B towards A; distance is a scalar and needs no
        // swap.
        report.normal = -report.normal;
        return true;
    };
}

// Row by A's kind, column by B's: (Sphere, Mesh) is 2 * 7 + 6 = 20.
constexpr int TableIndex(BoundingVolumeType a, BoundingVolumeType b)
{
    return static_cast<int>(a) * kBoundingVolumeTypeCount + static_cast<int>(b);
}

using PairTable = std::array<PairTest, kBoundingVolumeTypeCount * kBoundingVolumeTypeCount>;

PairTable BuildPairTable()
{
    using T = BoundingVolumeType;
    // Entries not set below stay empty function objects, which TestIntersection treats as a
    // missing pair.
    PairTable table;
    const auto add = [&table](T a, T b, PairTest test) {
        // The mirror is made from a copy before test is moved into its own slot; in the other
        // order the adapter would wrap a moved-from function.
        table[TableIndex(b, a)] = MakeAdapter(test);
        table[TableIndex(a, b)] = std::move(test);
    };
    // Rays have no test against capsules, and boxes, planes and meshes have none among themselves.
    add(T::Ray, T::Plane, RayPlane);
    add(T::Ray, T::Sphere, RaySphere);
    add(T::Ray, T::AxisAlignedBox, RayAxisAlignedBox);
    add(T::Ray, T::OrientedBox, RayOrientedBox);
    add(T::Ray, T::Mesh, RayMesh);
    add(T::Sphere, T::Plane, SpherePlane);
    add(T::Sphere, T::AxisAlignedBox, SphereAxisAlignedBox);
    add(T::Sphere, T::OrientedBox, SphereOrientedBox);
    add(T::Sphere, T::Mesh, SphereMesh);
    add(T::Sphere, T::Capsule, SphereCapsule);
    add(T::Capsule, T::Mesh, CapsuleMesh);
    add(T::Capsule, T::Plane, CapsulePlane);
    // Same-kind pairs have no mirror.
    table[TableIndex(T::Sphere, T::Sphere)] = SphereSphere;
    table[TableIndex(T::Capsule, T::Capsule)] = CapsuleCapsule;
    return table;
}

const PairTable& GetPairTable()
{
    // A function-local static is built once, on first call, and its initialisation is thread-safe.
    static const PairTable sPairTable = BuildPairTable();
    return sPairTable;
}

// Logs a missing pair once per ordered pair and process.
void WarnMissingPairOnce(BoundingVolumeType a, BoundingVolumeType b)
{
    // Function-local statics shared by every thread; the mutex guards the set.
    static std::mutex sWarnedMutex;
    static std::set<std::pair<int, int>> sWarnedPairs;
    {
        const std::lock_guard<std::mutex> lock(sWarnedMutex);
        // insert reports false for a pair already present; (Ray, Capsule) and (Capsule, Ray) are
        // separate entries and each warn once.
        if (!sWarnedPairs.insert({static_cast<int>(a), static_cast<int>(b)}).second) {
            return;
        }
    }
    // Logged outside the lock, so logging never holds other threads waiting on the set.
    Grellwick::Core::LogInternal(2,
        "kelWarning: Trying to test intersection with missing function between types: %s and %s",
        GetVolumeTypeName(a), GetVolumeTypeName(b));
}

} // namespace

// On a miss, or for a pair with no test, the report is left as it was.
bool TestIntersection(const Matrix4d& objectToWorldA, const BoundingVolume& volumeA, const Matrix4d& objectToWorldB,
    const BoundingVolume& volumeB, CollisionReport& report)
{
    // The pair's kinds pick the entry, so the argument order picks between a written test and its
    // adapter.
    const PairTest& test = GetPairTable()[TableIndex(volumeA.GetType(), volumeB.GetType())];
    if (!test) {
        WarnMissingPairOnce(volumeA.GetType(), volumeB.GetType());
        return false;
    }
    return test(objectToWorldA, volumeA, objectToWorldB, volumeB, report);
}

void WriteVolumeTypeName(Grellwick::Core::Logger& log, const BoundingVolume& volume)
{
    // Writes the name of the volume's kind, "Unknown" for any other value.
    log << GetVolumeTypeName(volume.GetType());
}

} // namespace Kelvane::Physics
