#pragma once
// On the dedicated server a racecar is driven by a player far away: between
// two updates the server simulates it with the controls the player sent
// last, and every accepted RacecarUpdate puts it where the player's game says
// it is. The same file builds the RacecarUpdate the server sends.

#include "source/game_state/racecar_controller.h"
#include "source/game_state/racecar_index.h"
#include "source/network/network_packets.h"

namespace Vellmara::Network {

class NetworkedRacecarController : public GameState::RacecarControllerInterface {
public:
    explicit NetworkedRacecarController(GameState::RacecarIndex racecarIndex) : mRacecarIndex(racecarIndex) {}

    void SetReceivedControls(const ReceivedControls& controls) { mReceivedControls = controls; }
    GameState::RacecarIndex GetRacecarIndex() const { return mRacecarIndex; }

    // Puts the racecar the update names at the update's pose with its
    // velocities and a fresh physics state; a networked controller of that
    // racecar takes the update's controls. The time stamp was checked by the
    // caller.
    static void ApplyRacecarUpdate(const RacecarUpdate& update, uint32 timeStamp);

protected:
    // Steering, throttle and brake as received; the other controls stay.
    void UpdateControls() override;

private:
    ReceivedControls mReceivedControls;
    GameState::RacecarIndex mRacecarIndex;
};

// What a racecar can do, with a margin wide enough that no player's game
// ever comes near it: an update beyond any of these is broken or hostile.
inline constexpr double kFastestPlausibleSpeed = 1000.0;        // m/s
inline constexpr double kFastestPlausibleAngularSpeed = 200.0;  // rad/s
inline constexpr double kFarthestPlausiblePosition = 100000.0;  // m from the origin along any axis
// An orientation this far from unit length is no rotation; nearer, it is
// normalised so the pose is not scaled.
inline constexpr double kQuaternionLengthTolerance = 0.1;

// The update with a unit orientation, or none when its speeds, position or
// orientation lie beyond what a racecar can do.
std::optional<RacecarUpdate> PlausibleRacecarUpdate(const RacecarUpdate& update);

// The racecar's pose, velocities and controls, stamped with the time.
Packet<kRacecarUpdateSize> CreateRacecarUpdatePacket(GameState::RacecarIndex racecarIndex, uint32 timeStamp);

} // namespace Vellmara::Network
