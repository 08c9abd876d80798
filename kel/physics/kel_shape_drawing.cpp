// Wireframes of collision shapes and contacts, built on DrawLine alone.

#include "kel/physics/kel_physical_visualizer.h"

#include <cmath>
#include <numbers>

namespace Kelvane::Physics {

using Grellwick::Math::MultiplyMatricesCopy;
using Grellwick::Math::TransformDirection;
using Grellwick::Math::TransformPoint;

namespace {

// Every arc is cut into this many segments whatever its sweep, so a half circle gets as many lines
// as a full one: 20 lines, pi/20 apart for a sweep of pi.
constexpr int kSegmentsPerCircle = 20;
constexpr double kFullTurn = 2.0 * std::numbers::pi;

// Axis 0, 1 or 2 of the frame as stored, elements 4*axis to 4*axis+2; FrameOrigin reads the
// translation from elements 12 to 14.
Vector3d FrameAxis(const Matrix4d& frame, int axis)
{
    return {frame[axis * 4], frame[axis * 4 + 1], frame[axis * 4 + 2]};
}

Vector3d FrameOrigin(const Matrix4d& frame) { return {frame[12], frame[13], frame[14]}; }

// Sets only the translation elements; the others keep whatever a default Matrix4d holds.
Matrix4d TranslationFrame(const Vector3d& offset)
{
    Matrix4d frame;
    frame[12] = offset.x;
    frame[13] = offset.y;
    frame[14] = offset.z;
    return frame;
}

// The frame whose second axis is the direction, with perpendicular first and third axes.
Matrix4d FrameAlong(const Vector3d& direction, const Vector3d& origin)
{
    // MakePerpendicularAxes supplies the first and third axes; the direction goes in unchanged, so
    // its length scales the second axis.
    Vector3d first;
    Vector3d third;
    MakePerpendicularAxes(direction, first, third);
    Matrix4d frame = TranslationFrame(origin);
    const Vector3d axes[3] = {first, direction, third};
    for (int axis = 0; axis < 3; ++axis) {
        frame[axis * 4] = axes[axis].x;
        frame[axis * 4 + 1] = axes[axis].y;
        frame[axis * 4 + 2] = axes[axis].z;
    }
    return frame;
}

} // namespace

void PhysicalVisualizerInterface::DrawArc(const Vector3d& center, const Vector3d& sineAxis, const Vector3d& cosineAxis,
    double radius, double startAngle, double sweep, const Vector3d& color)
{
    // Step s sits at startAngle + sweep*s/20; angle 0 lies at radius along cosineAxis, and a
    // quarter turn lies along sineAxis. For a full turn, steps 0 and 20 coincide and close the
    // loop.
    const auto pointAt = [&](int step) {
        const double angle = startAngle + sweep * step / kSegmentsPerCircle;
        return center + sineAxis * (std::sin(angle) * radius) + cosineAxis * (std::cos(angle) * radius);
    };
    Vector3d previous = pointAt(0);
    for (int step = 1; step <= kSegmentsPerCircle; ++step) {
        const Vector3d next = pointAt(step);
        DrawLine(previous, next, color);
        previous = next;
    }
}

void PhysicalVisualizerInterface::DrawCircle(const Matrix4d& frame, double radius, const Vector3d& color)
{
    DrawArc(FrameOrigin(frame), FrameAxis(frame, 0), FrameAxis(frame, 2), radius, 0.0, kFullTurn, color);
}

void PhysicalVisualizerInterface::DrawBox(const Matrix4d& frame, const Vector3d& halfExtents, const Vector3d& color)
{
    // Corner i takes the positive half extent on x, y, z for its bits 1, 2, 4.
    Vector3d corners[8];
    // Corner 5 (bits 1 and 4) is (+x, -y, +z) before the frame moves it into place.
    for (int corner = 0; corner < 8; ++corner) {
        const Vector3d local = {(corner & 1) != 0 ? halfExtents.x : -halfExtents.x,
            (corner & 2) != 0 ? halfExtents.y : -halfExtents.y, (corner & 4) != 0 ? halfExtents.z : -halfExtents.z};
        corners[corner] = TransformPoint(frame, local);
    }
    // Each corner is joined to the corner one bit higher on each axis where it is negative. That
    // gives 8 corners with 3 bits each, half of them unset, so each of the 12 edges is drawn
    // exactly once from its lower end.
    for (int corner = 0; corner < 8; ++corner) {
        for (int bit = 1; bit < 8; bit <<= 1) {
            if ((corner & bit) == 0) {
                DrawLine(corners[corner], corners[corner | bit], color);
            }
        }
    }
}

void PhysicalVisualizerInterface::DrawSphere(const Matrix4d& frame, double radius, const Vector3d& color)
{
    const Vector3d center = FrameOrigin(frame);
    // Around each frame axis, three parallel circles. One is the equator and two sit at plus and
    // minus half the radius, each of radius sqrt(r^2 - r^2/4), about 0.866r, so they lie on the
    // sphere: nine circles in all.
    for (int axis = 0; axis < 3; ++axis) {
        const Vector3d along = FrameAxis(frame, axis);
        const Vector3d sineAxis = FrameAxis(frame, (axis + 1) % 3);
        const Vector3d cosineAxis = FrameAxis(frame, (axis + 2) % 3);
        for (const double offset : {-radius / 2.0, 0.0, radius / 2.0}) {
            DrawArc(center + along * offset, sineAxis, cosineAxis, std::sqrt(radius * radius - offset * offset), 0.0,
                kFullTurn, color);
        }
    }
}

void PhysicalVisualizerInterface::DrawPlane(const Matrix4d& frame, const Vector3d& color)
{
    // Five concentric circles around the frame origin, in the plane of its first and third axes.
    // They are therefore perpendicular to the second axis, which FrameAlong sets to the plane's
    // normal.
    for (const double radius : {2.0, 3.0, 5.0, 8.0, 13.0}) {
        DrawCircle(frame, radius, color);
    }
}

void PhysicalVisualizerInterface::DrawCapsule(const Matrix4d& objectToWorld, const Vector3d& start,
    const Vector3d& end, double radius, const Vector3d& color)
{
    // The ends are moved to world space, and a frame is built along the capsule's object-space
    // axis. Its three axes are then turned by objectToWorld so that the rings and side lines
    // follow the body.
    const Vector3d bottom = TransformPoint(objectToWorld, start);
    const Vector3d top = TransformPoint(objectToWorld, end);
    const Matrix4d local = FrameAlong(Grellwick::Math::Vector3Normalized(end - start), Vector3d{});
    const Vector3d sideX = TransformDirection(objectToWorld, FrameAxis(local, 0));
    const Vector3d along = TransformDirection(objectToWorld, FrameAxis(local, 1));
    const Vector3d sideZ = TransformDirection(objectToWorld, FrameAxis(local, 2));

    DrawArc(bottom, sideX, sideZ, radius, 0.0, kFullTurn, color);
    DrawArc(top, sideX, sideZ, radius, 0.0, kFullTurn, color);
    // Four straight lines join the two end rings, a quarter turn apart.
    for (const Vector3d& side : {sideX, -sideX, sideZ, -sideZ}) {
        DrawLine(bottom + side * radius, top + side * radius, color);
    }
    // Half circles over the two end caps, in two planes through the axis.
    DrawArc(top, along, sideX, radius, 0.0, std::numbers::pi, color);
    DrawArc(top, along, sideZ, radius, 0.0, std::numbers::pi, color);
    // The bottom caps use -along so that their middle, at a quarter turn, bulges away from the top
    // instead of into the cylinder.
    DrawArc(bottom, -along, sideX, radius, 0.0, std::numbers::pi, color);
    DrawArc(bottom, -along, sideZ, radius, 0.0, std::numbers::pi, color);
}

void PhysicalVisualizerInterface::DrawBoundingVolume(const Matrix4d& objectToWorld, const BoundingVolume& volume,
    const Vector3d& color)
{
    switch (volume.GetType()) {
    case BoundingVolumeType::Ray: {
        const RayShape& ray = volume.Get<RayShape>();
        const Vector3d origin = TransformPoint(objectToWorld, ray.origin);
        // A ray is drawn as a segment 1000 times its transformed direction.
        DrawLine(origin, origin + TransformDirection(objectToWorld, ray.direction) * 1000.0, color);
        break;
    }
    case BoundingVolumeType::Plane: {
        const PlaneShape& plane = volume.Get<PlaneShape>();
        // The plane's circles are centred on its point, with the normal as the frame's second
        // axis.
        DrawPlane(MultiplyMatricesCopy(FrameAlong(plane.normal, plane.point), objectToWorld), color);
        break;
    }
    case BoundingVolumeType::Sphere: {
        const SphereShape& sphere = volume.Get<SphereShape>();
        DrawSphere(MultiplyMatricesCopy(TranslationFrame(sphere.center), objectToWorld), sphere.radius, color);
        break;
    }
    case BoundingVolumeType::Capsule: {
        const CapsuleShape& capsule = volume.Get<CapsuleShape>();
        DrawCapsule(objectToWorld, capsule.start, capsule.end, capsule.radius, color);
        break;
    }
    case BoundingVolumeType::AxisAlignedBox: {
        const AxisAlignedBoxShape& box = volume.Get<AxisAlignedBoxShape>();
        // Centre = minimum + half extents. For example, minimum (0,0,0) and maximum (2,4,6) give
        // half extents (1,2,3) and centre (1,2,3).
        const Vector3d halfExtents = (box.maximum - box.minimum) / 2.0;
        DrawBox(MultiplyMatricesCopy(TranslationFrame(box.minimum + halfExtents), objectToWorld), halfExtents, color);
        break;
    }
    case BoundingVolumeType::OrientedBox: {
        const OrientedBoxShape& box = volume.Get<OrientedBoxShape>();
        DrawBox(MultiplyMatricesCopy(MakeOrientedBoxFrame(box), objectToWorld), box.halfExtents, color);
        break;
    }
    case BoundingVolumeType::Mesh:
        // Mesh volumes are drawn by DrawMeshVolume, which gets this visualizer to draw through.
        DrawMeshVolume(volume, *this, objectToWorld, color);
        break;
    }
}

void PhysicalVisualizerInterface::DrawCollisionReport(const CollisionReport& report)
{
    const Vector3d white = {1, 1, 1};
    const Vector3d black = {0, 0, 0};
    const Vector3d yellow = {1, 1, 0};
    // The rings lie in the plane perpendicular to the contact normal.
    const Matrix4d frame = FrameAlong(report.normal, Vector3d{});
    const Vector3d first = FrameAxis(frame, 0);
    const Vector3d third = FrameAxis(frame, 2);
    // The radii of the white rings around A and the black rings around B interleave, so both sets
    // stay visible when the two points coincide.
    for (const double radius : {0.1, 0.12, 0.08}) {
        DrawArc(report.pointOnA, first, third, radius, 0.0, kFullTurn, white);
    }
    for (const double radius : {0.11, 0.13, 0.09}) {
        DrawArc(report.pointOnB, first, third, radius, 0.0, kFullTurn, black);
    }
    // The yellow line starts at pointOnB and is as long as the normal vector.
    DrawLine(report.pointOnB, report.pointOnB + report.normal, yellow);
}

} // namespace Kelvane::Physics
