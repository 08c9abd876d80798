/*
 * Tests the tyre friction curve and the raycast vehicle that runs on the physics world.
 * MakeRacecar builds a four-wheeled car from fixed parameters, and the VehicleOnFloor fixture
 * places it over a large floor under gravity of 10, advancing world and vehicle together in steps
 * of 0.01 s. The tests check wheel bookkeeping and out-of-range errors, hanging and settling
 * suspension, driving, steering and braking, bottoming out, zero travel, the count of recorded
 * tyre forces and the wheels' debug lines.
 */
#include "kel/graphics/kel_visualization.h"
#include "kel/physics/kel_physical_vehicle.h"
#include "kel/physics/kel_physical_world.h"

#include "physics_test_shapes.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

using namespace Kelvane::Physics;

namespace {

constexpr double kStep = 0.01;
constexpr double kWheelRadius = 0.29337;
// Attachment 0.25 below the centre, rest length 0.125, then the wheel radius.
constexpr double kRestHeight = 0.25 + 0.125 + kWheelRadius;

// Going by the expectations below, the curve gives 0 at input 0, peaks at 1.5 at input 1, falls to
// 0.8 at 1.5 and stays there; the last field scales the result, so 2 doubles the peak to 3.
const TireFrictionCurve kGameCurve = {0, 1, 1.5, 1.5, 0.8, 1};

// The game's racecar: four wheels, front pair first, forward is -z.
std::unique_ptr<RaycastVehicle> MakeRacecar(const double suspension[4] = nullptr)
{
    // Used when no array is given. The tests below show the wheel hanging 0.25 below its
    // attachment at full travel and settling at ratio 0.5, matching a rest length of 0.125.
    static const double kGameSuspension[4] = {0.25, 0.125, 10000, 600};
    auto vehicle = std::make_unique<RaycastVehicle>(RaycastVehicleParameters{1042.809, kGameCurve});
    // Indices 0 and 1 are the front pair at z = -0.838906, 2 and 3 the rear pair; all attach 0.25
    // below the centre and cast straight down.
    const Vector3d attachments[4] = {{0.732454, -0.25, -0.838906}, {-0.732454, -0.25, -0.838906},
        {0.732454, -0.25, 0.838906}, {-0.732454, -0.25, 0.838906}};
    for (const Vector3d& attachment : attachments) {
        vehicle->AddWheel(attachment, {0, -1, 0}, suspension != nullptr ? suspension : kGameSuspension, kWheelRadius);
    }
    return vehicle;
}

class VehicleOnFloor : public testing::Test {
protected:
    void SetUp() override
    {
        // Gravity of 10 keeps free-fall numbers round: ten steps of 0.01 s give -1 m/s. The floor
        // spans ±200 in x and z at y = 0.
        mWorld.mGravity = {0, -10, 0};
        mFloor.AddBoundingVolume(std::make_unique<BoundingVolume>(PhysicsTestShapes::Floor(200.0, 4)));
        mWorld.AddBody(&mFloor);
    }

    void AddVehicle(RaycastVehicle& vehicle, double height)
    {
        vehicle.GetBody()->SetPosition({0, height, 0});
        mWorld.AddBody(vehicle.GetBody());
    }

    void Run(RaycastVehicle& vehicle, int steps)
    {
        // World step first, then the vehicle's own Simulate with the same step length; every
        // fixture test advances the pair in this order.
        for (int step = 0; step < steps; ++step) {
            mWorld.Step(kStep);
            vehicle.Simulate(mWorld, kStep);
        }
    }

    PhysicalWorld mWorld;
    RigidBody mFloor{-1.0};
};

Vector3d Forward(const RigidBody& body)
{
    // Entries 8 to 10 hold the body's local z axis in world coordinates, just as 12 to 14 hold its
    // position in the wheel placement test; negating it gives forward, since the car faces -z.
    return {-body.mObjectToWorld[8], -body.mObjectToWorld[9], -body.mObjectToWorld[10]};
}

} // namespace

TEST(TireFrictionCurve, FollowsTheCurveAndReportsNegativeFields)
{
    EXPECT_DOUBLE_EQ(kGameCurve.Evaluate(0.0), 0.0);
    EXPECT_DOUBLE_EQ(kGameCurve.Evaluate(1.0), 1.5);
    EXPECT_DOUBLE_EQ(kGameCurve.Evaluate(1.5), 0.8);
    EXPECT_DOUBLE_EQ(kGameCurve.Evaluate(9.0), 0.8);
    // At 0.5 the curve only has to lie strictly between its start and its peak.
    EXPECT_GT(kGameCurve.Evaluate(0.5), 0.0);
    EXPECT_LT(kGameCurve.Evaluate(0.5), 1.5);
    EXPECT_DOUBLE_EQ((TireFrictionCurve{0, 1, 1.5, 1.5, 0.8, 2}).Evaluate(1.0), 3.0);
    // HermiteInterpolate returns its second argument at 0 and its fourth at 1.
    EXPECT_DOUBLE_EQ(HermiteInterpolate(0.0, 2, 5, 7, 5), 2.0);
    EXPECT_DOUBLE_EQ(HermiteInterpolate(1.0, 2, 5, 7, 5), 7.0);

    // A negative start value and a negative multiplier give one error each and nothing more.
    VellmaraTest::ErrorRecorder errors;
    (TireFrictionCurve{-1, 1, 1.5, 1.5, 0.8, -1}).Evaluate(2.0);
    EXPECT_EQ(errors.Count(), 2u);
    EXPECT_TRUE(errors.Contains("Error: Expected startValue to be positive."));
    EXPECT_TRUE(errors.Contains("Error: Expected multiplier to be positive."));
}

TEST(RaycastVehicle, WheelsAndTheirPlacement)
{
    auto vehicle = MakeRacecar();
    vehicle->GetBody()->SetPosition({1, 2, 3});
    ASSERT_EQ(vehicle->GetWheels().size(), 4u);
    const RaycastVehicle::Wheel& wheel = vehicle->GetWheels()[0];
    EXPECT_EQ(wheel.extensionRatio, 1.0);
    EXPECT_EQ(wheel.onGround, 0);
    EXPECT_EQ(wheel.lateralFriction.extremeValue, 1.5);

    const Matrix4d wheelToWorld = vehicle->GetWheelToWorld(0);
    // With the body at (1, 2, 3) the wheel sits at the attachment plus the 0.125 rest length
    // downwards: x 1.732454, y 1.625, z 2.161094.
    EXPECT_NEAR(wheelToWorld[12], 1.732454, 1e-12);
    EXPECT_NEAR(wheelToWorld[13], 2 - 0.25 - 0.125, 1e-12);
    EXPECT_NEAR(wheelToWorld[14], 3 - 0.838906, 1e-12);

    // SetWheelSteeringAngle takes the angle first and the wheel index second, the reverse of the
    // other setters.
    vehicle->SetWheelSteeringAngle(0.5, 1);
    vehicle->SetWheelDriveTorque(2, 100);
    vehicle->SetWheelBrakeTorque(3, 50);
    vehicle->SetWheelTireFriction(3, TireFrictionCurve{0.75, 0, 0.75, 1, 0.75, 1});
    EXPECT_EQ(vehicle->GetWheels()[1].steeringAngle, 0.5);
    EXPECT_EQ(vehicle->GetWheels()[2].driveTorque, 100);
    EXPECT_EQ(vehicle->GetWheels()[3].brakeTorque, 50);
    EXPECT_EQ(vehicle->GetWheels()[3].lateralFriction.startValue, 0.75);

    VellmaraTest::ErrorRecorder errors;
    // Indices 4 and 9 lie past the four wheels; the four setters and GetWheelToWorld report one
    // error each, five in all, and GetWheelToWorld returns a default matrix.
    vehicle->SetWheelSteeringAngle(0.5, 4);
    vehicle->SetWheelDriveTorque(9, 1);
    vehicle->SetWheelBrakeTorque(4, 1);
    vehicle->SetWheelTireFriction(4, kGameCurve);
    EXPECT_EQ(vehicle->GetWheelToWorld(4), Matrix4d());
    EXPECT_EQ(errors.Count(), 5u);
    EXPECT_TRUE(errors.Contains("kelError: wheelIndex is out of range."));

    // A new wheel starts at ratio 1.0; the reset sets both current and previous ratios to 0.0.
    vehicle->ResetWheelSuspension();
    EXPECT_EQ(vehicle->GetWheels()[2].extensionRatio, 0.0);
    EXPECT_EQ(vehicle->GetWheels()[2].previousExtensionRatio, 0.0);
}

TEST_F(VehicleOnFloor, WheelsWithoutGroundHangAtFullTravel)
{
    // Nothing below: the floor is far off to the side.
    auto vehicle = MakeRacecar();
    // x = 1000 lies far beyond the floor's half-size of 200, so every wheel ray misses.
    vehicle->GetBody()->SetPosition({1000, 5, 0});
    mWorld.AddBody(vehicle->GetBody());
    Run(*vehicle, 10);
    EXPECT_EQ(vehicle->CountWheelsOnGround(), 0u);
    for (const RaycastVehicle::Wheel& wheel : vehicle->GetWheels()) {
        EXPECT_EQ(wheel.extensionRatio, 1.0);
        EXPECT_EQ(wheel.spinAngle, 0.0);
        // Full travel hangs each wheel 0.25 below its attachment, which is itself 0.25 below the
        // centre.
        EXPECT_NEAR(wheel.wheelToVehicle[13], -0.25 - 0.25, 1e-12);
    }
    EXPECT_NEAR(vehicle->GetLinearVelocity().y, -1.0, 1e-9); // free fall only

    // Far above the floor the rays hit, but beyond the wheels' reach.
    auto high = MakeRacecar();
    // Shares the world with the first car, which stays off the floor at x = 1000.
    AddVehicle(*high, 50);
    Run(*high, 1);
    EXPECT_EQ(high->CountWheelsOnGround(), 0u);
    EXPECT_EQ(high->GetWheels()[0].extensionRatio, 1.0);
}

TEST_F(VehicleOnFloor, SettlesAtTheRestLength)
{
    auto vehicle = MakeRacecar();
    // kRestHeight is 0.25 + 0.125 + 0.29337 = 0.66837; the car starts 0.1 above it and runs for 10
    // s.
    AddVehicle(*vehicle, kRestHeight + 0.1);
    // The game's suspension is lightly damped: it takes seconds to settle.
    Run(*vehicle, 1000);
    EXPECT_EQ(vehicle->CountWheelsOnGround(), 4u);
    for (const RaycastVehicle::Wheel& wheel : vehicle->GetWheels()) {
        // A rest length of 0.125 out of 0.25 of travel is ratio 0.5.
        EXPECT_NEAR(wheel.extensionRatio, 0.5, 0.01);
    }
    EXPECT_NEAR(vehicle->GetBody()->GetPosition().y, kRestHeight, 0.005);
    EXPECT_NEAR(vehicle->GetLinearVelocity().Length(), 0.0, 0.01);
    EXPECT_NEAR(vehicle->GetAngularVelocity().Length(), 0.0, 0.01);
    // The car is symmetric in x, so it must not drift sideways.
    EXPECT_NEAR(vehicle->GetBody()->GetPosition().x, 0.0, 1e-6);
}

TEST_F(VehicleOnFloor, DrivesForwardUnderThrottleAndTurnsUnderSteering)
{
    auto vehicle = MakeRacecar();
    AddVehicle(*vehicle, kRestHeight);
    // One second to settle before any throttle.
    Run(*vehicle, 100);

    // Rear-wheel drive for two seconds: straight ahead along -z.
    vehicle->SetWheelDriveTorque(2, 600);
    vehicle->SetWheelDriveTorque(3, 600);
    Run(*vehicle, 200);
    const Vector3d position = vehicle->GetBody()->GetPosition();
    const Vector3d velocity = vehicle->GetLinearVelocity();
    EXPECT_LT(velocity.z, -3.0);
    EXPECT_LT(position.z, -3.0);
    EXPECT_NEAR(position.x, 0.0, 0.01);
    EXPECT_NEAR(velocity.x, 0.0, 0.01);
    EXPECT_LT(vehicle->GetWheels()[2].spinRate, 0.0); // rolling forward

    // A positive steering angle on the front wheels turns the car to the left (-x).
    vehicle->SetWheelSteeringAngle(0.3, 0);
    vehicle->SetWheelSteeringAngle(0.3, 1);
    Run(*vehicle, 100);
    // Turning left is a positive yaw about +y, and the forward axis gains a -x component.
    EXPECT_GT(vehicle->GetAngularVelocity().y, 0.1);
    EXPECT_LT(Forward(*vehicle->GetBody()).x, -0.1);
    EXPECT_LT(vehicle->GetBody()->GetPosition().x, position.x - 0.1);
    EXPECT_EQ(vehicle->CountWheelsOnGround(), 4u);

    // Braking brings it back towards rest.
    for (size_t wheel = 0; wheel < 4; ++wheel) {
        // All drive removed, all four wheels braked and steering straightened; one second must at
        // least halve the speed.
        vehicle->SetWheelDriveTorque(wheel, 0);
        vehicle->SetWheelBrakeTorque(wheel, 1125);
        vehicle->SetWheelSteeringAngle(0.0, wheel);
    }
    const double speedBefore = vehicle->GetLinearVelocity().Length();
    Run(*vehicle, 100);
    EXPECT_LT(vehicle->GetLinearVelocity().Length(), speedBefore * 0.5);
}

TEST_F(VehicleOnFloor, BottomingOutStopsTheWheelsSinking)
{
    auto vehicle = MakeRacecar();
    // The ground is exactly a wheel radius below every attachment: no suspension left.
    AddVehicle(*vehicle, 0.25 + kWheelRadius);
    vehicle->SetLinearVelocity({0, -1, 0});
    // Only the vehicle's Simulate runs here, without a world step, so the velocities checked below
    // are what that single call leaves.
    vehicle->Simulate(mWorld, kStep);
    EXPECT_EQ(vehicle->CountWheelsOnGround(), 4u);
    EXPECT_EQ(vehicle->GetWheels()[0].extensionRatio, 0.0);
    // Four impulses of a quarter of the mass cancel the downward speed.
    EXPECT_NEAR(vehicle->GetLinearVelocity().y, 0.0, 1e-9);
    EXPECT_NEAR(vehicle->GetAngularVelocity().Length(), 0.0, 1e-9);
}

TEST_F(VehicleOnFloor, SuspensionWithoutTravelStaysFinite)
{
    // Zero travel and zero rest length with the other two values unchanged; the car starts 0.05
    // above the height at which its wheels touch.
    const double noTravel[4] = {0.0, 0.0, 10000, 600};
    auto vehicle = MakeRacecar(noTravel);
    AddVehicle(*vehicle, 0.25 + kWheelRadius + 0.05);
    Run(*vehicle, 200);
    for (const RaycastVehicle::Wheel& wheel : vehicle->GetWheels()) {
        EXPECT_EQ(wheel.extensionRatio, 0.0);
    }
    const Vector3d position = vehicle->GetBody()->GetPosition();
    EXPECT_TRUE(std::isfinite(position.x) && std::isfinite(position.y) && std::isfinite(position.z));
    // It must come to rest with the wheels just touching, within 0.02.
    EXPECT_NEAR(position.y, 0.25 + kWheelRadius, 0.02);
}

TEST_F(VehicleOnFloor, TireModelsAndBrakesAtRest)
{
    auto vehicle = MakeRacecar();
    AddVehicle(*vehicle, kRestHeight);
    // Twenty seconds to come to rest; the squared speed is then held under GetCollisionEpsilon().
    Run(*vehicle, 2000);
    ASSERT_LE(vehicle->GetLinearVelocity().LengthSquared(), GetCollisionEpsilon());

    // Returns how many debug force records one world and vehicle step leaves; the tests compare
    // these counts, not the force values.
    const auto forcesOfOneStep = [&]() {
        mWorld.Step(kStep);
        vehicle->Simulate(mWorld, kStep);
        return GetDebugForceRecordSize();
    };
    const size_t withGrip = forcesOfOneStep();
    // A brake on a vehicle at rest adds no force.
    vehicle->SetWheelBrakeTorque(0, 1125);
    EXPECT_EQ(forcesOfOneStep(), withGrip);
    // Tire model 2 has no lateral force.
    vehicle->SetTireModel(2);
    // One lateral record per wheel disappears: four fewer.
    EXPECT_EQ(forcesOfOneStep(), withGrip - 4);
}

TEST_F(VehicleOnFloor, ImpulseLikeGripHandlesAWheelLevelWithTheCentre)
{
    // Two wheels, both at z = 0 in line with the centre, on a body built with 500 as its first
    // parameter.
    auto vehicle = std::make_unique<RaycastVehicle>(RaycastVehicleParameters{500, kGameCurve});
    const double suspension[4] = {0.25, 0.125, 10000, 600};
    vehicle->AddWheel({0.7, -0.25, 0.0}, {0, -1, 0}, suspension, kWheelRadius);
    vehicle->AddWheel({-0.7, -0.25, 0.0}, {0, -1, 0}, suspension, kWheelRadius);
    vehicle->SetTireModel(RaycastVehicle::kImpulseLikeGrip);
    AddVehicle(*vehicle, kRestHeight);
    vehicle->SetLinearVelocity({0.5, 0, 0}); // sliding sideways
    Run(*vehicle, 20);
    const Vector3d velocity = vehicle->GetLinearVelocity();
    EXPECT_TRUE(std::isfinite(velocity.x) && std::isfinite(velocity.y) && std::isfinite(velocity.z));
    // After 20 steps the sideways speed must stay finite and fall below its starting 0.5.
    EXPECT_LT(std::fabs(velocity.x), 0.5);
}

TEST_F(VehicleOnFloor, DebugLinesOfTheWheels)
{
    auto vehicle = MakeRacecar();
    AddVehicle(*vehicle, kRestHeight);
    Run(*vehicle, 50);
    Kelvane::Graphics::Visualization vehicleSpace;
    Kelvane::Graphics::Visualization worldSpace;
    // The vehicle-space count works out to 2 × (4 × 153 + 75) = 1374 and the world-space count to
    // 2 × 13 = 26.
    vehicle->BuildDebugLines(vehicleSpace, worldSpace);
    // Per wheel 3 lines and 6 circles of 25 segments, and 3 circles at the origin.
    EXPECT_EQ(vehicleSpace.GetFrameLines().size(), 2u * (4 * (3 + 6 * 25) + 3 * 25));
    // Per wheel on the ground 3 lines, and one across the front axle.
    EXPECT_EQ(worldSpace.GetFrameLines().size(), 2u * (4 * 3 + 1));
    // Without a graphics context there is no visualization program to draw with.
    VellmaraTest::ErrorRecorder errors;
    // Without created shaders each render path reports an error in place of drawing.
    vehicle->DebugRender();
    EXPECT_TRUE(errors.Contains("kelError: Expected shaders to be created before rendering visualization origins."));
    EXPECT_TRUE(errors.Contains("kelError: Expected shaders to be created before rendering visualizations."));
}
