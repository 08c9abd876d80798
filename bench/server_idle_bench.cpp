// The idle dedicated server's footprint: the program of this build started as
// "--server --headless" on a free port, one scripted racer seated and sending
// its racecar's state every 200 ms (the rate at which the server sends its
// own), and the server's resident memory and CPU time read from /proc over
// 60 s. Run it on a Release build; it is not part of CI.
//
// Counters: "cpu_percent" (of one core, over the window), "rss_mb" (largest
// resident size seen), "rss_anon_mb" and "rss_file_mb" (its anonymous and
// file-backed parts at the end: heap and stacks, then mapped code and data).
#include "program/program_process.h"
#include "source/game_state/test_racetrack.h"
#include "source/network/net/scripted_player.h"

#include "bench_working_folder.h"

#include <benchmark/benchmark.h>

#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <optional>
#include <sstream>

using namespace Vellmara::Network;
using namespace NetTest;

namespace {

constexpr std::chrono::seconds kWindow{60};
constexpr std::chrono::seconds kSettle{5};
constexpr std::chrono::milliseconds kUpdateInterval{200};
constexpr const char* kDeveloperKey = "bench-developer-key";

// A "Name:   1234 kB" line of /proc/<pid>/status, in megabytes.
double StatusMegabytes(pid_t process, const std::string& name)
{
    std::ifstream status("/proc/" + std::to_string(process) + "/status");
    for (std::string line; std::getline(status, line);) {
        if (line.starts_with(name + ":")) {
            return std::stod(line.substr(name.size() + 1)) / 1024.0;
        }
    }
    return 0.0;
}

// User and system CPU time of the process, in seconds.
double CpuSeconds(pid_t process)
{
    std::ifstream file("/proc/" + std::to_string(process) + "/stat");
    const std::string stat((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    // The fields after the command name, which ends with the last ")":
    // state is field 3, utime and stime are fields 14 and 15.
    std::istringstream fields(stat.substr(stat.rfind(')') + 2));
    std::string field;
    double ticks = 0.0;
    for (int index = 3; index <= 15 && fields >> field; ++index) {
        if (index >= 14) {
            ticks += std::stod(field);
        }
    }
    return ticks / static_cast<double>(sysconf(_SC_CLK_TCK));
}

// Sends the racecar's state and answers pings for the given time; calls
// sample once a second.
template <typename Sample>
void Race(ScriptedPlayer& racer, uint8 racecarIndex, std::chrono::seconds duration, Sample sample)
{
    RacecarUpdate update;
    update.orientation = {0.0f, 0.0f, 0.0f, 1.0f};
    update.controls = ReceivedControls{32767, 32767, 0, 0};
    update.racecarIndex = racecarIndex;
    const auto start = std::chrono::steady_clock::now();
    auto nextSample = start;
    for (auto now = start; now - start < duration; now = std::chrono::steady_clock::now()) {
        update.timeStamp += static_cast<uint32>(kUpdateInterval.count());
        update.position = {0.0f, 2.0f, -0.001f * static_cast<float>(update.timeStamp)};
        racer.SendFast(WriteRacecarUpdate(update));
        racer.Receive();
        racer.ClearReceived();
        if (now >= nextSample) {
            sample();
            nextSample += std::chrono::seconds(1);
        }
        std::this_thread::sleep_for(kUpdateInterval);
    }
}

void IdleServerWithOneRacer(benchmark::State& state)
{
    VellmaraBench::WorkingFolder folder;
    const std::filesystem::path work = std::filesystem::current_path();
    TestRacetrack::WriteCatalogues();
    TestRacetrack::SaveLegacyTrack("data/racetracks/idle.trk", {});
    std::ofstream("developer_key") << kDeveloperKey << "\n";
    const uint16 port = FreePort(SOCK_STREAM);
    // No status file is asked for: nothing listens on port 1.
    std::filesystem::create_directories(work / "xdg" / "Corvanix" / "Vellmara");
    std::ofstream(work / "xdg" / "Corvanix" / "Vellmara" / "settings.cfg")
        << R"({ "status_file_address": "http://127.0.0.1:1/t/vellmara_status.json" })";

    ProgramTest::ProgramProcess server({VELLMARA_PROGRAM, "--server", "--headless", "--racetrack", "idle"}, work,
                                       {{"XDG_DATA_HOME", (work / "xdg").string()},
                                        {"HOME", work.string()},
                                        {"GAME_PORT", std::to_string(port)}});
    const bool listening = ProgramTest::WaitFor(
        [&] {
            RawSocket probe(SOCK_STREAM);
            return probe.ConnectTo(port);
        },
        std::chrono::seconds(30));
    std::optional<ScriptedPlayer> racer;
    int racecarIndex = -1;
    if (listening) {
        racer.emplace(port);
        const int driverIndex = racer->JoinAndAuthenticate(ServiceType::Developer, std::string(kDeveloperKey) + "Idle");
        if (driverIndex >= 0 && racer->RegisterFastChannel(static_cast<uint8>(driverIndex))) {
            racecarIndex = racer->TakeSeat(static_cast<uint8>(driverIndex));
        }
    }
    if (racecarIndex < 0) {
        state.SkipWithError(("the racer could not take a seat:\n" + server.Output()).c_str());
        return;
    }

    double largestResident = 0.0;
    const auto sample = [&] { largestResident = std::max(largestResident, StatusMegabytes(server.Id(), "VmRSS")); };
    Race(*racer, static_cast<uint8>(racecarIndex), kSettle, sample);
    for (auto _ : state) {
        const double cpuBefore = CpuSeconds(server.Id());
        const auto start = std::chrono::steady_clock::now();
        Race(*racer, static_cast<uint8>(racecarIndex), kWindow, sample);
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        state.SetIterationTime(seconds);
        state.counters["cpu_percent"] = 100.0 * (CpuSeconds(server.Id()) - cpuBefore) / seconds;
    }
    state.counters["rss_mb"] = largestResident;
    state.counters["rss_anon_mb"] = StatusMegabytes(server.Id(), "RssAnon");
    state.counters["rss_file_mb"] = StatusMegabytes(server.Id(), "RssFile");
    racer->Leave();
    server.Signal(SIGTERM);
    if (server.WaitForExit(std::chrono::seconds(10)) != 0) {
        state.SkipWithError(("the server did not stop cleanly:\n" + server.Output()).c_str());
    }
}

} // namespace

BENCHMARK(IdleServerWithOneRacer)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);
