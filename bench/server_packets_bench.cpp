// The dedicated server's packet work: parsing and applying 100,000 racecar
// updates from a seated player, and the network steps with 16 players
// connected over loopback (items per second are network steps).
#include "source/core/services/service_helpers.h"
#include "source/game_state/race_session_state.h"
#include "source/game_state/racecar_state.h"
#include "source/network/network_manager.h"
#include "source/network/server_packet_handler.h"

#include "grellwick/network/gw_socket_connection.h"
#include "source/game_state/test_racetrack.h"
#include "source/network/net/scripted_player.h"

#include <benchmark/benchmark.h>

#include <sys/socket.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <memory>
#include <vector>

using namespace Vellmara::Network;
using namespace Vellmara::GameState;

namespace {

constexpr uint8 kConnection = 0;

// The race runs on the tests' empty racetrack, in a folder of its own.
void PrepareRace()
{
    static const bool prepared = [] {
        const std::filesystem::path folder = std::filesystem::temp_directory_path() / "vellmara-server-bench";
        std::filesystem::create_directories(folder / "data");
        std::filesystem::current_path(folder);
        Corvanix::Core::Services::SaveFileContents("data/track_segments_list.json", R"({"track_segments": []})");
        Corvanix::Core::Services::SaveFileContents("data/track_objects_list.json", R"({"track_objects": []})");
        Corvanix::Core::Services::SaveFileContents("data/track_splines_list.json", R"({"spline_objects": []})");
        TestRacetrack::SaveLegacyTrack("data/racetracks/empty.trk", {});
        RaceSessionState::Create(true, "data/racetracks/empty.trk");
        return true;
    }();
    (void)prepared;
}

// A handler with driver 0 bound to connection 0 and seated; no sockets.
class SeatedDriver {
public:
    SeatedDriver()
    {
        PrepareRace();
        Corvanix::Core::Services::SaveFileContents("developer_key", "bench-key");
        mHandler.SetCurrentChannel(Channel::Safe);
        mHandler.OnClientConnect(kConnection);
        Feed(WriteAuthenticateRequest({static_cast<uint8>(ServiceType::Developer), "bench-keyBench"}));
        Feed(WriteRacecarRequest({0, 1}));
    }
    ~SeatedDriver()
    {
        mHandler.SetCurrentChannel(Channel::Safe);
        mHandler.OnClientDisconnect(kConnection);
    }
    template <size_t Size>
    void Feed(const Packet<Size>& packet)
    {
        mHandler.OnHandlePacket(packet.data(), packet.size(), kConnection);
    }
    ServerPacketHandler& Handler() { return mHandler; }

private:
    ServerPacketHandler mHandler;
};

void BM_ParseAndApplyRacecarUpdates(benchmark::State& state)
{
    RacecarUpdate update;
    update.orientation = {0.0f, 0.0f, 0.0f, 1.0f};
    update.position = {1.0f, 2.0f, 3.0f};
    update.racecarIndex = 0; // the first free racecar
    std::vector<Packet<kRacecarUpdateSize>> packets;
    for (uint32 stamp = 1; stamp <= 100000; ++stamp) {
        update.timeStamp = stamp;
        packets.push_back(WriteRacecarUpdate(update));
    }
    for (auto _ : state) {
        state.PauseTiming();
        SeatedDriver fresh;
        state.ResumeTiming();
        for (const Packet<kRacecarUpdateSize>& packet : packets) {
            fresh.Feed(packet);
        }
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(packets.size()));
}
BENCHMARK(BM_ParseAndApplyRacecarUpdates)->Unit(benchmark::kMillisecond);

// One iteration: 16 players connected over loopback, the first of them a
// seated driver with its fast channel registered (the race has one driver
// slot), served for kStepsPerIteration network steps. Each iteration starts
// afresh, because connections that never authenticate time out after ten
// seconds of network steps and the rest would measure an empty server.
constexpr int kPlayers = 16;
constexpr int kStepsPerIteration = 100;

// False when a player was not answered as a joining player is.
bool JoinPlayers(std::vector<std::unique_ptr<NetTest::ScriptedPlayer>>& players, uint16 port)
{
    for (int index = 0; index < kPlayers; ++index) {
        players.push_back(std::make_unique<NetTest::ScriptedPlayer>(port));
        players.back()->SendSafe(WriteJoinRequest(JoinRequest{kProtocolVersion}));
    }
    NetTest::ScriptedPlayer& driver = *players.front();
    driver.SendSafe(WriteAuthenticateRequest({static_cast<uint8>(ServiceType::Developer), "bench-keyBench"}));
    driver.SendSafe(CreateTinyPacket(PacketType::RegistrationStartRequest, 0));
    if (!driver.WaitFor([&] { return driver.FindSafe(PacketType::RegistrationStartResponse) != nullptr; })) {
        return false;
    }
    const NetTest::Bytes start = *driver.FindSafe(PacketType::RegistrationStartResponse);
    uint32 token = 0;
    std::memcpy(&token, &start[4], sizeof(token));
    driver.SendFast(CreateSmallPacket(PacketType::RegistrationRequest, token, start[3]));
    driver.SendSafe(WriteRacecarRequest({start[3], 1}));
    if (!driver.WaitFor([&] {
            return driver.FindSafe(PacketType::RegistrationResponse) != nullptr &&
                   driver.FindSafe(PacketType::DriverEntersRacecar) != nullptr;
        })) {
        return false;
    }
    return std::all_of(players.begin(), players.end(), [](const auto& player) {
        return player->WaitFor([&] { return player->FindSafe(PacketType::JoinResponse) != nullptr; });
    });
}

void BM_NetworkUpdateWith16Players(benchmark::State& state)
{
    PrepareRace();
    Corvanix::Core::Services::SaveFileContents("developer_key", "bench-key");
    const uint16 port = NetTest::FreePort(SOCK_STREAM);
    if (!CreateServer(port)) {
        state.SkipWithError("cannot host on a free port");
        CloseConnection(DisconnectReason::ServerShutdown);
        return;
    }
    for (auto _ : state) {
        state.PauseTiming();
        std::vector<std::unique_ptr<NetTest::ScriptedPlayer>> players;
        if (!JoinPlayers(players, port)) {
            state.SkipWithError("the players could not join");
            break;
        }
        state.ResumeTiming();
        for (int step = 0; step < kStepsPerIteration; ++step) {
            Grellwick::Network::UpdateNetwork(0.01f);
            Update();
        }
        state.PauseTiming();
        players.clear();
        NetTest::PumpFor(20); // the server sees them leave, and the driver slot is free again
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kStepsPerIteration);
    CloseConnection(DisconnectReason::ServerShutdown);
}
// A fixed count: the paused set-up of each iteration takes far longer than
// the measured steps, which the automatic count would not allow for.
BENCHMARK(BM_NetworkUpdateWith16Players)->Iterations(50)->Unit(benchmark::kMicrosecond);

} // namespace
