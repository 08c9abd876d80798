#include "source/game_server/game_server.h"

#include "grellwick/core/gw_error.h"
#include "grellwick/core/gw_file_system.h"
#include "grellwick/core/gw_json_file.h"
#include "source/core/log_line.h"
#include "source/core/user_data_directory.h"

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <limits>
#include <sstream>

namespace Vellmara::GameServer {

using Grellwick::Core::DynamicStructure;

namespace {

const char* const kServerInfoFile = "server_info.json";
const char* const kDefaultAddress = "127.0.0.1";
constexpr uint16 kDefaultPort = 45001;

// No status service is set up for this build: the address does not resolve,
// so the request fails at once and the local sources decide.
volatile std::sig_atomic_t sStopRequested = 0;

void RequestStop(int) { sStopRequested = 1; }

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
    std::istringstream stream(text);
    uint16 port = 0;
    stream >> port;
    return stream.fail() ? std::numeric_limits<uint16>::max() : port;
}

} // namespace

int TakeSimulationSteps(double& accumulator, double frameSeconds)
{
    accumulator += std::min(frameSeconds, kMaximumFrameSeconds);
    int steps = 0;
    while (accumulator > kStepSeconds && steps < kMaximumStepsPerFrame) {
        accumulator -= kStepSeconds;
        ++steps;
    }
    accumulator = std::min(accumulator, kStepSeconds * kMaximumStepsPerFrame);
    return steps;
}

int64 FrameSleepMilliseconds(int64 workMilliseconds)
{
    const int64 rest = kFrameMilliseconds - workMilliseconds;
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
    request.SetTimeouts(kStatusConnectTimeout, kStatusTotalTimeout);
    ReadMasterServerStatus(request.Send());
}

void ReadMasterServerStatus(const Grellwick::Network::HTTP::Response& response)
{
    if (response.IsOK()) {
        const DynamicStructure status = Grellwick::Core::ParseJsonText(response.GetBody());
        const DynamicStructure& address = status.GetMember("server_ip");
        const DynamicStructure& port = status.GetMember("server_port");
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
    if (Grellwick::Core::DoesFileExist(kServerInfoFile)) {
        ReadServerInfoFile(kServerInfoFile);
        return;
    }
    const std::string userFile = GetUserDataDirectory() + kServerInfoFile;
    if (Grellwick::Core::DoesFileExist(userFile)) {
        ReadServerInfoFile(userFile);
        return;
    }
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
