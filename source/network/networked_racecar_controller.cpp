/*
 * Checks, applies and builds the racecar updates that carry a remote racecar's pose, velocities
 * and controls. PlausibleRacecarUpdate screens an incoming update and normalises its quaternion.
 * ApplyRacecarUpdate then overwrites the named racecar's physics with that update and hands the
 * controls to its NetworkedRacecarController. That controller's UpdateControls copies them into
 * the steering, throttle and brake the simulation reads. CreateRacecarUpdatePacket goes the other
 * way, reading a racecar's state back into a packet.
 */
#include "source/network/networked_racecar_controller.h"

#include "source/game_state/racecar_state.h"

#include <algorithm>
#include <cmath>

namespace Vellmara::Network {

using GameState::Matrix4d;
using GameState::Vector3d;

namespace {

// The rotation of a unit quaternion (x, y, z, w) with the position as its
// translation, element (row i, column j) at 4i + j.
Matrix4d PoseFromUpdate(const RacecarUpdate& update)
{
    // Only the rotation block and the translation row are written; elements 3, 7, 11 and 15 keep
    // what Matrix4d's constructor gave them. For example, the identity quaternion (0, 0, 0, 1)
    // puts 1 at 0, 5 and 10 and 0 elsewhere in the block.
    const double x = update.orientation[0];
    const double y = update.orientation[1];
    const double z = update.orientation[2];
    const double w = update.orientation[3];
    Matrix4d pose;
    pose[0] = 1.0 - 2.0 * y * y - 2.0 * z * z;
    pose[1] = 2.0 * x * y + 2.0 * z * w;
    pose[2] = 2.0 * x * z - 2.0 * y * w;
    pose[4] = 2.0 * x * y - 2.0 * z * w;
    pose[5] = 1.0 - 2.0 * x * x - 2.0 * z * z;
    pose[6] = 2.0 * y * z + 2.0 * x * w;
    pose[8] = 2.0 * x * z + 2.0 * y * w;
    pose[9] = 2.0 * y * z - 2.0 * x * w;
    pose[10] = 1.0 - 2.0 * x * x - 2.0 * y * y;
    pose[12] = update.position[0];
    pose[13] = update.position[1];
    pose[14] = update.position[2];
    return pose;
}

// The packet carries floats and the game state doubles; widening loses nothing.
Vector3d Widened(const std::array<float, 3>& values) { return Vector3d{values[0], values[1], values[2]}; }

// Narrowing to float rounds each component to the packet's precision.
std::array<float, 3> Narrowed(const Vector3d& values)
{
    return {static_cast<float>(values.x), static_cast<float>(values.y), static_cast<float>(values.z)};
}

// The length of a vector of floats, in double so that no square overflows.
template <size_t Count>
double Length(const std::array<float, Count>& values)
{
    double sum = 0.0;
    for (const float value : values) {
        sum += static_cast<double>(value) * static_cast<double>(value);
    }
    return std::sqrt(sum);
}

} // namespace

std::optional<RacecarUpdate> PlausibleRacecarUpdate(const RacecarUpdate& update)
{
    // Kept so the orientation can be divided by it below; it is never zero there, since passing
    // the check puts it within 0.1 of 1.
    const double orientationLength = Length(update.orientation);
    const bool withinReach = std::all_of(update.position.begin(), update.position.end(), [](float coordinate) {
        return std::fabs(static_cast<double>(coordinate)) <= kFarthestPlausiblePosition;
    });
    // Each limit is tested as !(value <= limit), so a NaN, which fails every comparison, is
    // refused like a value beyond the limit.
    if (!withinReach || !(Length(update.linearVelocity) <= kFastestPlausibleSpeed) ||
        !(Length(update.angularVelocity) <= kFastestPlausibleAngularSpeed) ||
        !(std::fabs(orientationLength - 1.0) <= kQuaternionLengthTolerance)) {
        return std::nullopt;
    }
    RacecarUpdate plausible = update;
    // For example, (0, 0, 0, 1.05) has length 1.05, is within the tolerance, and becomes (0, 0, 0,
    // 1).
    for (float& component : plausible.orientation) {
        component = static_cast<float>(component / orientationLength);
    }
    return plausible;
}

void NetworkedRacecarController::UpdateControls()
{
    mSteering = mReceivedControls.steering;
    mThrottle = mReceivedControls.throttle;
    mBrake = mReceivedControls.brake;
}

void NetworkedRacecarController::ApplyRacecarUpdate(const RacecarUpdate& update, uint32 timeStamp)
{
    (void)timeStamp;
    GameState::RacecarState& racecar = GameState::GetRacecar(GameState::RacecarIndex{update.racecarIndex});
    racecar.ResetPhysics();
    racecar.SetVehicleToWorld(PoseFromUpdate(update));
    racecar.SetLinearVelocity(Widened(update.linearVelocity));
    racecar.SetAngularVelocity(Widened(update.angularVelocity));
    // Only a racecar driven by a NetworkedRacecarController takes the received controls; any other
    // controller keeps its own, while the pose and velocities still apply.
    if (auto* networked = dynamic_cast<NetworkedRacecarController*>(&racecar.GetController())) {
        networked->SetReceivedControls(update.controls);
    }
}

Packet<kRacecarUpdateSize> CreateRacecarUpdatePacket(GameState::RacecarIndex racecarIndex, uint32 timeStamp)
{
    const GameState::RacecarState& racecar = GameState::GetRacecar(racecarIndex);
    const GameState::RacecarControllerInterface& controller = racecar.GetController();
    // Orientation and position come from ToPacketPose, so they are what the packet format holds,
    // not the full matrix.
    const PacketPose pose = ToPacketPose(racecar.GetVehicleToWorld());

    RacecarUpdate update;
    update.timeStamp = timeStamp;
    update.orientation = pose.orientation;
    update.position = pose.position;
    update.linearVelocity = Narrowed(racecar.GetLinearVelocity());
    update.angularVelocity = Narrowed(racecar.GetAngularVelocity());
    // The fourth field of ReceivedControls is always sent as 0.
    update.controls = ReceivedControls{controller.mSteering, controller.mThrottle, controller.mBrake, 0};
    update.racecarIndex = racecarIndex.GetValue();
    return WriteRacecarUpdate(update);
}

} // namespace Vellmara::Network
