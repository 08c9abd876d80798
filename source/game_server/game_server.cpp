/*
 * Runs the dedicated server. RunHeadless reads the command line, installs the stop signals and
 * loads the settings; FetchMasterServerStatus then chooses the address and port (status file, then
 * local file, then defaults and environment), hosts the server and creates the race session. The
 * loop paces 10 ms frames and steps network and simulation through a fixed-step accumulator until
 * a stop or a lost connection. The stop flag, the running flag, the status address and the chosen
 * address and port are file-scope statics that these functions share.
 */
#include "source/game_server/game_server.h"

#include "grellwick/core/gw_error.h"
#include "grellwick/core/gw_file_system.h"
#include "grellwick/core/gw_json_file.h"
#include "grellwick/network/gw_socket_connection.h"
#include "grellwick/system/gw_timer.h"
#include "source/core/command_line.h"
#include "source/core/game_settings.h"
#include "source/core/log_line.h"
#include "source/core/services/service_settings.h"
#include "source/core/user_data_directory.h"
#include "source/game_state/race_session_state.h"
#include "source/network/network_manager.h"

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <limits>
#include <sstream>
#include <thread>

namespace Vellmara::GameServer {

using Grellwick::Core::DynamicStructure;

namespace {

const char* const kServerInfoFile = "server_info.json";
const char* const kDefaultAddress = "127.0.0.1";
constexpr uint16 kDefaultPort = 45001;

const char* const kSettingsFile = "settings.cfg";

volatile std::sig_atomic_t sStopRequested = 0;

// A signal handler writes only the sig_atomic_t flag; the loop does the stopping work between
// frames.
void RequestStop(int) { sStopRequested = 1; }

// True from hosting until Stop or a failed connection ends the loop.
bool sRunning = false;

// No status service is set up by default: the address does not resolve, so
// the request fails at once and the local sources decide.
std::string sStatusFileAddress = "https://status.corvanix.invalid/t/vellmara_status.json";
std::string sServerAddress = kDefaultAddress;
uint16 sServerPort = kDefaultPort;

// The port text read as an unsigned 16-bit decimal number, as a text stream
// reads it (white space skipped, a leading "-" negating modulo 65536); text
// without a number, or a number above 65535, gives 65535.
uint16 ReadPortText(const std::string& text)
{
    if (text.empty()) {
        Grellwick::Core::Error::TriggerError(__FILE__, __LINE__,
                                             "Invalid value for parameter: input, expected valid, non-empty, string.");
    }
    // Examples: "8080" gives 8080, while "abc" and "70000" both give 65535.
    std::istringstream stream(text);
    uint16 port = 0;
    stream >> port;
    return stream.fail() ? std::numeric_limits<uint16>::max() : port;
}

// Sets a text from the settings when the key holds a non-empty one.
void ReadSettingText(const GameSettings& settings, const char* key, std::string& value)
{
    const std::string text = settings.GetString(key, "");
    if (!text.empty()) {
        value = text;
    }
}

// The race session leaves the world and the players see their connections
// close.
void ShutDown()
{
    GameState::RaceSessionState::LeaveCompetitionAll();
    Network::CloseConnection(Network::DisconnectReason::ServerShutdown);
    sRunning = false;
}

// Sleeps the rest of a 10 ms frame that began at frameStart.
void SleepRestOfFrame(std::chrono::steady_clock::time_point frameStart)
{
    using std::chrono::milliseconds;
    const auto now = std::chrono::steady_clock::now();
    // duration_cast truncates, so 3.9 ms of work counts as 3 ms and the sleep is 7 ms.
    const int64 work = std::chrono::duration_cast<milliseconds>(now - frameStart).count();
    const int64 sleep = FrameSleepMilliseconds(work);
    if (sleep > 0) {
        std::this_thread::sleep_until(now + milliseconds(sleep));
    }
}

} // namespace

bool RunHeadless(int argumentCount, const char* const* arguments)
{
    const GameSettings commandLine = ParseCommandLine(argumentCount, arguments);
    // The name has to be set before FetchMasterServerStatus creates the race session.
    const std::string racetrack = commandLine.GetString("racetrack", "");
    if (!racetrack.empty()) {
        GameState::RaceSessionState::SetRacetrackName(racetrack);
    }
    InstallStopSignals();
    // Settings come first because they may replace the status file address that
    // FetchMasterServerStatus requests.
    LoadServerSettings();
    Grellwick::System::Timer frameTimer;
    // Sets sRunning; without it the loop below never runs.
    FetchMasterServerStatus();

    double accumulator = 0.0;
    // A stop signal that came during the start still ends the run.
    while (sRunning && !IsStopRequested()) {
        const auto frameStart = std::chrono::steady_clock::now();
        frameTimer.Update();
        // Capped so that one long stall cannot feed more than 0.1 s into the accumulator.
        const double frameSeconds = std::min(frameTimer.GetDeltaTime(), kMaximumFrameSeconds);
        Grellwick::Network::UpdateNetwork(static_cast<float>(frameSeconds));
        const int steps = TakeSimulationSteps(accumulator, frameSeconds);
        for (int step = 0; step < steps; ++step) {
            // The connection is tested only inside a step, so a frame that takes no step does not
            // test it; a server that is neither connected nor still connecting ends the run with
            // true.
            if (!Network::IsConnected() && !Network::IsConnecting()) {
                LogLine("Server", kLogError, "Failed to create the server connection, timed-out");
                ShutDown();
                return true;
            }
            Network::Update();
            GameState::RaceSessionState::Simulate();
        }
        SleepRestOfFrame(frameStart);
    }
    // A Stop that ended the loop has already shut down, and ShutDown runs once more here.
    ShutDown();
    return false;
}

void Stop() { ShutDown(); }

void LoadServerSettings()
{
    GameSettings settings;
    settings.LoadFromFile(kSettingsFile);
    // A reference to the shared service settings, so the reads below change them in place.
    Corvanix::Core::Services::ServiceSettings& services = Corvanix::Core::Services::GetServiceSettings();
    ReadSettingText(settings, "status_file_address", sStatusFileAddress);
    ReadSettingText(settings, "web_service_address", services.webServiceAddress);
    ReadSettingText(settings, "privileged_account", services.privilegedAccount);
}

void FetchMasterServerStatus()
{
    ChooseServerAddress();
    // Set before CreateServer so that the loop starts whatever the outcome of hosting.
    sRunning = true;
    LogLine("Server", kLogAlways, "Hosting the server on port " + std::to_string(sServerPort) + ".");
    Network::CreateServer(sServerPort);
    GameState::RaceSessionState::Create(true, "");
}

int TakeSimulationSteps(double& accumulator, double frameSeconds)
{
    // Example: a 0.025 s frame on an empty accumulator takes 2 steps and leaves about 0.005 s; a
    // 0.3 s frame is cut to 0.1 s, takes 5 steps and leaves about 0.05 s, which the clamp keeps.
    accumulator += std::min(frameSeconds, kMaximumFrameSeconds);
    int steps = 0;
    // Strictly greater, so a remainder equal to one step waits for the next frame.
    while (accumulator > kStepSeconds && steps < kMaximumStepsPerFrame) {
        accumulator -= kStepSeconds;
        ++steps;
    }
    // Steps cut off by the per-frame limit stay owed, but never more than 5 steps' worth (0.05 s).
    accumulator = std::min(accumulator, kStepSeconds * kMaximumStepsPerFrame);
    return steps;
}

int64 FrameSleepMilliseconds(int64 workMilliseconds)
{
    const int64 rest = kFrameMilliseconds - workMilliseconds;
    // Example: 3 ms of work sleeps 7 ms; 9 ms leaves 1 ms, which is not slept; 12 ms gives 0.
    return rest > 1 ? rest : 0;
}

void InstallStopSignals()
{
    std::signal(SIGINT, RequestStop);
    std::signal(SIGTERM, RequestStop);
}

bool IsStopRequested() { return sStopRequested != 0; }

void ClearStopRequest() { sStopRequested = 0; }

const std::string& GetStatusFileAddress() { return sStatusFileAddress; }

void SetStatusFileAddress(const std::string& address) { sStatusFileAddress = address; }

const std::string& GetServerAddress() { return sServerAddress; }

uint16 GetServerPort() { return sServerPort; }

void ChooseServerAddress()
{
    Grellwick::Network::HTTP::Request request(sStatusFileAddress, Grellwick::Network::HTTP::MethodGet);
    // These time-outs bound how long the start is held up. A failed request still reaches
    // ReadMasterServerStatus, which falls back to the local sources.
    request.SetTimeouts(kStatusConnectTimeout, kStatusTotalTimeout);
    ReadMasterServerStatus(request.Send());
}

void ReadMasterServerStatus(const Grellwick::Network::HTTP::Response& response)
{
    if (response.IsOK()) {
        const DynamicStructure status = Grellwick::Core::ParseJsonText(response.GetBody());
        const DynamicStructure& address = status.GetMember("server_ip");
        const DynamicStructure& port = status.GetMember("server_port");
        // All three must hold. A status that says no server runs, or that lacks a string address
        // or an integer port, falls through to the local sources.
        if (status.GetMember("server_running").AsBoolean() && address.IsString() && port.IsInteger()) {
            LogLine("Server", 0, "Found a running GameServer, using connection info from MasterServer.");
            sServerAddress = address.AsString();
            sServerPort = port.AsRangedInteger<uint16>("Port out of range.", 0, 65535);
            return;
        }
    }
    LoadConnectionSettings();
}

void LoadConnectionSettings()
{
    // The file in the working folder wins over the one in the user data folder; with either file,
    // the environment variables are not read.
    if (Grellwick::Core::DoesFileExist(kServerInfoFile)) {
        ReadServerInfoFile(kServerInfoFile);
        return;
    }
    const std::string userFile = GetUserDataDirectory() + kServerInfoFile;
    if (Grellwick::Core::DoesFileExist(userFile)) {
        ReadServerInfoFile(userFile);
        return;
    }
    // Reset to the defaults first so that values chosen earlier do not survive; each variable then
    // overrides one of them.
    sServerAddress = kDefaultAddress;
    sServerPort = kDefaultPort;
    if (const char* address = std::getenv("GAME_ADDRESS")) {
        sServerAddress = address;
    }
    if (const char* port = std::getenv("GAME_PORT")) {
        sServerPort = ReadPortText(port);
    }
}

void ReadServerInfoFile(const std::string& path)
{
    const DynamicStructure info = Grellwick::Core::LoadJsonFile(path);
    const DynamicStructure& address = info.GetMember("ip");
    const DynamicStructure& port = info.GetMember("port");
    if (!address.IsString()) {
        Grellwick::Core::Error::TriggerError(__FILE__, __LINE__,
                                             "Error: Expected ip to be a string containing an IP address of server.");
    }
    if (!port.IsInteger()) {
        Grellwick::Core::Error::TriggerError(__FILE__, __LINE__,
                                             "Error: Expected port to be a number for the connection port of server.");
    }
    sServerAddress = address.AsString();
    sServerPort = static_cast<uint16>(port.AsInteger());
}

} // namespace Vellmara::GameServer
