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

// The racecar's pose, velocities and controls, stamped with the time.
Packet<kRacecarUpdateSize> CreateRacecarUpdatePacket(GameState::RacecarIndex racecarIndex, uint32 timeStamp);

} // namespace Vellmara::Network
