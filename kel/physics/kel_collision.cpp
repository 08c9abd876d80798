/*
 * Geometric primitives for the physics code, all in double precision. They cover closest-point
 * queries between points, segments, planes, triangles and boxes, intersection tests for rays,
 * segments and spheres, and the bounding-volume code that turns a mesh into a MeshShape with its
 * TriangleTree. The closest-point functions that take two shapes return squared distances and
 * write the closest points through output parameters. ClosestPointsSegmentTriangle is built from
 * ClosestPointsSegmentSegment and IsPointInTriangle. Boxes are given as a center, half extents and
 * three axes, and the box functions use dot products as coordinates along those axes.
 */
#include "kel/physics/kel_collision.h"

#include "grellwick/core/gw_error.h"
#include "kel/core/kel_mesh_data.h"
#include "kel/physics/kel_triangle_tree.h"

#include <algorithm>
#include <cmath>

namespace Kelvane::Physics {

using Grellwick::Math::CrossProductCopy;
using Grellwick::Math::DotProduct;

namespace {

// Several tolerances are the single-precision 0.00001 compared in double.
constexpr double kSinglePrecisionEpsilon = static_cast<double>(0.00001f);

// Unlike std::clamp this is defined for minimum > maximum (it gives minimum).
double Clamp(double value, double minimum, double maximum) { return std::max(minimum, std::min(value, maximum)); }

double Clamp01(double value) { return Clamp(value, 0.0, 1.0); }

} // namespace

const char* GetVolumeTypeName(BoundingVolumeType type)
{
    static const char* const kNames[kBoundingVolumeTypeCount] = {
        "Ray", "Plane", "Sphere", "Capsule", "AxisAlignedBox", "OrientedBox", "Mesh"};
    // Any value outside the table, such as a count or a cast integer, gives "Unknown".
    const int index = static_cast<int>(type);
    return index >= 0 && index < kBoundingVolumeTypeCount ? kNames[index] : "Unknown";
}

// This is the smaller of the two counts divided by three: 9 indices and 6 positions give min(3, 2)
// = 2.
size_t MeshShape::GetTriangleCount() const { return std::min(indices.size() / 3, positions.size() / 3); }

// The volume starts as an empty mesh shape with no tree, so GetTriangleTree gives the shared empty
// tree.
BoundingVolume::BoundingVolume() : mShape(MeshShape{}) {}

void BoundingVolume::ReportMismatchedShape()
{
    Grellwick::Core::Error::TriggerError(__FILE__, __LINE__,
        "kelInternalError: Expected the shape of the bounding volume's own kind.");
}

BoundingVolume::BoundingVolume(const Kelvane::Core::MeshData& mesh) : mShape(MeshShape{}) { SetMesh(mesh); }

BoundingVolume::BoundingVolume(Kelvane::Core::MeshHandle mesh) : mShape(MeshShape{})
{
    // An invalid handle leaves the default empty shape without asking the mesh manager.
    if (!mesh.IsValid()) {
        return;
    }
    // A handle that names no live mesh is reported by the manager and leaves the volume empty.
    if (const Kelvane::Core::MeshData* data = Kelvane::Core::MeshManager::GetMeshData(mesh)) {
        SetMesh(*data);
    }
}

BoundingVolume::BoundingVolume(const MeshShape& shape)
    : mShape(shape), mTriangleTree(std::make_shared<const TriangleTree>(shape))
{
}

void BoundingVolume::SetMesh(const Kelvane::Core::MeshData& mesh)
{
    std::vector<Grellwick::Math::Vector3> positions;
    std::vector<uint32> indices;
    // Only positions and indices are extracted; the null pointers skip the other vertex streams.
    mesh.ExtractVertexData(&positions, nullptr, nullptr, nullptr, &indices, nullptr);

    MeshShape shape;
    shape.positions.reserve(positions.size());
    for (const Grellwick::Math::Vector3& position : positions) {
        shape.positions.push_back({position.x, position.y, position.z});
    }
    shape.indices = std::move(indices);
    // The tree is built from the local shape before that shape is moved into mShape. In the other
    // order it would be built from a moved-from shape.
    mTriangleTree = std::make_shared<const TriangleTree>(shape);
    mShape = std::move(shape);
}

const TriangleTree& BoundingVolume::GetTriangleTree() const
{
    // One empty tree serves every volume without a mesh, so callers always get a reference.
    static const TriangleTree sEmptyTree;
    return mTriangleTree != nullptr ? *mTriangleTree : sEmptyTree;
}

CollisionListener& GetNullCollisionListener()
{
    // One listener instance is shared by every caller.
    static PhysicsImplementation::NullCollisionListener sNullCollisionListener;
    return sNullCollisionListener;
}

BoundingVolume* Trigger::AddBoundingVolume(std::unique_ptr<BoundingVolume> volume)
{
    if (volume == nullptr) {
        return nullptr;
    }
    // The trigger owns the volume. The returned pointer stays valid while the trigger holds it,
    // because growing the vector moves only the owning pointers.
    mVolumes.push_back(std::move(volume));
    return mVolumes.back().get();
}

void Trigger::SetPosition(const Vector3d& position)
{
    // Only the translation elements change, so any rotation already in the matrix is kept.
    mObjectToWorld[12] = position.x;
    mObjectToWorld[13] = position.y;
    mObjectToWorld[14] = position.z;
}

Matrix4d MakeOrientedBoxFrame(const OrientedBoxShape& box)
{
    Matrix4d frame;
    for (int axis = 0; axis < 3; ++axis) {
        // Each axis fills the first three elements of one group of four: axis 0 goes to elements 0
        // to 2, axis 1 to elements 4 to 6. The fourth element of each group keeps what the default
        // matrix holds.
        frame[axis * 4 + 0] = box.axes[axis].x;
        frame[axis * 4 + 1] = box.axes[axis].y;
        frame[axis * 4 + 2] = box.axes[axis].z;
    }
    frame[12] = box.center.x;
    frame[13] = box.center.y;
    frame[14] = box.center.z;
    return frame;
}

void MakePerpendicularAxes(const Vector3d& direction, Vector3d& first, Vector3d& second)
{
    // Cross with the world axis least aligned with the direction.
    const Vector3d helper = std::fabs(direction.x) > std::fabs(direction.y) ? Vector3d{0, 1, 0} : Vector3d{1, 0, 0};
    // For direction (1, 0, 0) the helper is (0, 1, 0), first is (0, 0, -1), and second is
    // direction × first = (0, 1, 0).
    first = Grellwick::Math::Vector3Normalized(CrossProductCopy(helper, direction));
    second = Grellwick::Math::Vector3Normalized(CrossProductCopy(direction, first));
}

// The normal is ac × ab, so the side it points to follows the winding of a, b, c.
// RayTriangleIntersection only hits rays that run against it.
Triangle::Triangle(const Vector3d& pointA, const Vector3d& pointB, const Vector3d& pointC)
    : a(pointA), b(pointB), c(pointC), ab(pointB - pointA), ac(pointC - pointA), normal(CrossProductCopy(ac, ab))
{
}

Vector3d Triangle::GetUnitNormal() const { return Grellwick::Math::Vector3Normalized(normal); }

// This value is in double, unlike kSinglePrecisionEpsilon. ClosestPointsSegmentSegment compares
// squared segment lengths to it to decide when a segment counts as a point.
double GetCollisionEpsilon() { return 1e-5; }

Vector3d ClosestPointOnLine(const Vector3d& point, const Vector3d& lineA, const Vector3d& lineB)
{
    const Vector3d line = lineB - lineA;
    // t is unbounded, so the result can lie beyond either point. For point (3, 1, 0) and the line
    // from (0,0,0) to (2,0,0), t = 6 / 4 = 1.5 and the result is (3, 0, 0).
    const double t = DotProduct(point - lineA, line) / line.LengthSquared();
    return lineA + line * t;
}

Vector3d ClosestPointOnSegment(const Vector3d& point, const Vector3d& a, const Vector3d& b)
{
    const Vector3d line = b - a;
    // This is the same t clamped to 0..1, so the example above gives t = 1 and the point (2, 0,
    // 0).
    const double t = Clamp01(DotProduct(point - a, line) / line.LengthSquared());
    return a + line * t;
}

Vector3d ClosestPointOnTriangle(const Vector3d& p, const Vector3d& a, const Vector3d& b, const Vector3d& c)
{
    const Vector3d ab = b - a;
    const Vector3d ac = c - a;
    const Vector3d ap = p - a;
    // The regions are tested in the order vertex a, vertex b, edge ab, vertex c, edge ac, edge bc,
    // each using dot products alone. A point in none of these regions projects into the face.
    const double d1 = DotProduct(ab, ap);
    const double d2 = DotProduct(ac, ap);
    if (d1 <= 0.0 && d2 <= 0.0) {
        return a;
    }

    const Vector3d bp = p - b;
    const double d3 = DotProduct(ab, bp);
    const double d4 = DotProduct(ac, bp);
    if (d3 >= 0.0 && d4 <= d3) {
        return b;
    }

    // vc is the scaled barycentric weight of c. When it is zero or less and p lies between a and b
    // along ab, edge ab is nearest.
    const double vc = d1 * d4 - d3 * d2;
    if (vc <= 0.0 && d1 >= 0.0 && d3 <= 0.0) {
        return a + ab * (d1 / (d1 - d3));
    }

    const Vector3d cp = p - c;
    const double d5 = DotProduct(ab, cp);
    const double d6 = DotProduct(ac, cp);
    if (d6 >= 0.0 && d5 <= d6) {
        return c;
    }

    const double vb = d5 * d2 - d1 * d6;
    if (vb <= 0.0 && d2 >= 0.0 && d6 <= 0.0) {
        return a + ac * (d2 / (d2 - d6));
    }

    const double va = d3 * d6 - d5 * d4;
    if (va <= 0.0 && d4 - d3 >= 0.0 && d5 - d6 >= 0.0) {
        // Edge bc is measured from b, so the weight says how far along the edge toward c the
        // nearest point lies.
        return b + (c - b) * ((d4 - d3) / ((d4 - d3) + (d5 - d6)));
    }

    // For a (0,0,0), b (1,0,0), c (0,1,0) and p (0.25, 0.25, 3), vb = vc = 0.25 and va = 0.5. The
    // result is a + ab·0.25 + ac·0.25 = (0.25, 0.25, 0).
    const double denominator = 1.0 / (va + vb + vc);
    return a + ab * (vb * denominator) + ac * (vc * denominator);
}

double ClosestPointsSegmentPlane(const Vector3d& start, const Vector3d& end, const Vector3d& planePoint,
    const Vector3d& planeNormal, Vector3d& pointOnSegment, Vector3d& pointOnPlane)
{
    // t is the fraction of the segment at which it meets the plane. The return value is a squared
    // distance, and it is 0 when the segment crosses the plane.
    const double t = (DotProduct(planeNormal, planePoint) - DotProduct(planeNormal, start)) /
        DotProduct(planeNormal, end - start);
    if (t >= 0.0 && t <= 1.0) {
        pointOnSegment = start + (end - start) * t;
        pointOnPlane = pointOnSegment;
        return 0.0;
    }

    // Also a segment parallel to the plane (t is not finite): the nearer endpoint.
    const Vector3d startOnPlane = start - planeNormal * DotProduct(start - planePoint, planeNormal);
    const Vector3d endOnPlane = end - planeNormal * DotProduct(end - planePoint, planeNormal);
    const double startDistance = (startOnPlane - start).LengthSquared();
    const double endDistance = (endOnPlane - end).LengthSquared();
    // On a tie the start is chosen.
    if (endDistance < startDistance) {
        pointOnSegment = end;
        pointOnPlane = endOnPlane;
        return endDistance;
    }
    pointOnSegment = start;
    pointOnPlane = startOnPlane;
    return startDistance;
}

double ClosestPointsSegmentSegment(const Vector3d& p1, const Vector3d& q1, const Vector3d& p2, const Vector3d& q2,
    double& s, double& t, Vector3d& c1, Vector3d& c2)
{
    const Vector3d d1 = q1 - p1;
    const Vector3d d2 = q2 - p2;
    const Vector3d r = p1 - p2;
    // a and e are the squared lengths of the two segments.
    const double a = DotProduct(d1, d1);
    const double e = DotProduct(d2, d2);
    const double f = DotProduct(d2, r);
    const double epsilon = GetCollisionEpsilon();

    // When both segments are shorter than the epsilon, the result is the distance between their
    // starts.
    if (a <= epsilon && e <= epsilon) {
        s = 0.0;
        t = 0.0;
    }
    else if (a <= epsilon) {
        s = 0.0;
        // When only the first segment is a point, the result is its projection onto the second
        // segment, clamped to the segment.
        t = Clamp01(f / e);
    }
    else {
        const double c = DotProduct(d1, r);
        if (e <= epsilon) {
            t = 0.0;
            s = Clamp01(-c / a);
        }
        else {
            const double b = DotProduct(d1, d2);
            // The denominator is never negative because a·e ≥ b² for any two vectors, and it is
            // zero only when the segments are parallel.
            const double denominator = a * e - b * b;
            // Parallel segments: any s works; 0 is taken.
            s = std::fabs(denominator) > kSinglePrecisionEpsilon ? Clamp01((b * f - c * e) / denominator) : 0.0;
            // t follows from s. When t leaves 0..1 it is clamped and s is recomputed for that end
            // of the second segment. For segments (0,0,0)–(2,0,0) and (1,1,-1)–(1,1,1), s = t =
            // 0.5, the points are (1,0,0) and (1,1,0), and the squared distance is 1.
            t = (b * s + f) / e;
            if (t < 0.0) {
                t = 0.0;
                s = Clamp01(-c / a);
            }
            else if (t > 1.0) {
                t = 1.0;
                s = Clamp01((b - c) / a);
            }
        }
    }

    c1 = p1 + d1 * s;
    c2 = p2 + d2 * t;
    return (c1 - c2).LengthSquared();
}

double ClosestPointsSegmentTriangle(const Vector3d& p, const Vector3d& q, const Vector3d& a, const Vector3d& b,
    const Vector3d& c, Vector3d& pointOnSegment, Vector3d& pointOnTriangle)
{
    const Vector3d edges[3][2] = {{a, b}, {b, c}, {c, a}};
    double best = 0.0;
    for (int edge = 0; edge < 3; ++edge) {
        double s = 0.0;
        double t = 0.0;
        Vector3d onSegment;
        Vector3d onEdge;
        const double distance =
            ClosestPointsSegmentSegment(p, q, edges[edge][0], edges[edge][1], s, t, onSegment, onEdge);
        // The first edge always sets best, so best's starting value of 0 never wins.
        if (edge == 0 || distance < best) {
            best = distance;
            pointOnSegment = onSegment;
            pointOnTriangle = onEdge;
        }
    }

    const Vector3d normal = Grellwick::Math::Vector3Normalized(CrossProductCopy(c - a, b - a));
    for (const Vector3d& endpoint : {p, q}) {
        const Vector3d projected = endpoint - normal * DotProduct(endpoint - a, normal);
        const double distance = (endpoint - projected).LengthSquared();
        // An endpoint's projection replaces the edge result only when it lies inside the triangle
        // and is strictly nearer than every edge.
        if (distance < best && IsPointInTriangle(projected, a, b, c)) {
            best = distance;
            pointOnSegment = endpoint;
            pointOnTriangle = projected;
        }
    }
    return best;
}

Vector3d ClosestPointOnOrientedBox(const Vector3d& point, const Vector3d& center, const Vector3d& halfExtents,
    const BoxAxes& axes)
{
    const Vector3d offset = point - center;
    const double extents[3] = {halfExtents.x, halfExtents.y, halfExtents.z};
    Vector3d result = center;
    for (int axis = 0; axis < 3; ++axis) {
        // Each axis adds the point's coordinate along it, clamped to that half extent. For an
        // axis-aligned box at the origin with half extents 1, point (3, 0.5, -2) becomes (1, 0.5,
        // -1).
        result += axes[axis] * Clamp(DotProduct(offset, axes[axis]), -extents[axis], extents[axis]);
    }
    return result;
}

Vector3d ProjectPointOntoPlane(const Vector3d& point, const Vector3d& planePoint, const Vector3d& planeNormal)
{
    // This subtracts the normal scaled by the signed distance. With a normal of length 2 the step
    // would be four times the distance, so the normal is taken as unit length.
    return point - planeNormal * (DotProduct(planeNormal, point) - DotProduct(planeNormal, planePoint));
}

bool IsPointInTriangle(const Vector3d& point, const Vector3d& a, const Vector3d& b, const Vector3d& c)
{
    // u, v and w are the normals of the three triangles the point forms with each edge, and the
    // point is inside when all three face the same way. The test works for a point in the
    // triangle's plane, and a point on an edge counts as inside.
    const Vector3d u = CrossProductCopy(b - point, c - point);
    const Vector3d v = CrossProductCopy(c - point, a - point);
    const Vector3d w = CrossProductCopy(a - point, b - point);
    return DotProduct(u, v) >= 0.0 && DotProduct(u, w) >= 0.0;
}

bool IsPointBehindPlane(const Vector3d& point, const Vector3d& planePoint, const Vector3d& planeNormal)
{
    // This is strictly behind: a point on the plane, or on the side the normal faces, gives false.
    return DotProduct(planePoint - point, planeNormal) > 0.0;
}

bool SegmentPlaneIntersection(const Vector3d& start, const Vector3d& end, const Vector3d& planePoint,
    const Vector3d& planeNormal, double& t, Vector3d& point)
{
    // For a segment parallel to the plane, the division gives infinity or NaN, both of which fail
    // the range test, so the result is false. t is written on either outcome.
    t = (DotProduct(planeNormal, planePoint) - DotProduct(planeNormal, start)) / DotProduct(planeNormal, end - start);
    if (t >= 0.0 && t <= 1.0) {
        point = start + (end - start) * t;
        return true;
    }
    return false;
}

bool SegmentPlaneIntersection(const Vector3d& start, const Vector3d& end, const Vector3d& planePoint,
    const Vector3d& planeNormal, Vector3d& point)
{
    double t = 0.0;
    // The fraction along the segment is computed and then dropped.
    return SegmentPlaneIntersection(start, end, planePoint, planeNormal, t, point);
}

Vector3d RayPlaneIntersection(const Vector3d& origin, const Vector3d& direction, const Vector3d& planePoint,
    const Vector3d& planeNormal)
{
    const double along = DotProduct(direction, planeNormal);
    // Rays parallel to the plane and rays running against the normal both take this branch and
    // return the origin.
    if (along < kSinglePrecisionEpsilon) {
        Grellwick::Core::Error::TriggerError(__FILE__, __LINE__,
            "This edge case was not planned for, this is a crappy Core/Collision API!");
        return origin;
    }
    // t is not clamped, so a plane behind the origin gives a point behind it.
    const double t = DotProduct(planePoint - origin, planeNormal) / along;
    return origin + direction * t;
}

bool RayTriangleIntersection(const Vector3d& origin, const Vector3d& direction, const Triangle& triangle,
    Vector3d& point, double& t)
{
    // This uses the edges and normal stored in the triangle, so the ray must run against ac × ab.
    return RayTriangleIntersection(origin, direction, triangle.a, triangle.ab, triangle.ac, triangle.normal, point, t);
}

bool RayTriangleIntersection(const Vector3d& origin, const Vector3d& direction, const Vector3d& a,
    const Vector3d& ab, const Vector3d& ac, const Vector3d& normal, Vector3d& point, double& t)
{
    const Vector3d qp = -direction;
    const double d = DotProduct(qp, normal);
    // d is positive only when the ray runs against the normal; rays that run with the normal or
    // parallel to the plane miss.
    if (d <= 0.0) {
        return false;
    }
    const Vector3d ap = origin - a;
    double hit = DotProduct(ap, normal);
    // The origin must lie on the plane or on the side the normal faces.
    if (hit < 0.0) {
        return false;
    }
    const Vector3d e = CrossProductCopy(ap, qp);
    const double v = DotProduct(ac, e);
    // v and w are barycentric weights scaled by d. The hit is inside the triangle when both are at
    // least 0 and their sum is at most d.
    if (v < 0.0 || v > d) {
        return false;
    }
    const double w = -DotProduct(ab, e);
    if (w < 0.0 || v + w > d) {
        return false;
    }
    // Dividing by d turns hit into the ray parameter, measured in lengths of the direction, with
    // no upper limit. For a (0,0,0), ab (1,0,0) and ac (0,1,0), with normal (0,0,-1), origin
    // (0.25, 0.25, -2) and direction (0,0,1), d = 1, v = w = 0.25, t = 2 and the hit is at (0.25,
    // 0.25, 0).
    hit /= d;
    t = hit;
    point = origin + direction * hit;
    return true;
}

bool SegmentIntersectsOrientedBox(const Vector3d& start, const Vector3d& end, const Vector3d& center,
    const Vector3d& halfExtents, const BoxAxes& axes)
{
    const double h[3] = {halfExtents.x, halfExtents.y, halfExtents.z};
    double c[3];
    double u[3];
    double g[3];
    for (int i = 0; i < 3; ++i) {
        // In box coordinates, c is the segment's midpoint and u is the half vector from the
        // midpoint to start. Only magnitudes of u are compared, so its sign does not matter.
        const double m = DotProduct(axes[i], start - center);
        c[i] = (DotProduct(axes[i], end - center) + m) / 2.0;
        u[i] = m - c[i];
        g[i] = std::fabs(u[i]);
        // This checks for separation along a box axis. For a unit box at the origin, segment
        // (2,0,0)–(3,0,0) gives c = 2.5 and g = 0.5, and 2.5 > 1 + 0.5, so the test fails.
        if (std::fabs(c[i]) > h[i] + g[i]) {
            return false;
        }
    }
    // The remaining three axes are the segment direction crossed with each box axis. Touching on
    // every axis counts as intersecting.
    if (std::fabs(c[1] * u[2] - c[2] * u[1]) > h[1] * g[2] + h[2] * g[1]) {
        return false;
    }
    if (std::fabs(c[0] * u[2] - c[2] * u[0]) > h[0] * g[2] + h[2] * g[0]) {
        return false;
    }
    return std::fabs(c[0] * u[1] - c[1] * u[0]) <= h[0] * g[1] + h[1] * g[0];
}

bool SphereIntersectsAxisAlignedBox(const Vector3d& center, double radius, const Vector3d& minimum,
    const Vector3d& maximum, Vector3d* closestPoint)
{
    // When a minimum is above its maximum, Clamp gives the minimum.
    const Vector3d clamped = {Clamp(center.x, minimum.x, maximum.x), Clamp(center.y, minimum.y, maximum.y),
        Clamp(center.z, minimum.z, maximum.z)};
    // The closest point is written whether or not the sphere reaches the box.
    if (closestPoint != nullptr) {
        *closestPoint = clamped;
    }
    return radius * radius >= (clamped - center).LengthSquared();
}

bool SphereIntersectsOrientedBox(const Vector3d& center, double radius, const Vector3d& boxCenter,
    const Vector3d& halfExtents, const BoxAxes& axes, Vector3d* closestPoint)
{
    const Vector3d closest = ClosestPointOnOrientedBox(center, boxCenter, halfExtents, axes);
    if (closestPoint != nullptr) {
        *closestPoint = closest;
    }
    return radius * radius >= (closest - center).LengthSquared();
}

bool SphereIntersectsPlane(const Vector3d& center, double radius, const Vector3d& planePoint,
    const Vector3d& planeNormal)
{
    // This is the signed distance of the center, which is a true distance only for a unit normal.
    // A sphere wholly behind the plane also passes, so the test means the sphere touches the plane
    // or lies behind it.
    return DotProduct(center - planePoint, planeNormal) <= radius;
}

} // namespace Kelvane::Physics
