/*
 * Times the frame passes with each profiler's stopwatch and feeds the Profiler window. StartSample
 * resets one profiler's stopwatch, first opening a new maximum window if the last one is full.
 * StopSample reads the elapsed time, turns it into microseconds and records it. DrawTable appends
 * each pass's last sample and their sum to the shared histories, then plots each pass and the
 * total, labelled with the window maxima.
 */
#include "source/core/development/time_profiler.h"

#include <imgui.h>

#include <algorithm>
#include <sstream>
#include <utility>

namespace Corvanix::Core::Development {

namespace {

// Indexed by History and shared by every profiler, so each DrawTable call made with the header
// open adds one value to each of the four.
std::deque<float> sHistories[TimeProfiler::HistoryCount];

const ImVec4 kOverBudgetColor(0.9294118f, 0.49411768f, 0.14509805f, 1.0f);

// Drops the oldest value before adding a new one, so a full history stays at kHistoryLength
// values.
void AppendToHistory(TimeProfiler::History history, float value)
{
    std::deque<float>& values = sHistories[history];
    if (values.size() >= TimeProfiler::kHistoryLength) {
        values.pop_front();
    }
    values.push_back(value);
}

// Milliseconds in the default stream format (up to six significant digits).
std::string MillisecondsLabel(const char* name, uint64 microseconds)
{
    std::ostringstream label;
    // For example, the name "Simulate: " with 4500 microseconds gives "Simulate: 4.5 ms".
    label << name << static_cast<float>(microseconds) / 1000.0f << " ms";
    return label.str();
}

// ImGui's value getter: data is the deque passed to PlotLines, and index runs from 0 up to the
// count given there.
float ValueGetter(void* data, int index) { return (*static_cast<const std::deque<float>*>(data))[index]; }

// One labelled plot of a history, orange while over budget.
void DrawPlot(const std::string& label, TimeProfiler::History history, float scaleMaximum, bool over)
{
    if (over) {
        ImGui::PushStyleColor(ImGuiCol_Text, kOverBudgetColor);
        ImGui::PushStyleColor(ImGuiCol_PlotLines, kOverBudgetColor);
    }
    std::deque<float>& values = sHistories[history];
    // The vertical range runs from 0 to the budget in microseconds, and the values are drawn
    // oldest first.
    ImGui::PlotLines(label.c_str(), ValueGetter, &values, static_cast<int>(values.size()), 0, nullptr, 0.0f,
                     scaleMaximum, ImVec2(0.0f, 40.0f));
    if (over) {
        // Pops exactly the two colours pushed above; both depend on the same flag, so the style
        // stack stays balanced.
        ImGui::PopStyleColor(2);
    }
}

} // namespace

TimeProfiler::TimeProfiler(std::string name, uint64 budgetMicroseconds)
    : mName(std::move(name)), mBudget(budgetMicroseconds)
{
}

void TimeProfiler::Start()
{
    // The test uses greater-than, so a window spans kWindowSamples + 1 samples. After the 101st
    // sample, the next Start clears the maximum, and until then the old maximum stays shown.
    if (mWindowSampleCount > kWindowSamples) {
        mWindowMaximum = 0;
        mWindowSampleCount = 0;
    }
    mStopwatch.Reset();
}

void TimeProfiler::RecordSample(uint64 microseconds)
{
    mLastSample = microseconds;
    mWindowMaximum = std::max(mWindowMaximum, microseconds);
    ++mWindowSampleCount;
}

void TimeProfiler::StartSample(TimeProfiler profilers[3], int index) { profilers[index].Start(); }

void TimeProfiler::StopSample(TimeProfiler profilers[3], int index)
{
    TimeProfiler& profiler = profilers[index];
    profiler.mStopwatch.Update();
    // Scales the elapsed time by a million into microseconds, so 0.0042 becomes 4200; the cast
    // drops any fraction.
    profiler.RecordSample(static_cast<uint64>(profiler.mStopwatch.GetDeltaTime() * 1000.0 * 1000.0));
}

void TimeProfiler::DrawTable(const TimeProfiler& simulate, const TimeProfiler& update, const TimeProfiler& render)
{
    // The histories grow only while the header is open, so a collapsed section leaves the plots
    // frozen rather than sampled.
    if (!ImGui::CollapsingHeader("Peformance", ImGuiTreeNodeFlags_DefaultOpen)) {
        return;
    }
    AppendToHistory(SimulateHistory, static_cast<float>(simulate.mLastSample));
    AppendToHistory(UpdateHistory, static_cast<float>(update.mLastSample));
    AppendToHistory(RenderHistory, static_cast<float>(render.mLastSample));
    AppendToHistory(TotalHistory,
                    static_cast<float>(simulate.mLastSample + update.mLastSample + render.mLastSample));

    const struct {
        const TimeProfiler& profiler;
        const char* label;
        History history;
    } passes[] = {{simulate, "Simulate: ", SimulateHistory},
                  {update, "Update: ", UpdateHistory},
                  {render, "Render: ", RenderHistory}};
    for (const auto& pass : passes) {
        // Each label shows the window maximum, while its plot shows the last samples.
        DrawPlot(MillisecondsLabel(pass.label, pass.profiler.mWindowMaximum), pass.history,
                 static_cast<float>(pass.profiler.mBudget), pass.profiler.IsOverBudget());
    }
    // The total is orange when any pass is over budget. Its label adds up the three window maxima,
    // which may come from different frames, and its plot uses the fixed kTotalPlotMicroseconds
    // range.
    const bool anyOver = simulate.IsOverBudget() || update.IsOverBudget() || render.IsOverBudget();
    const uint64 total = simulate.mWindowMaximum + update.mWindowMaximum + render.mWindowMaximum;
    DrawPlot(MillisecondsLabel("Total: ", total), TotalHistory, kTotalPlotMicroseconds, anyOver);
}

const std::deque<float>& TimeProfiler::GetHistory(History history) { return sHistories[history]; }

void TimeProfiler::ClearHistories()
{
    // The profilers' last samples and window maxima are left untouched.
    for (std::deque<float>& history : sHistories) {
        history.clear();
    }
}

} // namespace Corvanix::Core::Development
