#pragma once
// The vocabulary every part of the physics shares: collision shapes
// (BoundingVolume) with their seven kinds, the Trigger that places a set of
// shapes in the world, the CollisionReport an intersection test fills, and
// free geometric functions (closest points, segment, ray and plane tests).
// Double precision throughout; lengths in metres. Matrices carry row vectors:
// a point p goes to p * M with the translation in elements 12, 13, 14.

#include "grellwick/core/gw_defines.h"
#include "grellwick/math/gw_matrix.h"
#include "grellwick/math/gw_vector.h"
#include "kel/core/kel_mesh_manager.h"

#include <array>
#include <memory>
#include <type_traits>
#include <variant>
#include <vector>

namespace Kelvane::Physics {

using Vector3d = Grellwick::Math::TypedVector3<double>;
using Matrix4d = Grellwick::Math::TypedMatrix4<double>;
// Three unit axes, one a row.
using BoxAxes = std::array<Vector3d, 3>;

class RigidBody;
class TriangleTree;
class Trigger;

// The values are the kinds' numbers; their names appear in messages.
enum class BoundingVolumeType : int32 {
    Ray = 0,
    Plane = 1,
    Sphere = 2,
    Capsule = 3,
    AxisAlignedBox = 4,
    OrientedBox = 5,
    Mesh = 6,
};
constexpr int kBoundingVolumeTypeCount = 7;

// "Ray", "Plane", ..., "Mesh"; "Unknown" for any other value.
const char* GetVolumeTypeName(BoundingVolumeType type);

// Shape data, each in the volume's own space.
struct RayShape {
    Vector3d origin;
    Vector3d direction;
};
struct PlaneShape {
    Vector3d point;
    Vector3d normal;
};
struct SphereShape {
    Vector3d center;
    double radius = 0.0;
};
struct CapsuleShape {
    Vector3d start;
    Vector3d end;
    double radius = 0.0;
};
struct AxisAlignedBoxShape {
    Vector3d minimum;
    Vector3d maximum;
};
struct OrientedBoxShape {
    BoxAxes axes = {Vector3d{1, 0, 0}, Vector3d{0, 1, 0}, Vector3d{0, 0, 1}};
    Vector3d center;
    Vector3d halfExtents;
};
// Triangle k is the three consecutive positions 3k, 3k+1, 3k+2; the index
// list only gives the count (indices / 3). The side that can be hit is the one
// (b - a) x (c - a) points to.
struct MeshShape {
    std::vector<Vector3d> positions;
    std::vector<uint32> indices;

    // Never more triangles than the positions hold, so tests never read past them.
    size_t GetTriangleCount() const;
};

// One collision shape. Reports and bodies refer to volumes by pointer; a
// volume lives in its owner's allocation. A Mesh volume keeps a triangle tree
// built from its mesh; the mesh is read-only through the volume, so the tree
// always matches it.
class BoundingVolume {
public:
    // An empty mesh.
    BoundingVolume();
    // A mesh with the positions and face indices of the mesh data.
    explicit BoundingVolume(const Kelvane::Core::MeshData& mesh);
    // A mesh of the cached mesh data of the handle; empty for the invalid handle.
    explicit BoundingVolume(Kelvane::Core::MeshHandle mesh);
    explicit BoundingVolume(const MeshShape& shape);
    explicit BoundingVolume(const RayShape& shape) : mShape(shape) {}
    explicit BoundingVolume(const PlaneShape& shape) : mShape(shape) {}
    explicit BoundingVolume(const SphereShape& shape) : mShape(shape) {}
    explicit BoundingVolume(const CapsuleShape& shape) : mShape(shape) {}
    explicit BoundingVolume(const AxisAlignedBoxShape& shape) : mShape(shape) {}
    explicit BoundingVolume(const OrientedBoxShape& shape) : mShape(shape) {}

    BoundingVolumeType GetType() const { return static_cast<BoundingVolumeType>(mShape.index()); }

    // The shape of the volume's kind. Asking for another kind is reported
    // and gives an empty shape of the kind asked for. A mesh is always
    // handed out read-only: SetMesh replaces it together with its tree.
    template <typename Shape> const Shape& Get() const
    {
        const Shape* shape = std::get_if<Shape>(&mShape);
        return shape != nullptr ? *shape : MismatchedShape<Shape>();
    }
    template <typename Shape> std::conditional_t<std::is_same_v<Shape, MeshShape>, const Shape&, Shape&> Get()
    {
        Shape* shape = std::get_if<Shape>(&mShape);
        return shape != nullptr ? *shape : MismatchedShape<Shape>();
    }
    template <typename Shape> bool Is() const { return std::holds_alternative<Shape>(mShape); }

    // Turns the volume into a mesh of the positions (widened to double) and
    // face indices of the mesh data.
    void SetMesh(const Kelvane::Core::MeshData& mesh);

    // The mesh's triangle tree; an empty tree for the other kinds.
    const TriangleTree& GetTriangleTree() const;

private:
    static void ReportMismatchedShape();
    template <typename Shape> static Shape& MismatchedShape()
    {
        ReportMismatchedShape();
        // Handed out fresh each time so that no caller sees another's writes.
        static thread_local Shape sEmpty;
        sEmpty = Shape{};
        return sEmpty;
    }

    // Alternatives in the order of BoundingVolumeType.
    std::variant<RayShape, PlaneShape, SphereShape, CapsuleShape, AxisAlignedBoxShape, OrientedBoxShape, MeshShape>
        mShape;
    // Immutable, so copies of the volume share it.
    std::shared_ptr<const TriangleTree> mTriangleTree;
};

// Told when a body begins to overlap a trigger, still overlaps it, and stops.
class CollisionListener {
public:
    virtual ~CollisionListener() = default;
    virtual void OnBeginOverlap(Trigger& trigger, RigidBody& body) = 0;
    virtual void OnContinueOverlap(Trigger& trigger, RigidBody& body) = 0;
    virtual void OnEndOverlap(Trigger& trigger, RigidBody& body) = 0;
};

namespace PhysicsImplementation {
class NullCollisionListener : public CollisionListener {
public:
    ~NullCollisionListener() override = default;
    void OnBeginOverlap(Trigger&, RigidBody&) override {}
    void OnContinueOverlap(Trigger&, RigidBody&) override {}
    void OnEndOverlap(Trigger&, RigidBody&) override {}
};
} // namespace PhysicsImplementation

// The one process-wide listener that does nothing.
CollisionListener& GetNullCollisionListener();

// Places a set of owned shapes in the world.
class Trigger {
public:
    Trigger() = default;
    Trigger(const Trigger&) = delete;
    Trigger& operator=(const Trigger&) = delete;

    // Takes ownership; a null volume is ignored.
    BoundingVolume* AddBoundingVolume(std::unique_ptr<BoundingVolume> volume);
    const std::vector<std::unique_ptr<BoundingVolume>>& GetBoundingVolumes() const { return mVolumes; }

    Vector3d GetPosition() const { return {mObjectToWorld[12], mObjectToWorld[13], mObjectToWorld[14]}; }
    void SetPosition(const Vector3d& position);

    // Translation = position (the centre of mass of a body), upper 3x3 = orientation.
    Matrix4d mObjectToWorld;
    CollisionListener* mListener = &GetNullCollisionListener();

private:
    std::vector<std::unique_ptr<BoundingVolume>> mVolumes;
};

// The box's own frame: its axes as rows, its centre as translation.
Matrix4d MakeOrientedBoxFrame(const OrientedBoxShape& box);

// Two unit vectors perpendicular to the direction and to each other, for
// drawing in the plane across it (zero vectors for a zero direction).
void MakePerpendicularAxes(const Vector3d& direction, Vector3d& first, Vector3d& second);

// Filled by one intersection test; a test that finds nothing leaves it as it was.
struct CollisionReport {
    RigidBody* objectA = nullptr;
    RigidBody* objectB = nullptr;
    const BoundingVolume* volumeA = nullptr;
    const BoundingVolume* volumeB = nullptr;
    // Unit length, from B towards A.
    Vector3d normal;
    // World space. Point on A is the point of A deepest inside B; point on B
    // minus point on A is the penetration along the normal. Ray tests give
    // the hit point in both.
    Vector3d pointOnA;
    Vector3d pointOnB;
    // The ray parameter of the hit, where a ray test records one.
    double distance = 0.0;
};

// Working record of the triangle tests.
struct Triangle {
    Triangle(const Vector3d& a, const Vector3d& b, const Vector3d& c);

    Vector3d a;
    Vector3d b;
    Vector3d c;
    Vector3d ab;
    Vector3d ac;
    // ac x ab, not normalised.
    Vector3d normal;

    // Computed on demand: the mesh tests need it only for the hit they keep.
    Vector3d GetUnitNormal() const;
};

// The tolerance of the pair tests and of the vehicle: 1e-5.
double GetCollisionEpsilon();

// Projection onto the infinite line through lineA and lineB (not clamped).
Vector3d ClosestPointOnLine(const Vector3d& point, const Vector3d& lineA, const Vector3d& lineB);
Vector3d ClosestPointOnSegment(const Vector3d& point, const Vector3d& a, const Vector3d& b);
// Nearest point of the filled triangle, by its Voronoi regions.
Vector3d ClosestPointOnTriangle(const Vector3d& point, const Vector3d& a, const Vector3d& b, const Vector3d& c);
// Squared distance between segment start-end and the plane; 0 when the
// segment crosses it (both outputs are then the crossing point).
double ClosestPointsSegmentPlane(const Vector3d& start, const Vector3d& end, const Vector3d& planePoint,
    const Vector3d& planeNormal, Vector3d& pointOnSegment, Vector3d& pointOnPlane);
// Squared distance between segments p1-q1 and p2-q2; s and t are the
// parameters of the closest points c1 and c2.
double ClosestPointsSegmentSegment(const Vector3d& p1, const Vector3d& q1, const Vector3d& p2, const Vector3d& q2,
    double& s, double& t, Vector3d& c1, Vector3d& c2);
// Squared distance between segment p-q and triangle a, b, c. A segment that
// pierces the triangle gives its nearest edge or endpoint pair, not 0.
double ClosestPointsSegmentTriangle(const Vector3d& p, const Vector3d& q, const Vector3d& a, const Vector3d& b,
    const Vector3d& c, Vector3d& pointOnSegment, Vector3d& pointOnTriangle);
Vector3d ClosestPointOnOrientedBox(const Vector3d& point, const Vector3d& center, const Vector3d& halfExtents,
    const BoxAxes& axes);
Vector3d ProjectPointOntoPlane(const Vector3d& point, const Vector3d& planePoint, const Vector3d& planeNormal);
// Points on an edge count as inside.
bool IsPointInTriangle(const Vector3d& point, const Vector3d& a, const Vector3d& b, const Vector3d& c);
bool IsPointBehindPlane(const Vector3d& point, const Vector3d& planePoint, const Vector3d& planeNormal);
// t is always written; true (with the point) only when 0 <= t <= 1.
bool SegmentPlaneIntersection(const Vector3d& start, const Vector3d& end, const Vector3d& planePoint,
    const Vector3d& planeNormal, double& t, Vector3d& point);
bool SegmentPlaneIntersection(const Vector3d& start, const Vector3d& end, const Vector3d& planePoint,
    const Vector3d& planeNormal, Vector3d& point);
// The point where the ray's line meets the plane (possibly behind the
// origin). A ray that does not run along the normal (direction . normal below
// 1e-5) is reported and gives the origin.
Vector3d RayPlaneIntersection(const Vector3d& origin, const Vector3d& direction, const Vector3d& planePoint,
    const Vector3d& planeNormal);
// One-sided: only a ray travelling against the triangle's normal from its
// front side hits; t is in units of the direction's length.
bool RayTriangleIntersection(const Vector3d& origin, const Vector3d& direction, const Triangle& triangle,
    Vector3d& point, double& t);
// The same test on the parts of a Triangle record that it reads, for callers
// that keep only those.
bool RayTriangleIntersection(const Vector3d& origin, const Vector3d& direction, const Vector3d& a,
    const Vector3d& ab, const Vector3d& ac, const Vector3d& normal, Vector3d& point, double& t);
bool SegmentIntersectsOrientedBox(const Vector3d& start, const Vector3d& end, const Vector3d& center,
    const Vector3d& halfExtents, const BoxAxes& axes);
bool SphereIntersectsAxisAlignedBox(const Vector3d& center, double radius, const Vector3d& minimum,
    const Vector3d& maximum, Vector3d* closestPoint = nullptr);
bool SphereIntersectsOrientedBox(const Vector3d& center, double radius, const Vector3d& boxCenter,
    const Vector3d& halfExtents, const BoxAxes& axes, Vector3d* closestPoint = nullptr);
// True also for any centre behind the plane.
bool SphereIntersectsPlane(const Vector3d& center, double radius, const Vector3d& planePoint,
    const Vector3d& planeNormal);

} // namespace Kelvane::Physics
