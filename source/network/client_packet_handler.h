#pragma once
// The player's side of the game protocol. This build's game does not join
// servers (it races in local practice only), so the program never makes a
// handler of this kind; what remains is the player's access key, kept
// process-wide for authenticating with a server, and the question which
// racecar the player drives, which the network step asks of a player's
// handler.

#include "source/game_state/driver_state.h"
#include "source/network/network_handlers.h"

#include <string>

namespace Vellmara::Network {

class ClientPacketHandler : public VellmaraPacketHandlerInterface {
public:
    // The driver slot the server seated this player in.
    explicit ClientPacketHandler(GameState::DriverIndex localDriverIndex = GameState::kInvalidDriverIndex)
        : mLocalDriverIndex(localDriverIndex)
    {
    }

    // The player's game parses no game packets.
    bool OnHandlePacket(const uint8*, size_t, uint8) override { return false; }
    void OnHandleEvent(const Corvanix::Core::Event&) override {}

    // kInvalidRacecarIndex while the player has no valid driver slot, else
    // the racecar of that driver.
    void GetLocalRacecarIndex(GameState::RacecarIndex& racecarIndex) const;

    // Keeps the key and its service (a ServiceType) for the player's
    // authentication. Only the service is logged; the key is a secret.
    static void SetUserAccessKey(const std::string& accessKey, uint8 serviceType);
    static const std::string& GetUserAccessKey();
    static uint8 GetUserServiceType();

private:
    GameState::DriverIndex mLocalDriverIndex;
};

} // namespace Vellmara::Network
