#pragma once
// The dedicated server ("--server --headless"): it chooses its port, hosts the
// game through the network manager, creates the race session in server mode
// and runs network and simulation in 10 ms frames until it is stopped (Stop,
// SIGINT or SIGTERM) or its connection fails. Its log lines go to "Server".
//
// Its address and port: the makers' status file on the web names them when
// it says a server runs; else a local "server_info.json" (working folder
// first, then the user data folder); else 127.0.0.1 and 45001, which the
// environment variables "GAME_ADDRESS" and "GAME_PORT" override. The address
// is kept for reference only: the server listens on every local address at
// the port.
//
// The addresses of the status file and of the makers' web service, and the
// privileged account, are read from "settings.cfg" (working folder first, then
// the user data folder) under "status_file_address", "web_service_address" and
// "privileged_account"; a key that is absent keeps the built-in value.

#include "grellwick/core/gw_defines.h"
#include "grellwick/network/gw_http_request.h"

#include <chrono>
#include <string>

namespace Vellmara::GameServer {

// Runs the server with the program's command line ("--racetrack" or
// "--track" names the racetrack). True when it gave up because its
// connection failed, false after a regular stop.
bool RunHeadless(int argumentCount, const char* const* arguments);
// Empties the race session, closes the server's connections and ends the loop.
void Stop();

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

// The server's settings from "settings.cfg" (see above).
void LoadServerSettings();
// Chooses address and port, hosts the server there and creates the race
// session; the loop then runs. A failed host shows in the loop's connection
// test.
void FetchMasterServerStatus();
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
