#pragma once
// A racecar controller for tests and benchmarks: it steers for the point of
// the racetrack's centre line one edge ahead of the nearest edge and holds a
// cruising speed. Made for closed loops, whose last edge lies on the first.

#include "source/game_state/racecar_controller.h"
#include "source/game_state/racecar_state.h"
#include "source/game_state/racetrack_state.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace RaceTest {

class CentreLineDriver : public Vellmara::GameState::RacecarControllerInterface {
public:
    CentreLineDriver(Vellmara::GameState::RacecarIndex racecar, double cruiseSpeed)
        : mRacecar(racecar), mCruiseSpeed(cruiseSpeed)
    {
    }

protected:
    void UpdateControls() override
    {
        using namespace Vellmara::GameState;
        const RacecarState& racecar = GetRacecar(mRacecar);
        const Matrix4d vehicleToWorld = racecar.GetVehicleToWorld();
        const std::vector<TrackNodeEdge>& edges = RacetrackState::GetTrackNodeEdges();
        if (edges.size() < 2) {
            return;
        }
        const size_t edgeCount = edges.size() - 1;
        const auto distanceTo = [&vehicleToWorld](const Grellwick::Math::Vector3& point) {
            return std::hypot(point.x - vehicleToWorld[12], point.z - vehicleToWorld[14]);
        };
        size_t nearest = 0;
        for (size_t edge = 1; edge < edgeCount; ++edge) {
            if (distanceTo(edges[edge].mCenter) < distanceTo(edges[nearest].mCenter)) {
                nearest = edge;
            }
        }
        const Grellwick::Math::Vector3& target = edges[(nearest + 1) % edgeCount].mCenter;
        const double towardsX = target.x - vehicleToWorld[12];
        const double towardsZ = target.z - vehicleToWorld[14];
        // Forward is -z of the racecar, right +x.
        const double ahead = -towardsX * vehicleToWorld[8] - towardsZ * vehicleToWorld[10];
        const double right = towardsX * vehicleToWorld[0] + towardsZ * vehicleToWorld[2];
        const double steering = std::clamp(2.0 * std::atan2(right, ahead), -1.0, 1.0);
        mSteering = static_cast<uint16>(std::lround((steering + 1.0) / 2.0 * kFullInput));

        const Vector3d velocity = racecar.GetLinearVelocity();
        const double speed = std::hypot(velocity.x, velocity.z);
        mThrottle = speed < mCruiseSpeed ? kFullInput : 0;
        mBrake = speed > mCruiseSpeed + 1.0 ? kFullInput : 0;
    }

private:
    Vellmara::GameState::RacecarIndex mRacecar;
    double mCruiseSpeed; // m/s
};

} // namespace RaceTest
