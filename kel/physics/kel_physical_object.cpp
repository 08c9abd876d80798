/*
 * Implements rigid bodies that sum forces and torques about their centre of mass and take impulses
 * as immediate velocity changes. Each body's spherical body-space inverse inertia is turned into
 * world space through the orientation in its inherited object-to-world matrix. PhysicalObject owns
 * one body, allocated without exceptions, and forwards calls to it, doing nothing when the
 * allocation failed. Each applied force is also appended to a function-local static record that
 * callers can take or clear.
 */
#include "kel/physics/kel_physical_object.h"

#include "grellwick/core/gw_error.h"

#include <algorithm>
#include <cmath>
#include <new>

namespace Kelvane::Physics {

using Grellwick::Math::CrossProductCopy;

namespace {

// A function-local static, created on first use, so it exists before any body applies a force.
std::vector<DebugForce>& DebugForceRecord()
{
    static std::vector<DebugForce> sRecord;
    return sRecord;
}

// Takes the upper-left 3x3 of the row-major 4x4 (elements 0-2, 4-6 and 8-10) and leaves out the
// translation in 12-14.
Matrix3d Orientation(const Matrix4d& objectToWorld)
{
    const Matrix4d& m = objectToWorld;
    return {{m[0], m[1], m[2], m[4], m[5], m[6], m[8], m[9], m[10]}};
}

} // namespace

RigidBody::RigidBody(double mass) : mMass(mass)
{
    // The single-precision 0.4 of the unit solid sphere's tensor.
    const double moment = static_cast<double>(0.4f) * std::fabs(mass);
    mInertiaTensor = {{moment, 0, 0, 0, moment, 0, 0, 0, moment}};
    // A tensor too small to invert (|mass| below about 0.054) is its own inverse.
    Grellwick::Math::ComputeInverse(mInertiaTensor, mInverseInertia);
}

void RigidBody::ApplyForce(const Vector3d& force)
{
    mForce += force;
    // The force is recorded at the body's position, matching the way it is added here without any
    // torque.
    DebugForceRecord().push_back({force, GetPosition()});
}

void RigidBody::ApplyForceAtPoint(const Vector3d& force, const Vector3d& point)
{
    DebugForceRecord().push_back({force, point});
    mForce += force;
    // The torque is r x F, with r measured from the body's position, which is the centre of mass.
    mTorque += CrossProductCopy(point - GetPosition(), force);
}

void RigidBody::ApplyImpulseAtPoint(const Vector3d& impulse, const Vector3d& point)
{
    // Static bodies have a mass of 0 or less, so the division below would be by zero or would flip
    // the impulse.
    if (IsStatic()) {
        return;
    }
    mLinearVelocity += impulse / mMass;
    // The angular change is the world inverse inertia applied to r x J, using the same lever arm
    // as torques.
    mAngularVelocity += Grellwick::Math::TransformVectorCopy(CrossProductCopy(point - GetPosition(), impulse),
        GetWorldInverseInertia());
}

void RigidBody::ClearForces()
{
    mForce = {};
    mTorque = {};
}

Vector3d RigidBody::GetPointVelocity(const Vector3d& offset) const
{
    // Computes v + ω × r; the offset must already be relative to the body's position, as the
    // vehicle passes it.
    return mLinearVelocity + CrossProductCopy(mAngularVelocity, offset);
}

Matrix3d RigidBody::GetWorldInverseInertia() const
{
    // Row vectors: a world torque goes to body space by R^T, through the
    // body-space inverse, and back by R.
    const Matrix3d orientation = Orientation(mObjectToWorld);
    return Grellwick::Math::MultiplyMatricesCopy(
        Grellwick::Math::MultiplyMatricesCopy(Grellwick::Math::Transposed(orientation), mInverseInertia), orientation);
}

void RigidBody::SetDamping(double linear, double angular)
{
    mLinearDamping = std::clamp(linear, 0.0, 1.0);
    mAngularDamping = std::clamp(angular, 0.0, 1.0);
}

// With nothrow new a failed allocation leaves mBody null instead of throwing, and every forwarding
// method below checks for that.
PhysicalObject::PhysicalObject(double mass) : mBody(new (std::nothrow) RigidBody(mass))
{
    if (mBody == nullptr) {
        Grellwick::Core::Error::TriggerError(__FILE__, __LINE__, "Expected the RigidBody to have been allocated.");
    }
}

PhysicalObject::~PhysicalObject() = default;

void PhysicalObject::ClearForces()
{
    if (mBody != nullptr) {
        mBody->ClearForces();
    }
}

Vector3d PhysicalObject::GetAngularVelocity() const { return mBody != nullptr ? mBody->mAngularVelocity : Vector3d{}; }

Vector3d PhysicalObject::GetLinearVelocity() const { return mBody != nullptr ? mBody->mLinearVelocity : Vector3d{}; }

void PhysicalObject::SetLinearVelocity(const Vector3d& velocity)
{
    if (mBody != nullptr) {
        mBody->mLinearVelocity = velocity;
    }
}

void PhysicalObject::SetDamping(double linear, double angular)
{
    if (mBody != nullptr) {
        mBody->SetDamping(linear, angular);
    }
}

std::vector<DebugForce> TakeDebugForceRecord()
{
    std::vector<DebugForce> record;
    // Swapping hands the contents over without copying and leaves the shared record empty.
    record.swap(DebugForceRecord());
    return record;
}

void ClearDebugForceRecord() { DebugForceRecord().clear(); }

size_t GetDebugForceRecordSize() { return DebugForceRecord().size(); }

} // namespace Kelvane::Physics
