// Time from the launch of the game program to its first racing frame: the
// program of this build started as a player starts it (no arguments, the
// default settings, a 1280 x 720 window) in a folder of its own, until its log
// holds "Vellmara Singleplayer", which the racing scene writes as it opens, in
// the frame that draws and shows the race for the first time (after the
// splash, which lasts 2.5 s of game time). Needs a display (xvfb-run); run it
// by hand on a Release build, it is not part of CI.
#include "program/program_process.h"

#include "bench_working_folder.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace {

using Clock = std::chrono::steady_clock;

constexpr std::chrono::seconds kBound{120};

bool FileHas(const std::filesystem::path& path, const std::string& text)
{
    std::ifstream file(path, std::ios::binary);
    const std::string contents((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    return contents.find(text) != std::string::npos;
}

void FirstRacingFrame(benchmark::State& state, const char* program)
{
    VellmaraBench::WorkingFolder folder;
    const std::filesystem::path work = std::filesystem::current_path();
    std::filesystem::create_directory_symlink(VELLMARA_DATA_FOLDER, work / "data");
    const std::filesystem::path log = work / "xdg" / "Corvanix" / "Vellmara" / "client_log.txt";
    for (auto _ : state) {
        std::filesystem::remove_all(work / "xdg");
        const auto start = Clock::now();
        ProgramTest::ProgramProcess client({program}, work,
                                           {{"XDG_DATA_HOME", (work / "xdg").string()}, {"HOME", work.string()}});
        const bool racing = ProgramTest::WaitFor([&] { return FileHas(log, "Gameplay: Vellmara Singleplayer"); },
                                                 std::chrono::milliseconds(kBound));
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
        client.Signal(SIGTERM);
        if (!racing || client.WaitForExit(kBound) != 0) {
            state.SkipWithError(("the program did not reach the race and close cleanly:\n" + client.Output()).c_str());
            return;
        }
    }
}

} // namespace

BENCHMARK_CAPTURE(FirstRacingFrame, vellmara, VELLMARA_PROGRAM)
    ->Iterations(3)->UseManualTime()->Unit(benchmark::kSecond);
BENCHMARK_CAPTURE(FirstRacingFrame, vellmara_large_swarm, VELLMARA_LARGE_SWARM_PROGRAM)
    ->Iterations(3)->UseManualTime()->Unit(benchmark::kSecond);
