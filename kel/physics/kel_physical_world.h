#pragma once
// The bodies that take part in simulation, advanced one fixed step at a time:
// integration under forces and gravity, contacts between dynamic bodies and
// between dynamic and static bodies, each resolved by moving the bodies apart
// and applying an impulse. Also answers ray queries and draws itself for
// debugging. Bodies are not owned: remove them before deleting them.

#include "grellwick/core/gw_defines.h"
#include "kel/physics/kel_collision.h"
#include "kel/physics/kel_physical_object.h"

#include <vector>

namespace Kelvane::Physics {

class PhysicalVisualizerInterface;

class PhysicalWorld : public Grellwick::Core::Noncopyable {
public:
    PhysicalWorld() = default;
    ~PhysicalWorld() = default;

    // The first call in the process runs the solver self-check first. A body
    // with mass <= 0 is static. Adding a body twice makes it step twice.
    void AddBody(RigidBody* body);
    // Absent bodies are ignored. A body's mass must not change sign while it
    // is in the world.
    void RemoveBody(RigidBody* body);

    // One step of deltaTime seconds (the game passes 0.01).
    void Step(double deltaTime);

    // The nearest hit of the ray against every volume of every body: object A
    // is the body hit (null when nothing was), the normal faces the ray.
    CollisionReport CastRay(const Vector3d& origin, const Vector3d& direction) const;
    // False, outputs untouched, when nothing is hit; the distance is measured
    // from the origin whatever the direction's length.
    bool Raycast(const Vector3d& origin, const Vector3d& direction, Vector3d& hitPoint, double& distance) const;

    // Draws the forces recorded since the last drawing, every body's volumes
    // and the contacts of the latest step.
    void DebugRender(PhysicalVisualizerInterface& visualizer) const;

    // Moves the bodies apart along the report and, when they approach each
    // other, applies the contact impulse. bodyA must be dynamic.
    void ResolveCollision(RigidBody& bodyA, RigidBody& bodyB, const CollisionReport& report);

    static void RunSolverSelfTest();

    const std::vector<RigidBody*>& GetBodies() const { return mBodies; }
    const std::vector<CollisionReport>& GetContacts() const { return mContacts; }

    // m/s^2; the owner sets it (the race session uses (0, -10, 0)).
    Vector3d mGravity;

private:
    void IntegrateBody(RigidBody& body, double deltaTime) const;
    void FindAndResolveContacts();
    // Resolves the first intersecting volume pair of the two bodies, if any.
    void CollideBodies(RigidBody& bodyA, RigidBody& bodyB, CollisionReport& report);

    std::vector<RigidBody*> mBodies;
    std::vector<RigidBody*> mStaticBodies;
    std::vector<RigidBody*> mDynamicBodies;
    std::vector<CollisionReport> mContacts;
};

} // namespace Kelvane::Physics
