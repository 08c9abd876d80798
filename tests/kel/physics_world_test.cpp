/*
 * Exercises rigid bodies and the physical world through their public fields and calls. Mass sets a
 * body's inertia and whether it is static, forces and impulses change velocity and torque, and
 * PhysicalWorld::Step moves registered bodies under gravity and damping and resolves their
 * contacts. AddBody takes raw pointers, so every body here lives at least as long as the steps and
 * queries that use it. Helpers build static floors, plane bodies and balls, and a recording
 * visualizer captures DebugRender output so lines can be counted by colour. Raycasts, removal, the
 * solver self-test and the debug force record are covered as well.
 */
#include "kel/physics/kel_physical_object.h"
#include "kel/physics/kel_physical_visualizer.h"
#include "kel/physics/kel_physical_world.h"

#include "physics_test_shapes.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

using namespace Kelvane::Physics;
using PhysicsTestShapes::Floor;
using PhysicsTestShapes::Sphere;

namespace {

// Every Step here uses this step, so 100 steps make one simulated second; the expected values in
// the falling, spinning and damping tests rely on that.
constexpr double kStep = 0.01;

// Counts the lines of a debug drawing by colour.
class RecordingVisualizer : public PhysicalVisualizerInterface {
public:
    // One recorded segment. Its colour is kept so that CountColor can compare it exactly.
    struct Line {
        Vector3d from;
        Vector3d to;
        Vector3d color;
    };
    // Appends segments in call order, so lines.size() counts everything drawn by one DebugRender
    // call.
    void DrawLine(const Vector3d& from, const Vector3d& to, const Vector3d& color) override
    {
        lines.push_back({from, to, color});
    }
    // Counts lines whose colour compares equal with ==, with no tolerance, so an expected colour
    // must carry the same bits as the drawn one.
    size_t CountColor(const Vector3d& color) const
    {
        size_t count = 0;
        for (const Line& line : lines) {
            count += line.color == color ? 1 : 0;
        }
        return count;
    }
    std::vector<Line> lines;
};

// A negative mass makes the body static, as the inertia test checks. cells is passed on to the
// Floor shape, and the BoundingVolume is handed over through unique_ptr.
std::unique_ptr<RigidBody> MakeStaticFloor(int cells = 1)
{
    auto floor = std::make_unique<RigidBody>(-1.0);
    floor->AddBoundingVolume(std::make_unique<BoundingVolume>(Floor(10.0, cells)));
    return floor;
}

// The sphere is centred on the body's origin, so SetPosition places the ball's centre. The default
// radius of 1 is what the overlap and ray distances in the tests assume.
std::unique_ptr<RigidBody> MakeBall(const Vector3d& position, double mass = 1.0, double radius = 1.0)
{
    auto ball = std::make_unique<RigidBody>(mass);
    ball->AddBoundingVolume(Sphere({0, 0, 0}, radius));
    ball->SetPosition(position);
    return ball;
}

// Zero mass gives a body that impulses do not move, like the wall in ForcesAndImpulses. The plane
// passes through point and faces normal.
std::unique_ptr<RigidBody> MakePlaneBody(const Vector3d& point, const Vector3d& normal)
{
    auto body = std::make_unique<RigidBody>(0.0);
    body->AddBoundingVolume(std::make_unique<BoundingVolume>(PlaneShape{point, normal}));
    return body;
}

} // namespace

// A static body still gets an inertia tensor and its inverse: the diagonal entry 0.4 inverts to 1
// / 0.4 = 2.5.
TEST(RigidBody, InertiaOfStaticHeavyAndLightBodies)
{
    const RigidBody wall(-1.0);
    EXPECT_TRUE(wall.IsStatic());
    EXPECT_NEAR(wall.mInertiaTensor[0], 0.4, 1e-7);
    EXPECT_NEAR(wall.mInverseInertia[4], 2.5, 1e-6);

    // Too light to invert: the tensor is kept as its own inverse.
    const RigidBody pebble(0.05);
    EXPECT_FALSE(pebble.IsStatic());
    EXPECT_EQ(pebble.mInverseInertia[8], pebble.mInertiaTensor[8]);
    EXPECT_NEAR(pebble.mInverseInertia[8], 0.02, 1e-7);

    RigidBody body(1.0);
    // Each coefficient is clamped into [0, 1], so -0.5 becomes 0 and 2.0 becomes 1. Restitution
    // keeps its default of 1.
    body.SetDamping(-0.5, 2.0);
    EXPECT_EQ(body.mLinearDamping, 0.0);
    EXPECT_EQ(body.mAngularDamping, 1.0);
    EXPECT_EQ(body.mRestitution, 1.0);
}

TEST(RigidBody, ForcesAndImpulses)
{
    RigidBody body(2.0);
    body.SetPosition({1, 2, 3});
    // A force applied at the centre of mass gives no torque. Forces accumulate, so after the
    // second call mForce is twice {0, 5, 0}.
    body.ApplyForceAtPoint({0, 5, 0}, {1, 2, 3});
    EXPECT_EQ(body.mTorque, (Vector3d{0, 0, 0}));
    // The lever arm is (2,2,3) - (1,2,3) = (1,0,0), and (1,0,0) x (0,5,0) = (0,0,5).
    body.ApplyForceAtPoint({0, 5, 0}, {2, 2, 3});
    EXPECT_EQ(body.mForce, (Vector3d{0, 10, 0}));
    EXPECT_EQ(body.mTorque, (Vector3d{0, 0, 5}));
    body.ClearForces();
    EXPECT_EQ(body.mForce, (Vector3d{}));

    // Off-centre impulse: linear by 1/m, angular by the inverse inertia (1 / 0.8).
    body.ApplyImpulseAtPoint({0, 4, 0}, {2, 2, 3});
    EXPECT_EQ(body.mLinearVelocity, (Vector3d{0, 2, 0}));
    // r x J = (1,0,0) x (0,4,0) = (0,0,4), and scaling by 1 / 0.8 gives 5 about z.
    EXPECT_NEAR(body.mAngularVelocity.z, 4.0 / 0.8, 1e-6);
    // The argument acts as an offset from the centre. With w = (0,0,5), w x (1,0,0) = (0,5,0),
    // which is added to the linear 2.
    EXPECT_NEAR(body.GetPointVelocity({1, 0, 0}).y, 2.0 + 5.0, 1e-6);

    // With zero mass, an impulse leaves both velocities at zero.
    RigidBody wall(0.0);
    wall.ApplyImpulseAtPoint({0, 4, 0}, {1, 0, 0});
    EXPECT_EQ(wall.mLinearVelocity, (Vector3d{}));
    EXPECT_EQ(wall.mAngularVelocity, (Vector3d{}));

    // PhysicalObject owns a RigidBody of the given mass, reached through GetBody, and passes
    // velocities through to it.
    PhysicalObject object(3.0);
    object.SetLinearVelocity({1, 0, 0});
    EXPECT_EQ(object.GetLinearVelocity(), (Vector3d{1, 0, 0}));
    EXPECT_EQ(object.GetAngularVelocity(), (Vector3d{}));
    ASSERT_NE(object.GetBody(), nullptr);
    EXPECT_EQ(object.GetBody()->mMass, 3.0);
}

TEST(PhysicalWorld, BodiesFallUnderGravityAndForces)
{
    PhysicalWorld world;
    world.mGravity = {0, -10, 0};
    RigidBody falling(2.0);
    RigidBody pushed(2.0);
    pushed.SetPosition({0, 0, 5});
    world.AddBody(&falling);
    world.AddBody(&pushed);

    for (int step = 0; step < 100; ++step) {
        pushed.ApplyForce({4, 20, 0}); // cancels gravity, accelerates 2 m/s^2 along x
        world.Step(kStep);
    }
    // After one second v = -10, and y = -5 matches 1/2 g t^2 exactly. An update that used only the
    // old velocity or only the new one would miss this by 0.05, well outside the 1e-9 tolerance.
    EXPECT_NEAR(falling.mLinearVelocity.y, -10.0, 1e-9);
    EXPECT_NEAR(falling.GetPosition().y, -5.0, 1e-9);
    EXPECT_NEAR(pushed.mLinearVelocity.x, 2.0, 1e-9);
    // With a net acceleration of 2 along x, the position is 1/2 * 2 * 1^2 = 1.
    EXPECT_NEAR(pushed.GetPosition().x, 1.0, 1e-9);
    EXPECT_NEAR(pushed.GetPosition().y, 0.0, 1e-9);
    // Without angular velocity the orientation stays as it was.
    EXPECT_EQ(falling.mObjectToWorld[0], 1.0);
    EXPECT_EQ(falling.mObjectToWorld[5], 1.0);
    EXPECT_EQ(falling.mObjectToWorld[1], 0.0);
}

TEST(PhysicalWorld, SpinningAndDamping)
{
    PhysicalWorld world;
    RigidBody spinning(1.0);
    // pi/2 rad/s held for one second gives a quarter turn.
    spinning.mAngularVelocity = {0, std::numbers::pi / 2.0, 0};
    RigidBody damped(1.0);
    damped.mLinearVelocity = {10, 0, 0};
    damped.mAngularVelocity = {1, 0, 0};
    damped.SetDamping(0.5, 0.5);
    world.AddBody(&spinning);
    world.AddBody(&damped);
    for (int step = 0; step < 100; ++step) {
        world.Step(kStep);
    }
    // A quarter turn about +y carries the x axis to -z.
    EXPECT_NEAR(spinning.mObjectToWorld[0], 0.0, 1e-9);
    EXPECT_NEAR(spinning.mObjectToWorld[2], -1.0, 1e-9);
    EXPECT_NEAR(spinning.mObjectToWorld[5], 1.0, 1e-9);
    // Angular: (1 - 0.5)^dt a step, so halved over one second; linear: (1 - 0.005) a step.
    EXPECT_NEAR(damped.mAngularVelocity.x, 0.5, 1e-9);
    EXPECT_NEAR(damped.mLinearVelocity.x, 10.0 * std::pow(0.995, 100), 1e-9);
}

TEST(PhysicalWorld, RestitutionDecidesTheBounce)
{
    // Only left's restitution changes while right keeps the default 1, yet both bounces follow
    // left's value, so a 0 on left stops the pair.
    for (const double restitution : {1.0, 0.0}) {
        PhysicalWorld world;
        // Centres 1.99 apart with radius 1 overlap by 0.01; the closing speed is 2.
        auto left = MakeBall({-0.995, 0, 0});
        auto right = MakeBall({0.995, 0, 0});
        left->mLinearVelocity = {1, 0, 0};
        right->mLinearVelocity = {-1, 0, 0};
        left->SetRestitution(restitution);
        world.AddBody(left.get());
        world.AddBody(right.get());
        world.Step(kStep);

        ASSERT_EQ(world.GetContacts().size(), 1u) << restitution;
        // For equal masses closing at 2, e = 1 swaps the velocities to -1 and 1, and e = 0 stops
        // both.
        EXPECT_NEAR(left->mLinearVelocity.x, -restitution, 1e-9);
        EXPECT_NEAR(right->mLinearVelocity.x, restitution, 1e-9);
        EXPECT_EQ(left->mInContact, 1);
        EXPECT_EQ(right->mInContact, 1);
        // Each was moved out by half the overlap.
        EXPECT_NEAR(right->GetPosition().x - left->GetPosition().x, 2.0, 1e-9);
    }
}

TEST(PhysicalWorld, SeparatingBodiesKeepTheirVelocities)
{
    PhysicalWorld world;
    // At y = 0.9 with radius 1, the ball overlaps the plane by 0.1 while moving away at 3.
    auto ball = MakeBall({0, 0.9, 0});
    ball->mLinearVelocity = {0, 3, 0};
    auto floor = MakePlaneBody({0, 0, 0}, {0, 1, 0});
    // Centres 1.8 apart overlap by 0.2 while the balls move apart.
    auto left = MakeBall({-0.9, 5, 0});
    auto right = MakeBall({0.9, 5, 0});
    left->mLinearVelocity = {-1, 0, 0};
    right->mLinearVelocity = {1, 0, 0};
    for (RigidBody* body : {ball.get(), floor.get(), left.get(), right.get()}) {
        world.AddBody(body);
    }
    world.Step(kStep);

    // Both overlaps are resolved by position, but no impulse pulls them back together.
    EXPECT_EQ(world.GetContacts().size(), 2u);
    EXPECT_EQ(ball->mLinearVelocity.y, 3.0);
    EXPECT_EQ(left->mLinearVelocity.x, -1.0);
    EXPECT_EQ(right->mLinearVelocity.x, 1.0);
    // Whether or not the step first moves the ball by 3 * 0.01, pushing it out to the surface
    // leaves it at y = radius = 1.
    EXPECT_NEAR(ball->GetPosition().y, 1.0, 1e-9);
}

TEST(PhysicalWorld, ContactsWithSeveralStaticBodiesInListOrder)
{
    PhysicalWorld world;
    auto floor = MakePlaneBody({0, 0, 0}, {0, 1, 0});
    auto wall = MakePlaneBody({0, 0, 0}, {1, 0, 0});
    // At (0.5, 0.5) the unit ball overlaps both the floor and the wall by 0.5.
    auto ball = MakeBall({0.5, 0.5, 0});
    world.AddBody(floor.get());
    world.AddBody(wall.get());
    world.AddBody(ball.get());
    world.Step(kStep);
    ASSERT_EQ(world.GetContacts().size(), 2u);
    // Contacts follow the order in which the static bodies were added; the static body is objectB.
    EXPECT_EQ(world.GetContacts()[0].objectB, floor.get());
    EXPECT_EQ(world.GetContacts()[1].objectB, wall.get());
    // The static side cannot move, so the ball takes each full overlap: 0.5 + 0.5 = 1 on each
    // axis, not half as between two dynamic balls.
    EXPECT_NEAR(ball->GetPosition().x, 1.0, 1e-9);
    EXPECT_NEAR(ball->GetPosition().y, 1.0, 1e-9);

    // Static bodies alone never collide.
    PhysicalWorld statics;
    statics.AddBody(floor.get());
    statics.AddBody(wall.get());
    statics.Step(kStep);
    EXPECT_TRUE(statics.GetContacts().empty());
}

TEST(PhysicalWorld, BoxComesToRestOnAMeshFloor)
{
    // The world resolves one contact per body pair and step, so a box carried
    // by corner volumes would be pushed up at one corner at a time and tip
    // over; this box collides through one sphere around its centre.
    PhysicalWorld world;
    world.mGravity = {0, -10, 0};
    auto floor = MakeStaticFloor(8);
    RigidBody box(4.0);
    // The single sphere has radius 0.25, which is the expected resting height.
    box.AddBoundingVolume(Sphere({0, 0, 0}, 0.25));
    box.SetRestitution(0.0);
    box.SetPosition({1.3, 1.0, -2.7});
    // The spin about y must survive the contacts without tipping the box.
    box.mAngularVelocity = {0, 0.5, 0};
    world.AddBody(floor.get());
    world.AddBody(&box);

    double lowest = box.GetPosition().y;
    for (int step = 0; step < 300; ++step) {
        world.Step(kStep);
        lowest = std::min(lowest, box.GetPosition().y);
    }
    EXPECT_GT(lowest, 0.25 - 0.11); // never sinks more than one step's fall into the floor
    // Each step gravity pulls it in a little and the contact puts it back at rest.
    EXPECT_NEAR(box.GetPosition().y, 0.25, 1e-9);
    EXPECT_NEAR(box.mLinearVelocity.y, 0.0, 1e-9);
    EXPECT_NEAR(box.GetPosition().x, 1.3, 1e-9);
    EXPECT_NEAR(box.GetPosition().z, -2.7, 1e-9);
    EXPECT_NEAR(box.mObjectToWorld[5], 1.0, 1e-9); // still upright, turning about y
    // The resting contact is still listed after the last step.
    EXPECT_EQ(world.GetContacts().size(), 1u);
}

TEST(PhysicalWorld, RayQueries)
{
    PhysicalWorld world;
    // These sentinels show whether a miss writes the outputs.
    Vector3d hit = {7, 7, 7};
    double distance = -1.0;
    EXPECT_FALSE(world.Raycast({0, 5, 0}, {0, -1, 0}, hit, distance));

    auto floor = MakeStaticFloor();
    auto first = MakeBall({3, 0, 0});
    auto second = MakeBall({3, 0, 0});
    world.AddBody(floor.get());
    world.AddBody(first.get());
    world.AddBody(second.get());

    // At x = 50 nothing is hit, and hit keeps its sentinel, so a miss leaves the output as it was.
    EXPECT_FALSE(world.Raycast({50, 5, 0}, {0, -1, 0}, hit, distance));
    EXPECT_EQ(hit, (Vector3d{7, 7, 7}));

    // The direction's length does not matter.
    ASSERT_TRUE(world.Raycast({-2, 5, 1}, {0, -20, 0}, hit, distance));
    // From y = 5 down to the floor at y = 0 the distance is 5, though the direction has length 20.
    EXPECT_NEAR(distance, 5.0, 1e-9);
    EXPECT_NEAR(hit.y, 0.0, 1e-9);

    // Equal hits keep the body added first; the normal faces the ray.
    const CollisionReport report = world.CastRay({3, 5, 0}, {0, -1, 0});
    EXPECT_EQ(report.objectA, first.get());
    EXPECT_EQ(report.objectB, nullptr);
    EXPECT_EQ(report.volumeB, nullptr);
    // The unit ball centred on y = 0 is entered at its top, y = 1.
    EXPECT_NEAR(report.pointOnB.y, 1.0, 1e-9);
    EXPECT_NEAR(report.normal.y, 1.0, 1e-9);

    // With first removed, the coincident second ball answers the same ray.
    world.RemoveBody(first.get());
    EXPECT_EQ(world.CastRay({3, 5, 0}, {0, -1, 0}).objectA, second.get());
    auto stranger = MakeBall({0, 0, 0});
    // Removing a body that was never added leaves the list unchanged.
    world.RemoveBody(stranger.get());
    EXPECT_EQ(world.GetBodies().size(), 2u);
}

TEST(PhysicalWorld, AddingABodyRunsTheSolverSelfTest)
{
    // The first body of the process runs it: a process of its own.
    VellmaraTest::FreshProcessForExitTests freshProcess;
    // EXPECT_EXIT runs the block in a child process. It exits 0 only if the self-test's name
    // appears in test_results.txt, and the file's text goes to stderr for diagnosis.
    EXPECT_EXIT(
        {
            PhysicalWorld world;
            RigidBody body(1.0);
            world.AddBody(&body);
            const std::string report = VellmaraTest::ReadWholeFile("test_results.txt");
            std::fprintf(stderr, "report:\n%s\n", report.c_str());
            std::exit(report.find("GaussianEliminationTest") != std::string::npos ? 0 : 1);
        },
        testing::ExitedWithCode(0), "");
}

TEST(PhysicalWorld, ResolvingWithAStaticFirstBodyIsReported)
{
    PhysicalWorld world;
    RigidBody wall(0.0);
    RigidBody ball(1.0);
    VellmaraTest::ErrorRecorder errors;
    // Passing the static wall as the first body leads to the reported error; an empty
    // CollisionReport is enough to reach that check.
    world.ResolveCollision(wall, ball, CollisionReport{});
    EXPECT_TRUE(errors.Contains("Expected bodyA to always be a dynamic body."));
}

TEST(PhysicalWorld, DebugForceRecordHoldsOnlyTheLatestStep)
{
    PhysicalWorld world;
    RigidBody body(1.0);
    world.AddBody(&body);
    // Starting from an empty record keeps entries from earlier tests out of the count.
    ClearDebugForceRecord();
    for (int step = 0; step < 1000; ++step) {
        world.Step(kStep);
        // Two forces are added after each step. A size of 2 after 1000 steps shows that each Step
        // drops the previous entries.
        body.ApplyForce({0, 1, 0});
        body.ApplyForceAtPoint({1, 0, 0}, {0, 1, 0});
    }
    EXPECT_EQ(GetDebugForceRecordSize(), 2u);
}

TEST(PhysicalWorld, DebugRenderDrawsForcesOnceVolumesAndContacts)
{
    // The green component is the float 0.9 widened to double, not the double 0.9, because
    // CountColor compares exactly.
    const Vector3d forceColor = {1, static_cast<double>(0.9f), 1};
    PhysicalWorld world;
    auto floor = MakePlaneBody({0, 0, 0}, {0, 1, 0});
    auto resting = MakeBall({0, 0.5, 0});
    auto flying = std::make_unique<RigidBody>(1.0);
    flying->AddBoundingVolume(std::make_unique<BoundingVolume>(AxisAlignedBoxShape{{-1, -1, -1}, {1, 1, 1}}));
    flying->SetPosition({0, 10, 0});
    world.AddBody(floor.get());
    world.AddBody(resting.get());
    world.AddBody(flying.get());
    world.Step(kStep);
    // The force is applied after the step, so it is still in the record when DebugRender runs.
    flying->ApplyForce({0, 1000, 0});

    RecordingVisualizer first;
    world.DebugRender(first);
    EXPECT_EQ(first.CountColor(forceColor), 1u);
    EXPECT_EQ(first.CountColor({1, 1, 0}), 1u); // the contact normal; the plane is in contact, so red
    EXPECT_EQ(first.CountColor({1, 0, 0}), 100u + 180u); // plane circles and the ball's rings
    EXPECT_EQ(first.CountColor({1, 1, 1}), 12u + 60u);  // the box, and the contact's white circles
    EXPECT_EQ(first.CountColor({0, 0, 0}), 60u);

    RecordingVisualizer second;
    world.DebugRender(second);
    EXPECT_EQ(second.CountColor(forceColor), 0u);
    // A second render draws the same volumes and contacts but no force line, so drawing the
    // recorded forces uses them up.
    EXPECT_EQ(second.lines.size(), first.lines.size() - 1);
}
