// The camera controller over a racecar of the race simulation (no window):
// the mode keys, the orbit, and each view that follows a racecar with its
// offsets, lag and speed-dependent field of view.
#include "source/game_client/camera_controller.h"

#include "source/core/game_settings.h"
#include "source/game_state/race_fixture.h"

#include "grellwick/system/gw_input_state.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>

namespace {

using Grellwick::Input::Key;
using Grellwick::Math::Vector3;
using Kelvane::Graphics::Camera;
using Vellmara::GameClient::CameraController;
using Vellmara::GameClient::CameraMode;
using Vellmara::GameState::kInvalidRacecarIndex;
namespace InputState = Grellwick::Input::InputState;

constexpr float kPi = std::numbers::pi_v<float>;
// The time in seconds that View hands to Update. Simulate takes no time argument.
constexpr float kStep = 0.01f;
// One mph is 0.44704 m/s, so 40 mph is about 17.88 m/s.
constexpr float kMetresPerSecondPerMph = 1.0f / 2.2369363f;

float Degrees(float radians) { return radians * 180.0f / kPi; }

void ExpectNear(const Vector3& actual, const Vector3& expected, float tolerance = 1e-3f)
{
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
}

// Where the camera looks, as a unit direction.
Vector3 Towards(const Vector3& from, const Vector3& to) { return Grellwick::Math::Vector3Normalized(to - from); }

// Keys pressed in this frame only.
void PressKeys(std::initializer_list<Key> keys)
{
    // Clearing first means keys from an earlier case never stay down into the next one.
    InputState::ClearAllKeys();
    for (const Key key : keys) {
        InputState::SetKeyDown(key);
    }
}

class CameraControllerTest : public testing::Test {
protected:
    // Settings and key state are process-wide. Resetting them in both SetUp and TearDown keeps any
    // change from reaching another test.
    void SetUp() override
    {
        InputState::ClearAllKeys();
        Vellmara::GetSettings() = Vellmara::GameSettings();
    }
    void TearDown() override
    {
        InputState::ClearAllKeys();
        Vellmara::GetSettings() = Vellmara::GameSettings();
    }

    CameraController mCameras;
    Camera mScene{1.0f, 1.0f, 2.0f};
};

TEST_F(CameraControllerTest, VStepsThroughTheModesAndShiftGoesBack)
{
    struct Case {
        CameraMode from;
        bool shift;
        CameraMode to;
    };
    // V cycles Orbit, Chase, Follow, Free and back to Orbit, and Shift walks the cycle backwards.
    // Overhead and Cockpit drop to Orbit in either direction, and LockedFollow ignores V.
    const Case cases[] = {
        {CameraMode::Orbit, false, CameraMode::Chase},     {CameraMode::Chase, false, CameraMode::Follow},
        {CameraMode::Follow, false, CameraMode::Free},     {CameraMode::Free, false, CameraMode::Orbit},
        {CameraMode::Orbit, true, CameraMode::Free},       {CameraMode::Free, true, CameraMode::Follow},
        {CameraMode::Chase, true, CameraMode::Orbit},      {CameraMode::Overhead, false, CameraMode::Orbit},
        {CameraMode::Cockpit, true, CameraMode::Orbit},    {CameraMode::LockedFollow, false, CameraMode::LockedFollow},
    };
    for (const Case& testCase : cases) {
        SCOPED_TRACE(testing::Message() << static_cast<int>(testCase.from) << (testCase.shift ? " with Shift" : ""));
        mCameras.SetMode(testCase.from);
        if (testCase.shift) {
            PressKeys({Key::V, Key::Shift});
        }
        else {
            PressKeys({Key::V});
        }
        // A zero time step lets only the key handling act.
        mCameras.Update(mScene, 0.0f);
        EXPECT_EQ(mCameras.GetMode(), testCase.to);
    }
}

TEST_F(CameraControllerTest, WithoutARacecarEveryModeButFreeShowsTheTurningOrbit)
{
    // With no racecar followed, the starting view stands 70 out along +z at height 45, with a
    // field of view of 90 degrees.
    mCameras.Update(mScene, 0.0f);
    ExpectNear(mScene.mPosition, {0.0f, 45.0f, 70.0f});
    EXPECT_FLOAT_EQ(mScene.mFieldOfView, kPi / 2.0f);
    float angle = 0.0f;
    for (const CameraMode mode : {CameraMode::Chase, CameraMode::Follow, CameraMode::Cockpit, CameraMode::Overhead,
                                  CameraMode::LockedFollow, CameraMode::Orbit}) {
        SCOPED_TRACE(static_cast<int>(mode));
        mCameras.SetMode(mode);
        mCameras.Update(mScene, 2.5f);
        // The orbit turns 4 degrees per second, and its angle carries across mode changes. After
        // the first 2.5 s update it has turned 10 degrees, so the camera stands near (70 sin 10°,
        // 45, 70 cos 10°) = (12.16, 45, 68.94).
        angle += 2.5f * 4.0f * kPi / 180.0f;
        ExpectNear(mScene.mPosition, {70.0f * std::sin(angle), 45.0f, 70.0f * std::cos(angle)});
        ExpectNear(mScene.mForward, Towards(mScene.mPosition, {0.0f, 0.0f, 0.0f}));
    }
    // The free camera starts at (10, 10, 10), looking at the origin.
    mCameras.SetMode(CameraMode::Free);
    mCameras.Update(mScene, 0.0f);
    ExpectNear(mScene.mPosition, {10.0f, 10.0f, 10.0f});
    // Both calls show that the second argument becomes the camera position.
    mCameras.ResetView({0.0f, 0.0f, 0.0f}, {20.0f, 20.0f, 20.0f});
    mCameras.Update(mScene, 0.0f);
    ExpectNear(mScene.mPosition, {20.0f, 20.0f, 20.0f});
}

TEST_F(CameraControllerTest, FreeCameraFliesAtATenthOfItsSpeedUnlessShiftIsHeld)
{
    mCameras.SetMode(CameraMode::Free);
    mCameras.SetFreeCameraSpeed(50.0f);
    mCameras.ResetView({0.0f, 0.0f, -1.0f}, {0.0f, 0.0f, 0.0f});
    // The process's first refresh clears every key; have it done.
    InputState::Refresh();
    InputState::SetKeyDown(Key::Mouse3);
    mCameras.Update(mScene, 0.0f);
    InputState::Refresh();
    InputState::SetKeyDown(Key::W);
    mCameras.Update(mScene, 1.0f);
    // ResetView put the camera at the origin looking towards (0, 0, -1). At a tenth of 50 units
    // per second, one second of W carries it 5 units along -z.
    ExpectNear(mScene.mPosition, {0.0f, 0.0f, -5.0f});
    // The mouse may turn it in between (no window here): measure the distance.
    const Vector3 before = mScene.mPosition;
    InputState::SetKeyDown(Key::Shift);
    mCameras.Update(mScene, 1.0f);
    // With Shift held, the full 50 units per second apply.
    EXPECT_NEAR((mScene.mPosition - before).Length(), 50.0f, 1e-3f);
}

class FollowedRacecarTest : public RaceTest::RacecarOnFloorTest {
protected:
    void SetUp() override
    {
        RacecarOnFloorTest::SetUp();
        InputState::ClearAllKeys();
        Vellmara::GetSettings() = Vellmara::GameSettings();
        // Every test here follows the fixture's racecar from the start.
        mCameras.SetFollowedRacecar(RaceTest::kRacecar);
    }
    void TearDown() override
    {
        InputState::ClearAllKeys();
        Vellmara::GetSettings() = Vellmara::GameSettings();
        RacecarOnFloorTest::TearDown();
    }

    // The racecar placed at position, its nose along -z, with a velocity.
    void Place(const Vector3& position, const Vector3& velocity)
    {
        Racecar().SetVehicleToWorld(PhysicsTestShapes::Translation(position.x, position.y, position.z));
        Racecar().SetLinearVelocity({velocity.x, velocity.y, velocity.z});
    }

    // The scene camera in mode after steps of the controller.
    const Camera& View(CameraMode mode, int steps = 1)
    {
        mCameras.SetMode(mode);
        for (int step = 0; step < steps; ++step) {
            // Each Simulate is one lag step. The controller keeps its state between View calls, so
            // each call continues where the last one stopped.
            mCameras.Simulate();
        }
        mCameras.Update(mScene, kStep);
        return mScene;
    }

    CameraController mCameras;
    Camera mScene{1.0f, 1.0f, 2.0f};
};

// The chase view stands off along a world-fixed direction that grows with
// speed; chase and follow widen their field of view from 90 degrees.
TEST_F(FollowedRacecarTest, ChaseAndFollowViewsWidenWithSpeed)
{
    struct Case {
        float mph;
        float degrees;
        float offsetScale;
    };
    // Up to 80 mph, the offset scale grows by 0.0125 per mph and the field of view by 0.25 degrees
    // per mph, so 40 mph gives 1.5 and 100 degrees. From 80 mph on, both stay at 2 and 110
    // degrees.
    const Case cases[] = {{0.0f, 90.0f, 1.0f}, {40.0f, 100.0f, 1.5f}, {80.0f, 110.0f, 2.0f}, {150.0f, 110.0f, 2.0f}};
    const Vector3 position{3.0f, 1.0f, -4.0f};
    for (const Case& testCase : cases) {
        SCOPED_TRACE(testCase.mph);
        // Moving sideways and up: only the horizontal speed counts.
        Place(position, {testCase.mph * kMetresPerSecondPerMph, 30.0f, 0.0f});
        const Camera& chase = View(CameraMode::Chase);
        // The offset stays (0, 12, -10) in world axes, scaled, and does not turn with the sideways
        // travel.
        ExpectNear(chase.mPosition, position + Vector3{0.0f, 12.0f, -10.0f} * testCase.offsetScale);
        ExpectNear(chase.mForward, Towards(chase.mPosition, position));
        EXPECT_NEAR(Degrees(chase.mFieldOfView), testCase.degrees, 0.01f);
        // The follow view uses the same speed-dependent field of view.
        EXPECT_NEAR(Degrees(View(CameraMode::Follow).mFieldOfView), testCase.degrees, 0.01f);
    }
}

TEST_F(FollowedRacecarTest, FollowViewTrailsBehindTheNoseAtRestAndBehindTheTravelWhenMoving)
{
    const Vector3 position{10.0f, 0.5f, 20.0f};
    Place(position, {0.0f, 0.0f, 0.0f});
    // From where it starts, the origin, 7 % of the way per step.
    const Vector3 behindNose = position + Vector3{0.0f, 8.286f, 9.571f};
    // Each View call runs one step. After one step the camera is 7 % of the way from the origin;
    // after two it is 1 - 0.93² = 13.51 % of the way.
    ExpectNear(View(CameraMode::Follow).mPosition, behindNose * 0.07f);
    ExpectNear(View(CameraMode::Follow).mPosition, behindNose * (1.0f - 0.93f * 0.93f));
    // After 400 steps, 0.93 to the 400th power is negligible, so the camera has reached its
    // target.
    const Camera& settled = View(CameraMode::Follow, 400);
    ExpectNear(settled.mPosition, behindNose);
    // The camera aims at a point 0.357 below the racecar's position.
    ExpectNear(settled.mForward, Towards(behindNose, position - Vector3{0.0f, 0.357f, 0.0f}));

    // Backwards at 5 mph: the camera swings to the nose's side, behind the travel.
    Place(position, {0.0f, 0.0f, 5.0f * kMetresPerSecondPerMph});
    // At 5 mph the direction of travel (+z) decides where the camera goes, so the offset's z flips
    // sign.
    ExpectNear(View(CameraMode::Follow, 400).mPosition, position + Vector3{0.0f, 8.286f, -9.571f});
    // Below 2 mph the nose decides again.
    Place(position, {0.0f, 0.0f, 1.9f * kMetresPerSecondPerMph});
    ExpectNear(View(CameraMode::Follow, 400).mPosition, behindNose);
}

TEST_F(FollowedRacecarTest, CockpitViewSitsInTheRacecarWithTheSettingsFieldOfView)
{
    // Turned a quarter turn about y: the nose (-z) points along -x.
    Grellwick::Math::TypedMatrix4<double> turned;
    // The translation sits in elements 12 to 14, so the columns are the images of the axes. +x
    // goes to (0, 0, -1) and +z goes to (1, 0, 0).
    turned[0] = 0.0;
    turned[2] = -1.0;
    turned[8] = 1.0;
    turned[10] = 0.0;
    turned[12] = 5.0;
    turned[13] = 1.0;
    turned[14] = 7.0;
    Racecar().SetVehicleToWorld(turned);
    const Camera& cockpit = View(CameraMode::Cockpit);
    // The offset (-0.3736, 0.41179, 0.49682) carried by the turn.
    ExpectNear(cockpit.mPosition, {5.0f + 0.49682f, 1.0f + 0.41179f, 7.0f + 0.3736f});
    // -z maps to -x, so the cockpit looks along -x.
    ExpectNear(cockpit.mForward, {-1.0f, 0.0f, 0.0f});

    struct Case {
        float setting;
        float degrees;
    };
    // No setting, and settings no projection can use, give 90 degrees.
    const Case cases[] = {{75.0f, 75.0f}, {0.0f, 90.0f}, {-30.0f, 90.0f}, {180.0f, 90.0f},
                          {std::numeric_limits<float>::quiet_NaN(), 90.0f}};
    // The reset settings give 90 degrees before any field_of_view is written.
    EXPECT_NEAR(Degrees(View(CameraMode::Cockpit).mFieldOfView), 90.0f, 1e-3f);
    for (const Case& testCase : cases) {
        SCOPED_TRACE(testCase.setting);
        // TearDown resets the settings, so these writes end with this test.
        Vellmara::GetSettings().SetFloat("field_of_view", testCase.setting);
        EXPECT_NEAR(Degrees(View(CameraMode::Cockpit).mFieldOfView), testCase.degrees, 1e-3f);
    }
}

// Every view that follows a racecar keeps looking at it while it drives off.
TEST_F(FollowedRacecarTest, EveryViewFollowsADrivingRacecar)
{
    mController->mThrottle = RaceTest::RacecarControllerInterface::kFullInput;
    for (int step = 0; step < 300; ++step) {
        Step();
        // The camera is simulated once per race step, so its lag tracks the moving racecar.
        mCameras.SetMode(CameraMode::LockedFollow);
        mCameras.Simulate();
    }
    const RaceTest::Vector3d reached = RaceTest::PositionOf(Racecar().GetVehicleToWorld());
    const Vector3 position{static_cast<float>(reached.x), static_cast<float>(reached.y), static_cast<float>(reached.z)};
    // The racecar must be more than 5 units from the origin horizontally, or a camera at rest
    // could still pass the looking checks.
    ASSERT_GT(std::hypot(position.x, position.z), 5.0f);
    const Vector3 below = position - Vector3{0.0f, 0.357f, 0.0f};
    // With zero steps, Update alone reads the state the loop built up.
    const Camera& follow = View(CameraMode::LockedFollow, 0);
    ExpectNear(follow.mForward, Towards(follow.mPosition, below));
    EXPECT_LT((follow.mPosition - position).Length(), 20.0f);
    const Camera& chase = View(CameraMode::Chase, 0);
    ExpectNear(chase.mForward, Towards(chase.mPosition, position));
    const Camera& overhead = View(CameraMode::Overhead, 0);
    // The overhead camera stays fixed above the origin and only turns to follow the racecar.
    ExpectNear(overhead.mPosition, {0.0f, 45.0f, 0.0f});
    ExpectNear(overhead.mForward, Towards(overhead.mPosition, position));
    // The cockpit view runs one more Simulate step and then sits within a unit of the racecar.
    EXPECT_LT((View(CameraMode::Cockpit).mPosition - position).Length(), 1.0f);
}

TEST_F(FollowedRacecarTest, LosingTheDriverEndsTheLockedFollow)
{
    mCameras.SetMode(CameraMode::LockedFollow);
    mCameras.Simulate();
    EXPECT_EQ(mCameras.GetMode(), CameraMode::LockedFollow);
    // The bracket keys do nothing in the racing view.
    PressKeys({Key::LeftBracket, Key::RightBracket});
    mCameras.Update(mScene, kStep);
    EXPECT_EQ(mCameras.GetFollowedRacecar(), RaceTest::kRacecar);
    // In LockedFollow the search finds no racecar to switch to.
    EXPECT_EQ(mCameras.FindNextRacecar(kInvalidRacecarIndex), kInvalidRacecarIndex);

    mCameras.SetMode(CameraMode::Chase);
    // In Chase, a search from no racecar finds the only one, and a search from it wraps around to
    // itself.
    EXPECT_EQ(mCameras.FindNextRacecar(kInvalidRacecarIndex), RaceTest::kRacecar);
    EXPECT_EQ(mCameras.FindNextRacecar(RaceTest::kRacecar), RaceTest::kRacecar);

    mCameras.SetMode(CameraMode::LockedFollow);
    Vellmara::GameState::RaceSessionState::LeaveCompetitionAll();
    // Once every driver has left the competition, the next Simulate drops LockedFollow to Chase,
    // clears the followed racecar and reports an identity transform.
    mCameras.Simulate();
    EXPECT_EQ(mCameras.GetMode(), CameraMode::Chase);
    EXPECT_EQ(mCameras.GetFollowedRacecar(), kInvalidRacecarIndex);
    EXPECT_EQ(mCameras.GetFollowedRacecarToWorld(), Grellwick::Math::Matrix4::Identity());
}

} // namespace
