#pragma once
// Rigid bodies and the owning wrapper game objects hold. A body's placement is
// its Trigger's object-to-world matrix with the centre of mass at the
// translation; a mass of 0 or less marks a static body. SI units throughout.

#include "grellwick/core/gw_defines.h"
#include "grellwick/math/gw_matrix3.h"
#include "kel/physics/kel_collision.h"

#include <memory>
#include <vector>

namespace Kelvane::Physics {

using Matrix3d = Grellwick::Math::TypedMatrix3<double>;

class RigidBody : public Trigger {
public:
    // Inertia of a unit solid sphere: 0.4 |mass| on the diagonal.
    explicit RigidBody(double mass);
    virtual ~RigidBody() = default;

    bool IsStatic() const { return mMass <= 0.0; }

    // Forces in newtons, world space; they act in the world's next step.
    void ApplyForce(const Vector3d& force);
    void ApplyForceAtPoint(const Vector3d& force, const Vector3d& point);
    // Changes the velocities at once; a static body ignores impulses.
    void ApplyImpulseAtPoint(const Vector3d& impulse, const Vector3d& point);
    void ClearForces();

    // Velocity of the point at the world-space offset from the body's position.
    Vector3d GetPointVelocity(const Vector3d& offset) const;
    // The body-space inverse inertia turned into world space by the orientation.
    Matrix3d GetWorldInverseInertia() const;

    // Each clamped to [0, 1].
    void SetDamping(double linear, double angular);
    void SetRestitution(double restitution) { mRestitution = restitution; }

    // Public data: the race simulation reads and writes placements and
    // velocities directly.
    Matrix3d mInertiaTensor;
    Matrix3d mInverseInertia;
    Vector3d mForce;           // N, world space
    Vector3d mTorque;          // N m, world space
    Vector3d mAngularVelocity; // rad/s, world space
    Vector3d mLinearVelocity;  // m/s, world space
    double mMass;              // kg
    double mLinearDamping = 0.0;
    double mAngularDamping = 0.0;
    double mRestitution = 1.0;
    // Set by the world for the bodies of each contact of the latest step.
    uint8 mInContact = 0;
};

// The owning wrapper of a body.
class PhysicalObject : public Grellwick::Core::Noncopyable {
public:
    explicit PhysicalObject(double mass);
    virtual ~PhysicalObject();

    RigidBody* GetBody() { return mBody.get(); }
    const RigidBody* GetBody() const { return mBody.get(); }

    void ClearForces();
    // The zero vector without a body.
    Vector3d GetAngularVelocity() const;
    Vector3d GetLinearVelocity() const;
    void SetLinearVelocity(const Vector3d& velocity);
    void SetDamping(double linear, double angular);

private:
    std::unique_ptr<RigidBody> mBody;
};

// Process-wide record of the forces applied, for debug drawing; used on the
// simulation thread only.
struct DebugForce {
    Vector3d force;
    Vector3d point;
};
// Moves the record out, leaving it empty.
std::vector<DebugForce> TakeDebugForceRecord();
// The world empties the record at the start of each step so that it holds
// only the forces of the latest step, also when nothing draws it.
void ClearDebugForceRecord();
size_t GetDebugForceRecordSize();

} // namespace Kelvane::Physics
