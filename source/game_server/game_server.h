#pragma once
// The dedicated server's address and port. The makers' status file on the
// web names them when it says a server runs; else a local "server_info.json"
// (working folder first, then the user data folder); else 127.0.0.1 and 45001,
// which the environment variables "GAME_ADDRESS" and "GAME_PORT" override.
// The address is kept for reference only: the server listens on every local
// address at the port.

#include "grellwick/core/gw_defines.h"
#include "grellwick/network/gw_http_request.h"

#include <chrono>
#include <string>

namespace Vellmara::GameServer {

// The status request holds up the server's start, so it is bounded well
// below the framework's general time-outs.
constexpr std::chrono::milliseconds kStatusConnectTimeout{3000};
constexpr std::chrono::milliseconds kStatusTotalTimeout{5000};

// The status file's address, a setting; tests point it at a local server.
const std::string& GetStatusFileAddress();
void SetStatusFileAddress(const std::string& address);

const std::string& GetServerAddress();
uint16 GetServerPort();

// The loop's pacing: 10 ms frames, each at most 5 simulation steps of 10 ms
// over a frame time of at most 0.1 s.
constexpr double kStepSeconds = 0.01;
constexpr int kMaximumStepsPerFrame = 5;
constexpr double kMaximumFrameSeconds = 0.1;
constexpr int64 kFrameMilliseconds = 10;

// Adds the frame time (capped) to the accumulator and takes the steps it
// allows out of it; returns their number. What is left after a stall is
// clamped to the most one frame can step, so the server never falls further
// behind than that.
int TakeSimulationSteps(double& accumulator, double frameSeconds);
// How long to sleep after a frame whose work took workMilliseconds (whole
// milliseconds, rounded down): the rest of the 10 ms frame, or 0 when that is
// 1 ms or less.
int64 FrameSleepMilliseconds(int64 workMilliseconds);

// SIGINT and SIGTERM ask the server to stop; the handler only sets a flag
// that the loop reads between frames.
void InstallStopSignals();
bool IsStopRequested();
void ClearStopRequest();

// Requests the status file and chooses the address and port from it or the
// local sources.
void ChooseServerAddress();
// Takes address and port from an answered status request that says a
// server runs; otherwise LoadConnectionSettings.
void ReadMasterServerStatus(const Grellwick::Network::HTTP::Response& response);
void LoadConnectionSettings();
// Wrong member types are reported; the values are still converted as far as
// they go.
void ReadServerInfoFile(const std::string& path);

} // namespace Vellmara::GameServer
