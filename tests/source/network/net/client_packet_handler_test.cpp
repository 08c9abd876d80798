// The player's side of the protocol that this build keeps: the access key
// handed over at start-up, the player's racecar, and asking the network for
// a player's handler where a server runs.
#include "source/network/client_packet_handler.h"
#include "source/network/network_manager.h"

#include "grellwick/net/net_test_support.h"
#include "support/log_capture.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <sys/socket.h>

using namespace Vellmara::Network;
namespace GameState = Vellmara::GameState;

TEST(ClientPacketHandlerTest, TheAccessKeyIsKeptAndOnlyItsServiceLogged)
{
    // The key must come back unchanged from the getter and must never appear in the captured log.
    const std::string key = "secret-access-key-93f0";
    // Captures the Network channel's log into a file so its text can be searched.
    VellmaraTest::LogCapture log("client_handler_log.txt", "Network", 3);
    ClientPacketHandler::SetUserAccessKey(key, static_cast<uint8>(ServiceType::Developer));
    EXPECT_EQ(ClientPacketHandler::GetUserAccessKey(), key);
    EXPECT_EQ(ClientPacketHandler::GetUserServiceType(), static_cast<uint8>(ServiceType::Developer));
    const std::string written = log.Contents();
    // The log line names only the service type.
    EXPECT_NE(written.find("Network: ClientPacketHandler setting UserAccessKey to Developer service.\n"), std::string::npos)
        << written;
    EXPECT_EQ(written.find(key), std::string::npos);

    // Resets the shared key to empty with the Unknown service, so later tests do not inherit it.
    ClientPacketHandler::SetUserAccessKey("", static_cast<uint8>(ServiceType::Unknown));
    EXPECT_TRUE(ClientPacketHandler::GetUserAccessKey().empty());
}

TEST(ClientPacketHandlerTest, TheLocalRacecarIsTheSeatedDriversOrNone)
{
    // Starts at 7 so the test sees GetLocalRacecarIndex overwrite the value with the invalid index
    // rather than leave it.
    GameState::RacecarIndex racecar{7};
    ClientPacketHandler unseated;
    unseated.GetLocalRacecarIndex(racecar);
    EXPECT_EQ(racecar, GameState::kInvalidRacecarIndex);

    // Bound to driver 0, which has no racecar yet, so the index is still invalid. Once seated in
    // racecar 0 it reports 0. The seat is cleared before the check, after the index was read,
    // leaving driver 0 unseated for later tests.
    ClientPacketHandler player(0);
    player.GetLocalRacecarIndex(racecar);
    EXPECT_EQ(racecar, GameState::kInvalidRacecarIndex);
    GameState::GetMutableDriver(0).SetRacecar(GameState::RacecarIndex{0});
    player.GetLocalRacecarIndex(racecar);
    GameState::GetMutableDriver(0).ClearRacecar();
    EXPECT_EQ(racecar, GameState::RacecarIndex{0});
}

TEST(ClientPacketHandlerTest, AServerHasNoPlayersHandler)
{
    {
        VellmaraTest::ErrorRecorder errors;
        // With no connection at all, the lookup returns null and reports that the connection must
        // be a client.
        EXPECT_EQ(GetClientPacketHandler(), nullptr);
        EXPECT_TRUE(errors.Contains("Expected the clientHandler to be non-null, connection must be a client."));
    }
    {
        // A server from CreateServer has no player's handler either.
        ASSERT_TRUE(CreateServer(NetTest::FreePort(SOCK_STREAM)));
        VellmaraTest::ErrorRecorder errors;
        EXPECT_EQ(GetClientPacketHandler(), nullptr);
        EXPECT_TRUE(errors.Contains("Expected the clientHandler to be non-null, connection must be a client."));
        CloseConnection(DisconnectReason::ServerShutdown);
    }
    auto handler = std::make_unique<ClientPacketHandler>();
    ClientPacketHandler* expected = handler.get();
    // HostServer with a handler given makes that very object the one returned, with no error.
    ASSERT_TRUE(HostServer(NetTest::FreePort(SOCK_STREAM), std::move(handler)));
    VellmaraTest::ErrorRecorder errors;
    EXPECT_EQ(GetClientPacketHandler(), expected);
    EXPECT_TRUE(errors.Empty());
    CloseConnection(DisconnectReason::ServerShutdown);
}
