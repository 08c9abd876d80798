// The racecar physics models on a flat floor: gears, brakes, standstill,
// steering over speed, the drift, and the gearbox on its own.
#include "source/game_state/physics/extreme_drifting_physics_model.h"
#include "source/game_state/physics/gearbox.h"
#include "source/game_state/physics/racecar_controls.h"
#include "source/game_state/racecar_controller.h"

#include "kel/physics/kel_physical_world.h"
#include "kel/physics_test_shapes.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <numbers>
#include <ostream>

using namespace Vellmara::GameState;
using namespace Vellmara::GameState::PhysicsModels;
using Kelvane::Physics::PhysicalWorld;
using Kelvane::Physics::RigidBody;

namespace {

// Its controls are set by the test between steps.
class ScriptedController : public RacecarControllerInterface {
protected:
    // Left empty, so CallUpdateControls in Run keeps the values the test wrote into the controls.
    void UpdateControls() override {}
};

// Wheel attachment 0.25 below the centre, rest length 0.125, then the wheel radius.
constexpr double kRestHeight = 0.25 + 0.125 + kWheelRadius;

// Returns the negated third column of the column-major matrix, since the racecar faces its local
// -z.
Vector3d Forward(const Matrix4d& matrix) { return {-matrix[8], -matrix[9], -matrix[10]}; }

double Heading(const PhysicsModelInterface& model)
{
    const Vector3d forward = Forward(model.GetVehicleToWorld());
    // Facing -z gives 0. Facing +x gives forward (1, 0, 0) and atan2(-1, 0) = -pi/2, so a right
    // turn (clockwise from above) lowers the heading.
    return std::atan2(-forward.x, -forward.z);
}

// Speed (m/s) at the rev limit in a gear.
double SpeedAtRevLimit(int gear)
{
    // Multiplying by 2 pi / 60 turns rpm into rad/s, and the wheel radius turns that into the
    // tyre's surface speed. Dividing by final drive times gear ratio gives the road speed.
    return kRevLimit * 2.0 * std::numbers::pi / 60.0 * kWheelRadius / (kFinalDrive * GetGearRatio(gear));
}

struct ModelCase {
    // type picks the model for Instantiate; topGear is the highest gear that model is expected to
    // reach.
    int type;
    int topGear;
};

void PrintTo(const ModelCase& model, std::ostream* output) { *output << "model type " << model.type; }

class RacecarOnFloor : public testing::TestWithParam<ModelCase> {
protected:
    // Each case gets its own world with gravity, a wide floor and one model placed at its
    // suspension's rest height, then lets it settle.
    void SetUp() override
    {
        mWorld.mGravity = {0, -10, 0};
        mFloor.AddBoundingVolume(std::make_unique<Kelvane::Physics::BoundingVolume>(PhysicsTestShapes::Floor(3000.0, 2)));
        mWorld.AddBody(&mFloor);
        mModel = PhysicsModelInterface::Instantiate(mWorld, GetParam().type);
        ASSERT_NE(mModel, nullptr);
        mModel->SetVehicleToWorld(PhysicsTestShapes::Translation(0, kRestHeight, 0));
        mModel->CallSetInPhysicalWorld(true);
        Run(100); // settle on the suspension
    }

    // One step is the world step, then the controls, then the model simulated with those controls,
    // at a fixed 0.01 s.
    void Run(int steps)
    {
        for (int step = 0; step < steps; ++step) {
            mWorld.Step(0.01);
            mController.CallUpdateControls();
            mModel->CallSimulate(mController);
        }
    }

    // Full throttle straight ahead until the speed is reached; false if it never is.
    bool AccelerateTo(double speed)
    {
        mController.mThrottle = RacecarControllerInterface::kFullInput;
        // Gives up after 6000 steps (60 simulated seconds). The throttle is released either way,
        // so later phases start by coasting.
        for (int step = 0; step < 6000 && HorizontalSpeed() < speed; ++step) {
            Run(1);
        }
        mController.mThrottle = 0;
        return HorizontalSpeed() >= speed;
    }

    double HorizontalSpeed() const { return GetHorizontalSpeed(mModel->GetLinearVelocity()); }

    // Heading change per metre driven while steering fully right and coasting.
    double CurvatureAt(double speed)
    {
        EXPECT_TRUE(AccelerateTo(speed));
        mController.mSteering = RacecarControllerInterface::kFullInput;
        Run(5); // let the wheels turn in
        const double startHeading = Heading(*mModel);
        double distance = 0.0;
        for (int step = 0; step < 20; ++step) {
            Run(1);
            distance += HorizontalSpeed() * 0.01;
        }
        return std::fabs(Heading(*mModel) - startHeading) / distance;
    }

    PhysicalWorld mWorld;
    RigidBody mFloor{-1.0};
    ScriptedController mController;
    std::unique_ptr<PhysicsModelInterface> mModel;
};

// The angle (rad) between the racecar's heading and its motion.
double SlipAngle(const PhysicsModelInterface& model)
{
    const Vector3d forward = Forward(model.GetVehicleToWorld());
    const Vector3d velocity = model.GetLinearVelocity();
    // forward has unit length, so dividing the dot product by the speed gives the cosine. The
    // clamp stops rounding from pushing acos outside [-1, 1].
    return std::acos(std::clamp(Grellwick::Math::DotProduct(forward, velocity) / velocity.Length(), -1.0, 1.0));
}

const Kelvane::Physics::RaycastVehicle& VehicleOf(const PhysicsModelInterface& model)
{
    // The dynamic_cast to a reference throws std::bad_cast if the model is not a
    // RaycastVehiclePhysicsModelInterface.
    return dynamic_cast<const RaycastVehiclePhysicsModelInterface&>(model).GetVehicle();
}

} // namespace

TEST_P(RacecarOnFloor, AcceleratesThroughItsGearsWithinItsLimit)
{
    const int topGear = GetParam().topGear;
    const double limit = SpeedAtRevLimit(topGear);
    mController.mThrottle = RacecarControllerInterface::kFullInput;
    int highestGear = 0;
    double highestSpeed = 0.0;
    double highestEngineSpeed = 0.0;
    bool tilted = false;
    // 4000 steps, 40 simulated seconds at full throttle, tracking the highest gear, speed and
    // engine speed seen.
    for (int step = 0; step < 4000; ++step) {
        Run(1);
        ASSERT_NE(mModel->GetGear(), kReverseGear);
        highestGear = std::max(highestGear, mModel->GetGear());
        highestSpeed = std::max(highestSpeed, HorizontalSpeed());
        highestEngineSpeed = std::max(highestEngineSpeed, mModel->GetEngineSpeed());
        tilted = tilted || mModel->GetVisualToWorld() != mModel->GetVehicleToWorld();
    }
    EXPECT_EQ(highestGear, topGear);
    EXPECT_GT(highestEngineSpeed, 5000.0);
    EXPECT_LT(highestEngineSpeed, kRevLimit + 100.0);
    // Allows 1% above the top gear's rev-limit speed.
    EXPECT_LT(highestSpeed, limit * 1.01);
    // Straight ahead along -z.
    EXPECT_LT(mModel->GetVehicleToWorld()[14], -100.0);
    // Elements 14 and 12 are the z and x translations: the racecar must be more than 100 m along
    // -z and within 1 m of the centre line.
    EXPECT_NEAR(mModel->GetVehicleToWorld()[12], 0.0, 1.0);
    // Only the faster and the drifting models lean their body for show.
    EXPECT_EQ(tilted, GetParam().type != PhysicsModelInterface::kExtremelyBasicsPhysicsModel);
}

TEST_P(RacecarOnFloor, BrakesToAStopStaysStoppedAndReversesUnderAHeldBrake)
{
    ASSERT_TRUE(AccelerateTo(12.0));
    mController.mBrake = RacecarControllerInterface::kFullInput;
    int steps = 0;
    // The brake must bring the speed under 0.05 m/s within 1000 steps (10 s).
    for (; steps < 1000 && HorizontalSpeed() > 0.05; ++steps) {
        Run(1);
    }
    EXPECT_LT(steps, 1000);

    mController.mBrake = 0;
    // 20 released steps let it come to rest before the position is taken. After 200 more steps it
    // must have moved less than 1 cm and show exactly zero speed.
    Run(20);
    const Vector3d stoppedAt = {mModel->GetVehicleToWorld()[12], 0, mModel->GetVehicleToWorld()[14]};
    Run(200);
    const Vector3d now = {mModel->GetVehicleToWorld()[12], 0, mModel->GetVehicleToWorld()[14]};
    EXPECT_LT((now - stoppedAt).Length(), 0.01);
    EXPECT_EQ(HorizontalSpeed(), 0.0);
    EXPECT_EQ(mModel->GetGear(), kNeutralGear);

    // Holding the brake at a standstill selects reverse, and the brake drives.
    mController.mBrake = RacecarControllerInterface::kFullInput;
    Run(100);
    EXPECT_EQ(mModel->GetGear(), kReverseGear);
    const Vector3d velocity = mModel->GetLinearVelocity();
    EXPECT_GT(velocity.z, 0.5); // backwards: forward is -z
    EXPECT_GT(mModel->GetEngineSpeed(), 0.0);
}

TEST_P(RacecarOnFloor, TurnsLessAtHighSpeedThanAtLowSpeed)
{
    const double slow = CurvatureAt(3.0);
    // Returns to the start with velocities cleared and the wheels centred, then settles again, so
    // the fast run does not begin in the slow run's turn.
    mModel->SetVehicleToWorld(PhysicsTestShapes::Translation(0, kRestHeight, 0));
    mModel->CallResetPhysics();
    mController.mSteering = RacecarControllerInterface::kSteeringCentred;
    Run(100);
    const double fast = CurvatureAt(25.0);
    EXPECT_GT(slow, 0.02);
    // At 25 m/s the racecar must turn less than half as much per metre as it did at 3 m/s.
    EXPECT_LT(fast, slow * 0.5);
}

INSTANTIATE_TEST_SUITE_P(Models, RacecarOnFloor,
    testing::Values(ModelCase{PhysicsModelInterface::kExtremelyBasicsPhysicsModel, 3},
                    ModelCase{PhysicsModelInterface::kExtremelyFastPhysicsModel, 6},
                    ModelCase{PhysicsModelInterface::kExtremeDriftingPhysicsModel, 3}),
    [](const testing::TestParamInfo<ModelCase>& info) { return "Type" + std::to_string(info.param.type); });

// A suite of its own, so only the drifting model runs the drift test, which casts to that model's
// concrete type.
class DriftingRacecar : public RacecarOnFloor {};

TEST_P(DriftingRacecar, TheHandbrakeDriftYawsTheRacecarAndLastsUntilItRealigns)
{
    auto& model = dynamic_cast<ExtremeDriftingPhysicsModel&>(*mModel);
    ASSERT_TRUE(AccelerateTo(15.0));
    mController.mThrottle = RacecarControllerInterface::kFullInput;
    mController.mHandbrake = 1;
    mController.mSteering = RacecarControllerInterface::kFullInput;
    const double startHeading = Heading(model);
    // 40 steps (0.4 s) of throttle, handbrake and full right steering, starting from 15 m/s.
    Run(40);
    ASSERT_TRUE(model.IsDrifting());
    // Turned right (clockwise from above), with the tail sliding out.
    EXPECT_LT(Heading(model) - startHeading, -0.5);
    EXPECT_GT(SlipAngle(model), 0.3);
    for (const auto& wheel : VehicleOf(model).GetWheels()) {
        // While drifting, every wheel's lateral friction curve is flat at zero.
        EXPECT_EQ(wheel.lateralFriction.extremeValue, 0.0);
        EXPECT_EQ(wheel.lateralFriction.steadyValue, 0.0);
    }

    // Released in the slide: the drift goes on until the heading is back
    // within 5 degrees of the motion, then 250 ms more.
    mController.mHandbrake = 0;
    mController.mThrottle = 0;
    mController.mSteering = RacecarControllerInterface::kSteeringCentred;
    int stepsSinceAligned = -1;
    int steps = 0;
    for (; steps < 2000 && model.IsDrifting(); ++steps) {
        // 0.08726646259971647 rad is 5 degrees (pi / 36). stepsSinceAligned stays -1 until the
        // slip first drops below that, then counts each later step.
        if (stepsSinceAligned < 0 && SlipAngle(model) < 0.08726646259971647) {
            stepsSinceAligned = 0;
        }
        Run(1);
        stepsSinceAligned += stepsSinceAligned >= 0 ? 1 : 0;
    }
    EXPECT_FALSE(model.IsDrifting());
    EXPECT_GT(steps, 25);
    // At 0.01 s per step, 250 ms is 25 steps, so at least 25 steps must pass after realignment
    // before the drift ends.
    EXPECT_GE(stepsSinceAligned, 25);
    // The next step grips again: default curves in front, flat ones behind.
    Run(1);
    EXPECT_EQ(VehicleOf(model).GetWheels()[0].lateralFriction.extremeValue, 1.5);
    // Wheel 0 is a front wheel and wheel 2 a rear one, as the rear-wheel drive check in the
    // airborne test shows.
    EXPECT_EQ(VehicleOf(model).GetWheels()[2].lateralFriction.startValue, 0.75);
}

INSTANTIATE_TEST_SUITE_P(Models, DriftingRacecar,
    testing::Values(ModelCase{PhysicsModelInterface::kExtremeDriftingPhysicsModel, 3}));

TEST(RacecarPhysicsModel, OffTheGroundOnlyTheDriftingModelDrivesAndBrakes)
{
    const struct {
        int type;
        bool actsInTheAir;
    } cases[] = {{PhysicsModelInterface::kExtremelyBasicsPhysicsModel, false},
                 {PhysicsModelInterface::kExtremelyFastPhysicsModel, false},
                 {PhysicsModelInterface::kExtremeDriftingPhysicsModel, true}};
    for (const auto& test : cases) {
        SCOPED_TRACE(test.type);
        // There is nothing below the racecar, so its single simulate step happens in the air.
        PhysicalWorld world; // nothing to land on
        auto model = PhysicsModelInterface::Instantiate(world, test.type);
        model->CallSetInPhysicalWorld(true);
        ScriptedController controller;
        controller.mThrottle = RacecarControllerInterface::kFullInput;
        model->CallSimulate(controller);
        EXPECT_EQ(model->GetGear(), 1); // chosen at the standstill all the same
        const auto& wheels = VehicleOf(*model).GetWheels();
        EXPECT_EQ(wheels[2].driveTorque > 0.0, test.actsInTheAir);
        EXPECT_EQ(wheels[0].driveTorque, 0.0); // rear-wheel drive

        controller.mThrottle = 0;
        controller.mBrake = RacecarControllerInterface::kFullInput / 2; // not enough to pick reverse
        // The racecar is moving forward at 5 m/s, so the half brake acts as a brake. Only the
        // drifting model puts the full kBrakeTorque on wheel 1.
        model->SetLinearVelocity({0, 0, -5});
        model->CallSimulate(controller);
        EXPECT_EQ(wheels[1].brakeTorque, test.actsInTheAir ? kBrakeTorque : 0.0);
    }
}

TEST(RacecarPhysicsModel, InstantiateResetAndWorldMembership)
{
    PhysicalWorld world;
    VellmaraTest::ErrorRecorder errors;
    // 4 is not a known model type, so Instantiate returns nullptr and reports an error.
    EXPECT_EQ(PhysicsModelInterface::Instantiate(world, 4), nullptr);
    EXPECT_TRUE(errors.Contains("Unknown physics model, did you add a case to Instantiate?"));

    auto null = PhysicsModelInterface::Instantiate(world, PhysicsModelInterface::kNullPhysicsModel);
    null->SetVehicleToWorld(PhysicsTestShapes::Translation(1, 2, 3));
    null->CallSetInPhysicalWorld(true);
    // The null model keeps a default matrix whatever transform it is given, reports gear 0 and
    // adds no body to the world.
    EXPECT_EQ(null->GetVehicleToWorld(), Matrix4d());
    EXPECT_EQ(null->GetWheelToWorld(2), Matrix4d());
    EXPECT_EQ(null->GetGear(), 0);
    EXPECT_TRUE(world.GetBodies().empty());

    auto model = PhysicsModelInterface::Instantiate(world, PhysicsModelInterface::kExtremelyBasicsPhysicsModel);
    model->CallSetInPhysicalWorld(true);
    model->CallSetInPhysicalWorld(true);
    EXPECT_EQ(world.GetBodies().size(), 1u); // added once only
    ScriptedController controller;
    controller.mThrottle = RacecarControllerInterface::kFullInput;
    model->SetLinearVelocity({0, 0, -10});
    model->SetAngularVelocity({0, 1, 0});
    model->CallSimulate(controller); // picks first gear
    model->CallSimulate(controller);
    ASSERT_NE(model->GetEngineSpeed(), 0.0);
    // Two driven steps leave engine speed and a gear that must be cleared; reset also zeroes the
    // velocities and the wheel extension.
    model->CallResetPhysics();
    EXPECT_EQ(model->GetLinearVelocity(), Vector3d());
    EXPECT_EQ(model->GetAngularVelocity(), Vector3d());
    EXPECT_EQ(model->GetEngineSpeed(), 0.0);
    EXPECT_EQ(model->GetGear(), kNeutralGear);
    EXPECT_EQ(VehicleOf(*model).GetWheels()[0].extensionRatio, 0.0);

    // A model deleted with its vehicle in the world takes the vehicle out.
    model.reset();
    EXPECT_TRUE(world.GetBodies().empty());
    world.Step(0.01);
}

TEST(Gearbox, ShiftsByButtonsAndEngineSpeed)
{
    struct Case {
        const char* name;
        int32 gear;
        uint8 shiftReady;
        double engineSpeed;
        uint8 shiftUp;
        uint8 shiftDown;
        int32 expectedGear;
        uint8 expectedReady;
    };
    // Each case starts from a fresh gearbox and controller. The cases show an upshift at 5001 rpm,
    // a downshift at 2999 rpm, 4000 rpm holding the gear, and gear 7 serving as reverse.
    const Case cases[] = {
        {"automatic up", 1, 1, 5001, 0, 0, 2, 0},
        {"not past the top gear", 3, 1, 6000, 0, 0, 3, 0},
        {"automatic down", 2, 1, 2999, 0, 0, 1, 0},
        {"never below first by itself", 1, 1, 1000, 0, 0, 1, 1},
        {"between the thresholds", 2, 1, 4000, 0, 0, 2, 1},
        {"ready again once released", 1, 0, 6000, 0, 0, 1, 1},
        {"not ready while a button is held", 1, 0, 6000, 1, 0, 1, 0},
        {"neutral down to reverse", 0, 1, 0, 0, 1, 7, 0},
        {"reverse up to neutral", 7, 1, 0, 1, 0, 0, 0},
        {"reverse is never shifted by itself", 7, 1, 6000, 0, 0, 7, 1},
        {"first down to neutral", 1, 1, 4000, 0, 1, 0, 0},
        {"both buttons: up, then down", 2, 1, 4000, 1, 1, 2, 0},
    };
    Kelvane::Physics::RaycastVehicle vehicle(GetRacecarVehicleParameters());
    vehicle.SetLinearVelocity({0, 0, -10}); // 10 m/s forward
    for (const Case& test : cases) {
        Gearbox gearbox;
        gearbox.gear = test.gear;
        gearbox.shiftReady = test.shiftReady;
        ScriptedController controller;
        controller.mShiftUp = test.shiftUp;
        controller.mShiftDown = test.shiftDown;
        // Any shift, by button or automatic, leaves shiftReady at 0. A gearbox that is not ready
        // does not shift even at 6000 rpm, and only a step with neither button held makes it ready
        // again. At the top gear, a speed above the upshift point still clears it.
        Gearbox::Step(gearbox, test.engineSpeed, kWheelRadius, vehicle, controller);
        EXPECT_EQ(gearbox.gear, test.expectedGear) << test.name;
        EXPECT_EQ(gearbox.shiftReady, test.expectedReady) << test.name;
    }
}

TEST(Gearbox, EngineSpeedFollowsTheWheelsAndTheRevLimitCutsTheDrive)
{
    // Dividing by the radius gives wheel rad/s, the final drive gives engine rad/s, and 60 / (2
    // pi) turns that into rpm.
    const double rpmPerMetrePerSecond = 1.0 / kWheelRadius * kFinalDrive / (2.0 * std::numbers::pi) * 60.0;
    Kelvane::Physics::RaycastVehicle vehicle(GetRacecarVehicleParameters());
    ScriptedController controller;
    Gearbox gearbox;
    gearbox.gear = 2;
    vehicle.SetLinearVelocity({0, 0, -10});
    // The 4000 rpm passed in does not appear in the result, which comes from the 10 m/s road speed
    // and gear 2's ratio of 2.38.
    EXPECT_NEAR(Gearbox::Step(gearbox, 4000, kWheelRadius, vehicle, controller), 10 * rpmPerMetrePerSecond * 2.38, 1e-3);
    // Rolling backwards in a forward gear turns the engine as reverse would.
    vehicle.SetLinearVelocity({0, 0, 2});
    EXPECT_NEAR(Gearbox::Step(gearbox, 4000, kWheelRadius, vehicle, controller), 2 * rpmPerMetrePerSecond * 3.163, 1e-3);
    gearbox.gear = kNeutralGear;
    // In neutral the result is zero rpm, whatever the speed.
    EXPECT_EQ(Gearbox::Step(gearbox, 4000, kWheelRadius, vehicle, controller), 0.0);

    gearbox.gear = 1;
    EXPECT_GT(ComputeDriveTorque(gearbox, 7199, 1.0f), 0.0);
    // Drive torque is cut from 7200 rpm upwards, and a throttle of 0.001 gives no torque at 3000
    // rpm.
    EXPECT_EQ(ComputeDriveTorque(gearbox, 7200, 1.0f), 0.0);
    EXPECT_EQ(ComputeDriveTorque(gearbox, 3000, 0.001f), 0.0);
    // Below the curve's reading range the engine pulls as at 800 rpm.
    EXPECT_DOUBLE_EQ(ComputeDriveTorque(gearbox, 0, 1.0f), 4.163 * 55.0 * 4.3 * 0.5);
}
