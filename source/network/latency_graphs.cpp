/*
 * Keeps two process-wide latency histories and draws them as ImGui line plots. PushLatencySample
 * keeps each history at a fixed length as a sliding window, and ChooseLatencyGraphLook picks a
 * range and colour from a history's peak. DrawLatencyGraph raises the range that both channels
 * share through sLatencyGraphScale before choosing the look.
 */
#include "source/network/latency_graphs.h"

#include <imgui.h>

#include <algorithm>
#include <sstream>

namespace Vellmara::Network {

namespace {

// The range of the latency plots; it only grows, and both channels share it.
float sLatencyGraphScale = 0.0f;

} // namespace

LatencyHistory& GetTcpLatencyHistory()
{
    static LatencyHistory history;
    return history;
}

LatencyHistory& GetUdpLatencyHistory()
{
    static LatencyHistory history;
    return history;
}

void PushLatencySample(LatencyHistory& history, float value, size_t countLimit)
{
    if (history.size() < countLimit) {
        history.push_back(value);
        return;
    }
    // A limit of 0 on an empty history ends here without storing the value.
    if (history.empty()) {
        return;
    }
    // Rotating left by one moves the oldest value to the back, where the new value overwrites it,
    // so a full history of 100 stays at 100.
    std::rotate(history.begin(), history.begin() + 1, history.end());
    history.back() = value;
}

LatencyGraphLook ChooseLatencyGraphLook(float peak, float graphScale)
{
    if (peak < 100.0f) {
        return {100.0f, 0.47f, 0.82f, 0.27f};
    }
    if (peak < 250.0f) {
        return {250.0f, 0.82f, 0.82f, 0.27f};
    }
    // Up to 350 the range stays at 250: the worst values run off the top.
    if (peak < 350.0f) {
        return {250.0f, 0.90f, 0.51f, 0.20f};
    }
    // Above 350 the range is the largest peak seen so far, which DrawLatencyGraph has already
    // raised to at least this peak, so no value runs off the top.
    return {graphScale, 0.90f, 0.20f, 0.20f};
}

void DrawLatencyGraph(const LatencyHistory& history, const std::string& label)
{
    const float peak = history.empty() ? 0.0f : *std::max_element(history.begin(), history.end());
    // The shared range is never lowered: after one peak of 500 ms, any later peak of 350 or more
    // is drawn against 500.
    sLatencyGraphScale = std::max(sLatencyGraphScale, peak);
    const LatencyGraphLook look = ChooseLatencyGraphLook(peak, sLatencyGraphScale);

    std::ostringstream text;
    text << label << ": " << peak << " ms";
    const ImVec4 color(look.red, look.green, look.blue, 1.0f);
    ImGui::PushStyleColor(ImGuiCol_Text, color);
    ImGui::PushStyleColor(ImGuiCol_PlotLines, color);
    ImGui::PlotLines(text.str().c_str(), history.data(), static_cast<int>(history.size()), 0, nullptr, 0.0f, look.scale,
                     ImVec2(0.0f, 40.0f));
    // Both colours pushed above are popped together after the plot.
    ImGui::PopStyleColor(2);
}

void DrawConnectionGraphs()
{
    if (!ImGui::CollapsingHeader("Network", ImGuiTreeNodeFlags_DefaultOpen)) {
        return;
    }
    // Copies, so that drawing never reads a history while it changes.
    DrawLatencyGraph(LatencyHistory(GetTcpLatencyHistory()), "TCP Latency");
    DrawLatencyGraph(LatencyHistory(GetUdpLatencyHistory()), "UDP Latency");
}

} // namespace Vellmara::Network
