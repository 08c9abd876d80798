#pragma once
// The network latency graphs of the developer overlay's "Profiler" window:
// the round trips of the safe (TCP) and fast (UDP) channels over the last
// 100 network steps, coloured from green to red as the peak grows. A player's
// network step pushes the samples; the graphs draw inside an ImGui frame.
// Process-wide histories, main thread only.

#include "grellwick/core/gw_defines.h"

#include <string>
#include <vector>

namespace Vellmara::Network {

using LatencyHistory = std::vector<float>;

inline constexpr size_t kLatencyHistoryLength = 100;

// Milliseconds, oldest first.
LatencyHistory& GetTcpLatencyHistory();
LatencyHistory& GetUdpLatencyHistory();

// Appends while the history holds fewer than countLimit values; otherwise
// drops the oldest and writes the value last.
void PushLatencySample(LatencyHistory& history, float value, size_t countLimit);

// The plot's range and colour (red, green, blue) for a history's peak.
// graphScale is the range so far; it grows to the largest value seen.
struct LatencyGraphLook {
    float scale = 0.0f;
    float red = 0.0f;
    float green = 0.0f;
    float blue = 0.0f;
};
LatencyGraphLook ChooseLatencyGraphLook(float peak, float graphScale);

// A line plot labelled label + ": " + the peak + " ms", full width, 40 pixels high.
void DrawLatencyGraph(const LatencyHistory& history, const std::string& label);
// The "Network" section of the "Profiler" window: both channels' graphs.
void DrawConnectionGraphs();

} // namespace Vellmara::Network
