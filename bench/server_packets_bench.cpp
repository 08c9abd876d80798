// The dedicated server's packet work: parsing and applying 100,000 racecar
// updates from a seated player, and one network step with 16 players
// connected over loopback.
#include "source/core/services/service_helpers.h"
#include "source/game_state/race_session_state.h"
#include "source/game_state/racecar_state.h"
#include "source/network/network_manager.h"
#include "source/network/server_packet_handler.h"

#include "grellwick/network/gw_socket_connection.h"
#include "source/game_state/test_racetrack.h"

#include <benchmark/benchmark.h>

#include <arpa/inet.h>
#include <sys/socket.h>
#include <unistd.h>

#include <filesystem>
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

void BM_NetworkUpdateWith16Players(benchmark::State& state)
{
    PrepareRace();
    const uint16 port = 45611;
    if (!CreateServer(port)) {
        state.SkipWithError("cannot host on the benchmark port");
        CloseConnection(DisconnectReason::ServerShutdown);
        return;
    }
    std::vector<int> players;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const uint8 join[8] = {8, 3, 0, 1, 0, 1, 0, 0};
    for (int player = 0; player < 16; ++player) {
        const int socket = ::socket(AF_INET, SOCK_STREAM, 0);
        ::connect(socket, reinterpret_cast<sockaddr*>(&address), sizeof(address));
        ::send(socket, join, sizeof(join), MSG_NOSIGNAL);
        players.push_back(socket);
    }
    for (int settle = 0; settle < 20; ++settle) {
        Grellwick::Network::UpdateNetwork(0.01f);
    }
    for (auto _ : state) {
        Grellwick::Network::UpdateNetwork(0.01f);
        Update();
    }
    CloseConnection(DisconnectReason::ServerShutdown);
    for (const int socket : players) {
        ::close(socket);
    }
}
BENCHMARK(BM_NetworkUpdateWith16Players);

} // namespace
