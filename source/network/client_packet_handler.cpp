/*
 * Keeps the player's access key and service type in one function-local record shared by every
 * ClientPacketHandler call. It also maps the handler's seated driver slot to the racecar of that
 * driver.
 */
#include "source/network/client_packet_handler.h"

#include "source/core/log_line.h"

namespace Vellmara::Network {

namespace {

struct UserAccess {
    std::string accessKey;
    uint8 serviceType = static_cast<uint8>(ServiceType::Unknown);
};

UserAccess& TheUserAccess()
{
    // Made on first use, and the service type starts as Unknown until SetUserAccessKey writes it.
    static UserAccess access;
    return access;
}

} // namespace

void ClientPacketHandler::GetLocalRacecarIndex(GameState::RacecarIndex& racecarIndex) const
{
    // An invalid slot answers kInvalidRacecarIndex without asking GetDriver.
    if (!GameState::IsValidDriverIndex(mLocalDriverIndex)) {
        racecarIndex = GameState::kInvalidRacecarIndex;
        return;
    }
    racecarIndex = GameState::GetDriver(mLocalDriverIndex).GetRacecarIndex();
}

void ClientPacketHandler::SetUserAccessKey(const std::string& accessKey, uint8 serviceType)
{
    UserAccess& access = TheUserAccess();
    access.accessKey = accessKey;
    access.serviceType = serviceType;
    LogLine("Network", kLogInformation,
            "ClientPacketHandler setting UserAccessKey to " + GetServiceName(serviceType) + " service.");
}

const std::string& ClientPacketHandler::GetUserAccessKey() { return TheUserAccess().accessKey; }

uint8 ClientPacketHandler::GetUserServiceType() { return TheUserAccess().serviceType; }

} // namespace Vellmara::Network
