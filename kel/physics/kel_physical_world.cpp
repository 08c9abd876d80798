/*
 * Advances rigid bodies by explicit integration and settles contacts with one positional push and
 * one impulse per touching pair. Step resets the contact state, integrates each dynamic body, then
 * tests dynamic-dynamic and dynamic-static pairs. Ray casts test every body, static or dynamic,
 * and keep the nearest hit. DebugRender draws the forces recorded since the last Step, the volumes
 * coloured by contact state, and the contacts that Step found.
 */
#include "kel/physics/kel_physical_world.h"

#include "grellwick/core/gw_error.h"
#include "kel/physics/kel_intersection.h"
#include "kel/physics/kel_linear_solver.h"
#include "kel/physics/kel_physical_visualizer.h"

#include <algorithm>
#include <cmath>

namespace Kelvane::Physics {

using Grellwick::Math::CrossProductCopy;
using Grellwick::Math::DotProduct;

namespace {

// The float literal converted to double, so it is close to 1e-5 but not exactly 1e-5.
constexpr double kSinglePrecisionEpsilon = static_cast<double>(0.00001f);

const Vector3d kDynamicColor = {1, 1, 1};
const Vector3d kStaticColor = {1, 1, 0};
const Vector3d kContactColor = {1, 0, 0};
const Vector3d kForceColor = {1, static_cast<double>(0.9f), 1};

// Only the first match is removed, so a body added twice stays listed once.
void EraseFirst(std::vector<RigidBody*>& bodies, RigidBody* body)
{
    const auto found = std::find(bodies.begin(), bodies.end(), body);
    if (found != bodies.end()) {
        bodies.erase(found);
    }
}

// Rotation by angle radians about a unit axis in world space (row vectors).
Matrix4d AxisAngleRotation(const Vector3d& axis, double angle)
{
    const double c = std::cos(angle);
    const double s = std::sin(angle);
    const double u = 1.0 - c;
    Matrix4d q;
    // With a zero axis and an angle near zero, as IntegrateBody passes for a body that barely
    // spins, the off-diagonal terms vanish and the diagonal is cos(angle), so the result is almost
    // the identity.
    q[0] = axis.x * axis.x * u + c;
    q[1] = axis.x * axis.y * u + axis.z * s;
    q[2] = axis.x * axis.z * u - axis.y * s;
    q[4] = axis.x * axis.y * u - axis.z * s;
    q[5] = axis.y * axis.y * u + c;
    q[6] = axis.y * axis.z * u + axis.x * s;
    q[8] = axis.x * axis.z * u + axis.y * s;
    q[9] = axis.y * axis.z * u - axis.x * s;
    q[10] = axis.z * axis.z * u + c;
    return q;
}

// 1/m + (W (r x n)) . (r x n): the body's resistance to an impulse along n at r.
double EffectiveInverseMass(const RigidBody& body, const Vector3d& offset, const Vector3d& normal)
{
    const Vector3d arm = CrossProductCopy(offset, normal);
    return 1.0 / body.mMass +
        DotProduct(Grellwick::Math::TransformVectorCopy(arm, body.GetWorldInverseInertia()), arm);
}

} // namespace

void PhysicalWorld::RunSolverSelfTest() { RunSolverSelfTestOnce(); }

void PhysicalWorld::AddBody(RigidBody* body)
{
    // Runs on every call, before the null check.
    RunSolverSelfTest();
    if (body == nullptr) {
        return;
    }
    mBodies.push_back(body);
    (body->IsStatic() ? mStaticBodies : mDynamicBodies).push_back(body);
}

void PhysicalWorld::RemoveBody(RigidBody* body)
{
    if (body == nullptr) {
        return;
    }
    EraseFirst(mBodies, body);
    // The list is picked by the body's current static state, so that state is expected to match
    // the one it had when it was added.
    EraseFirst(body->IsStatic() ? mStaticBodies : mDynamicBodies, body);
}

void PhysicalWorld::Step(double deltaTime)
{
    // Contacts and contact flags describe only the latest step, which is what DebugRender reads.
    mContacts.clear();
    // Only the forces applied from this step on are kept for drawing.
    ClearDebugForceRecord();
    for (RigidBody* body : mBodies) {
        body->mInContact = 0;
    }
    for (RigidBody* body : mDynamicBodies) {
        IntegrateBody(*body, deltaTime);
    }
    if (!mDynamicBodies.empty()) {
        // Without dynamic bodies no pair can be tested, because every pair starts from a dynamic
        // body.
        FindAndResolveContacts();
    }
}

void PhysicalWorld::IntegrateBody(RigidBody& body, double deltaTime) const
{
    // Angular velocity is updated from the torque first, so this step's rotation already uses the
    // new rate.
    const Vector3d angularAcceleration =
        Grellwick::Math::TransformVectorCopy(body.mTorque, body.GetWorldInverseInertia());
    body.mAngularVelocity += angularAcceleration * deltaTime;

    const double angularSpeed = body.mAngularVelocity.Length();
    const Vector3d axis = angularSpeed > kSinglePrecisionEpsilon ? body.mAngularVelocity / angularSpeed : Vector3d{};
    Matrix4d orientation = body.mObjectToWorld;
    // The translation is zeroed so that the rotation turns only the orientation and leaves the
    // position alone.
    orientation[12] = orientation[13] = orientation[14] = 0.0;
    Matrix4d placement =
        Grellwick::Math::MultiplyMatricesCopy(orientation, AxisAngleRotation(axis, angularSpeed * deltaTime));

    const Vector3d acceleration = body.mForce / body.mMass + mGravity;
    // Uses the old velocity plus half the acceleration times dt squared, and only then updates the
    // velocity.
    const Vector3d position =
        body.GetPosition() + body.mLinearVelocity * deltaTime + acceleration * (deltaTime * deltaTime / 2.0);
    body.mLinearVelocity += acceleration * deltaTime;

    // Angular damping is applied as a power of dt and linear damping as a linear term: with
    // damping 0.1 and dt 0.5, angular speed is scaled by about 0.949 and linear speed by 0.95.
    body.mAngularVelocity *= std::pow(1.0 - body.mAngularDamping, deltaTime);
    body.mLinearVelocity *= 1.0 - deltaTime * body.mLinearDamping;

    placement[12] = position.x;
    placement[13] = position.y;
    placement[14] = position.z;
    placement[15] = 1.0;
    body.mObjectToWorld = placement;
    // Forces and torques are cleared after each step, so anything that pushes a body must apply
    // its force again before every step.
    body.ClearForces();
}

void PhysicalWorld::FindAndResolveContacts()
{
    // Cleared once: a test writes the report only when it hits.
    CollisionReport report;
    // Each pair of dynamic bodies is tested once (j > i), and each dynamic body is tested against
    // every static one. Static pairs are never tested, so bodyA is always dynamic.
    for (size_t i = 0; i < mDynamicBodies.size(); ++i) {
        RigidBody& bodyA = *mDynamicBodies[i];
        for (size_t j = i + 1; j < mDynamicBodies.size(); ++j) {
            CollideBodies(bodyA, *mDynamicBodies[j], report);
        }
        for (RigidBody* staticBody : mStaticBodies) {
            CollideBodies(bodyA, *staticBody, report);
        }
    }
}

void PhysicalWorld::CollideBodies(RigidBody& bodyA, RigidBody& bodyB, CollisionReport& report)
{
    for (const auto& volumeA : bodyA.GetBoundingVolumes()) {
        for (const auto& volumeB : bodyB.GetBoundingVolumes()) {
            // Returns at the first overlapping pair of volumes, so a pair of bodies gets at most
            // one contact per step.
            if (TestIntersection(bodyA.mObjectToWorld, *volumeA, bodyB.mObjectToWorld, *volumeB, report)) {
                report.objectA = &bodyA;
                report.objectB = &bodyB;
                ResolveCollision(bodyA, bodyB, report);
                return;
            }
        }
    }
}

void PhysicalWorld::ResolveCollision(RigidBody& bodyA, RigidBody& bodyB, const CollisionReport& report)
{
    if (bodyA.IsStatic()) {
        Grellwick::Core::Error::TriggerError(__FILE__, __LINE__,
            "kelInternalError: Expected bodyA to always be a dynamic body.");
    }
    bodyA.mInContact = 1;
    bodyB.mInContact = 1;
    mContacts.push_back(report);

    const Vector3d& normal = report.normal;
    const Vector3d penetration = report.pointOnB - report.pointOnA;
    // The product of both restitutions: 0.5 and 0.5 give 0.25.
    const double restitution = bodyA.mRestitution * bodyB.mRestitution;

    Vector3d contactPoint;
    Vector3d offsetA;
    Vector3d offsetB;
    double resistance = 0.0;
    if (bodyB.IsStatic()) {
        // A alone is moved out by the full depth.
        const double depth = penetration.Length();
        // When the penetration is shorter than the epsilon, the direction is zero and A is not
        // moved.
        const Vector3d direction = std::fabs(depth) > kSinglePrecisionEpsilon ? penetration / depth : Vector3d{};
        bodyA.SetPosition(bodyA.GetPosition() + direction * depth);
        contactPoint = report.pointOnB;
        // Offsets are taken after the bodies are moved, so the impulse uses the corrected
        // positions.
        offsetA = contactPoint - bodyA.GetPosition();
        offsetB = contactPoint - bodyB.GetPosition();
        resistance = EffectiveInverseMass(bodyA, offsetA, normal);
    }
    else {
        // Each moves half the depth; the contact is the midpoint.
        contactPoint = (report.pointOnA + report.pointOnB) / 2.0;
        bodyA.SetPosition(bodyA.GetPosition() + penetration / 2.0);
        bodyB.SetPosition(bodyB.GetPosition() - penetration / 2.0);
        offsetA = contactPoint - bodyA.GetPosition();
        offsetB = contactPoint - bodyB.GetPosition();
        resistance = EffectiveInverseMass(bodyA, offsetA, normal) + EffectiveInverseMass(bodyB, offsetB, normal);
    }

    const Vector3d relativeVelocity = bodyA.GetPointVelocity(offsetA) - bodyB.GetPointVelocity(offsetB);
    // A negative value means A moves towards B along the normal, since the impulse below pushes A
    // along +normal.
    const double approach = DotProduct(normal, relativeVelocity);
    // Bodies that already separate keep their velocities; an impulse would
    // pull them back together.
    if (approach >= 0.0) {
        return;
    }
    // This reduces to approach*(1+e)/resistance. For example, with approach -2, e 0.25 and a 2 kg
    // body hit at its centre against a static body (resistance 0.5), the impulse is -5, and A
    // gains 5 N s along the normal, which is 2.5 m/s.
    const double impulse = 2.0 * approach / resistance * (1.0 + restitution) / 2.0;
    bodyA.ApplyImpulseAtPoint(-normal * impulse, contactPoint);
    // A static body ignores it.
    bodyB.ApplyImpulseAtPoint(normal * impulse, contactPoint);
}

CollisionReport PhysicalWorld::CastRay(const Vector3d& origin, const Vector3d& direction) const
{
    // The direction is normalized. The ray is passed as the second volume with an identity frame,
    // and each body volume as the first with the body's own frame.
    const BoundingVolume ray(RayShape{origin, Grellwick::Math::Vector3Normalized(direction)});
    const Matrix4d identity;
    CollisionReport result;
    bool accepted = false;
    for (RigidBody* body : mBodies) {
        for (const auto& volume : body->GetBoundingVolumes()) {
            CollisionReport candidate;
            if (!TestIntersection(body->mObjectToWorld, *volume, identity, ray, candidate)) {
                continue;
            }
            // Ties keep the earlier hit.
            if (!accepted ||
                (origin - candidate.pointOnB).LengthSquared() < (origin - result.pointOnB).LengthSquared()) {
                accepted = true;
                result = candidate;
                result.objectA = body;
                result.objectB = nullptr;
                result.volumeA = volume.get();
                result.volumeB = nullptr;
            }
        }
    }
    // The pair tests give the normal from the ray towards the volume.
    result.normal = -result.normal;
    return result;
}

bool PhysicalWorld::Raycast(const Vector3d& origin, const Vector3d& direction, Vector3d& hitPoint,
    double& distance) const
{
    const CollisionReport report = CastRay(origin, direction);
    // A null objectA counts as a miss; distance is measured from the origin to the hit point on
    // the ray.
    if (report.objectA == nullptr) {
        return false;
    }
    hitPoint = report.pointOnB;
    distance = (hitPoint - origin).Length();
    return true;
}

void PhysicalWorld::DebugRender(PhysicalVisualizerInterface& visualizer) const
{
    for (const DebugForce& entry : TakeDebugForceRecord()) {
        // Forces are scaled down by 1000, so 1000 N is drawn as a segment 1 m long.
        visualizer.DrawLine(entry.point, entry.point + entry.force / 1000.0, kForceColor);
    }
    for (const RigidBody* body : mBodies) {
        const Vector3d& color =
            body->mInContact != 0 ? kContactColor : (body->IsStatic() ? kStaticColor : kDynamicColor);
        for (const auto& volume : body->GetBoundingVolumes()) {
            visualizer.DrawBoundingVolume(body->mObjectToWorld, *volume, color);
        }
    }
    for (const CollisionReport& contact : mContacts) {
        visualizer.DrawCollisionReport(contact);
    }
}

} // namespace Kelvane::Physics
