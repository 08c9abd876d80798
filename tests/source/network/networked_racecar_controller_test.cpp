// The networked controller and the racecar update: a received update puts the
// racecar at its pose with fresh physics, and only a networked controller
// takes its controls; building an update from a racecar and applying it
// again keeps the racecar where it was.
#include "source/network/networked_racecar_controller.h"

#include "source/game_state/race_fixture.h"

#include <gtest/gtest.h>

using namespace Vellmara::Network;
using namespace Vellmara::GameState;

namespace {

// Fixture on the floor-racecar setup, adding a builder for updates that are addressed to that
// racecar.
class NetworkedRacecarTest : public RaceTest::RacecarOnFloorTest {
protected:
    // Only the pose varies. Time stamp 1, velocities {1, 0, -2} and {0, 0.5, 0}, and controls 100,
    // 200 and 300 are fixed, so the tests can check that each of them arrives on the racecar.
    static RacecarUpdate Update(std::array<float, 4> orientation, std::array<float, 3> position)
    {
        RacecarUpdate update;
        update.timeStamp = 1;
        update.orientation = orientation;
        update.position = position;
        update.linearVelocity = {1.0f, 0.0f, -2.0f};
        update.angularVelocity = {0.0f, 0.5f, 0.0f};
        update.controls = ReceivedControls{100, 200, 300, 0};
        // The index is taken from the fixture's racecar, so ApplyRacecarUpdate acts on Racecar()
        // and not on another car.
        update.racecarIndex = RaceTest::kRacecar.GetValue();
        return update;
    }
};

} // namespace

TEST_F(NetworkedRacecarTest, AnUpdatePlacesTheRacecarAndHandsOverItsControls)
{
    auto networked = std::make_unique<NetworkedRacecarController>(RaceTest::kRacecar);
    // A raw pointer is kept before ownership moves into the racecar, so that the controller's
    // fields can still be read afterwards.
    NetworkedRacecarController* controller = networked.get();
    Racecar().SetController(std::move(networked));
    // Before any update has been received, all three controls read 0.
    controller->CallUpdateControls();
    EXPECT_EQ(controller->mSteering, 0);
    EXPECT_EQ(controller->mThrottle, 0);
    EXPECT_EQ(controller->mBrake, 0);

    // Stepping first gives the racecar velocities unlike the update's, so the checks below prove
    // they were replaced rather than left as they were.
    Step(20); // the racecar has some motion of its own now
    // {0, 0, 0, 1} leaves the racecar unrotated, so the expected pose is a default matrix with
    // only elements 12 to 14 set to the position.
    NetworkedRacecarController::ApplyRacecarUpdate(Update({0.0f, 0.0f, 0.0f, 1.0f}, {1.0f, 2.0f, 3.0f}), 1);
    const Matrix4d pose = Racecar().GetVehicleToWorld();
    Matrix4d expected;
    expected[12] = 1.0;
    expected[13] = 2.0;
    expected[14] = 3.0;
    for (int element = 0; element < 16; ++element) {
        EXPECT_NEAR(pose[element], expected[element], 1e-9) << element;
    }
    EXPECT_EQ(Racecar().GetLinearVelocity(), (Vector3d{1.0, 0.0, -2.0}));
    EXPECT_EQ(Racecar().GetAngularVelocity(), (Vector3d{0.0, 0.5, 0.0}));
    // The received controls reach the controller's fields only when CallUpdateControls runs.
    controller->CallUpdateControls();
    EXPECT_EQ(controller->mSteering, 100);
    EXPECT_EQ(controller->mThrottle, 200);
    EXPECT_EQ(controller->mBrake, 300);

    // Another controller is left alone; the racecar still moves.
    Racecar().SetController(nullptr);
    // With the networked controller removed, the update still moves the racecar to x = 4, but the
    // controller the racecar reports keeps a throttle of 0.
    NetworkedRacecarController::ApplyRacecarUpdate(Update({0.0f, 0.0f, 0.0f, 1.0f}, {4.0f, 5.0f, 6.0f}), 2);
    EXPECT_EQ(Racecar().GetVehicleToWorld()[12], 4.0);
    EXPECT_EQ(Racecar().GetController().mThrottle, 0);
}

TEST_F(NetworkedRacecarTest, BuildingAndApplyingAnUpdateKeepsThePose)
{
    // A quarter turn about y, somewhere on the floor.
    const float half = std::sqrt(0.5f);
    // Both components are sin 45° = cos 45° ≈ 0.7071, a half-angle of 45°, so this is a 90° turn
    // about y.
    NetworkedRacecarController::ApplyRacecarUpdate(Update({0.0f, half, 0.0f, half}, {7.5f, 1.0f, -3.25f}), 1);
    Step(5);
    const Matrix4d before = Racecar().GetVehicleToWorld();
    // The packet is built from the racecar's current state with time stamp 1234. Byte 66 carries
    // the racecar's index.
    const Packet<kRacecarUpdateSize> packet = CreateRacecarUpdatePacket(RaceTest::kRacecar, 1234);
    EXPECT_EQ(packet[0], 67);
    EXPECT_EQ(packet[66], RaceTest::kRacecar.GetValue());
    const std::optional<RacecarUpdate> update = ParseRacecarUpdate(packet.data(), packet.size());
    ASSERT_TRUE(update.has_value());
    EXPECT_EQ(update->timeStamp, 1234u);
    EXPECT_EQ(update->controls.throttle, Racecar().GetController().mThrottle);

    // The packet carries floats, so the round trip is held to 1e-5, not the 1e-9 used when placing
    // the racecar directly.
    NetworkedRacecarController::ApplyRacecarUpdate(*update, update->timeStamp);
    const Matrix4d after = Racecar().GetVehicleToWorld();
    for (int element = 0; element < 16; ++element) {
        EXPECT_NEAR(after[element], before[element], 1e-5) << element;
    }
    EXPECT_NEAR(Racecar().GetLinearVelocity().x, update->linearVelocity[0], 1e-6);
}

// Bounds wide enough for any racecar: what lies within passes (the orientation
// made unit length), what lies beyond is refused.
TEST(PlausibleRacecarUpdateTest, RefusesOnlyWhatNoRacecarCanDo)
{
    struct Case {
        const char* name;
        std::array<float, 4> orientation;
        std::array<float, 3> position;
        std::array<float, 3> linearVelocity;
        std::array<float, 3> angularVelocity;
        bool plausible;
    };
    // Each pair of cases brackets a bound. A speed of about 707 (from 300, 400, 500) passes, while
    // 1001 fails. A spin of 150 passes, while 201 fails. A coordinate of 90000 passes, while
    // 100001 fails. An orientation of length 1.05 passes, while lengths 10 and 0 fail.
    const Case cases[] = {
        {"at rest", {0, 0, 0, 1}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}, true},
        {"fast, spinning and far", {0, 0.6f, 0, 0.8f}, {-90000, 500, 90000}, {300, -400, 500}, {0, 150, 0}, true},
        {"a slightly long orientation", {0, 0, 0, 1.05f}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}, true},
        {"too fast", {0, 0, 0, 1}, {0, 0, 0}, {0, 0, -1001}, {0, 0, 0}, false},
        {"speed whose square overflows", {0, 0, 0, 1}, {0, 0, 0}, {3e38f, 3e38f, 3e38f}, {0, 0, 0}, false},
        {"spinning too fast", {0, 0, 0, 1}, {0, 0, 0}, {0, 0, 0}, {201, 0, 0}, false},
        {"too far", {0, 0, 0, 1}, {0, 100001, 0}, {0, 0, 0}, {0, 0, 0}, false},
        {"orientation of length 10", {0, 0, 0, 10}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}, false},
        {"orientation of length 0", {0, 0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}, false},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        RacecarUpdate update;
        update.orientation = test.orientation;
        update.position = test.position;
        update.linearVelocity = test.linearVelocity;
        update.angularVelocity = test.angularVelocity;
        // An empty optional means the update was refused. A value is the update with its
        // orientation rescaled.
        const std::optional<RacecarUpdate> plausible = PlausibleRacecarUpdate(update);
        ASSERT_EQ(plausible.has_value(), test.plausible);
        if (plausible) {
            const auto& q = plausible->orientation;
            // For example, {0, 0, 0, 1.05} must come back with a length of 1 within 1e-6.
            EXPECT_NEAR(q[0] * q[0] + q[1] * q[1] + q[2] * q[2] + q[3] * q[3], 1.0f, 1e-6f);
            EXPECT_EQ(plausible->position, test.position);
            EXPECT_EQ(plausible->linearVelocity, test.linearVelocity);
        }
    }
}
