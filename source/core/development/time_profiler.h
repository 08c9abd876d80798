#pragma once
// A named stopwatch sample with a time budget, for the passes of a scene
// frame (simulation, update, render), and the "Profiler" window's table of
// them: one line and plot per pass and one for their total, orange while a
// pass is over its budget. Times are in microseconds. Each profiler keeps the
// largest sample of a window of about 100 samples; the plots draw from four
// process-wide histories of the last 100 frames. Main thread only; DrawTable
// runs inside an ImGui frame.

#include "grellwick/core/gw_defines.h"
#include "grellwick/system/gw_timer.h"

#include <deque>
#include <limits>
#include <string>

namespace Corvanix::Core::Development {

class TimeProfiler {
public:
    static constexpr uint64 kNoBudget = std::numeric_limits<uint64>::max();
    // A window restarts at the first sample after it holds more than this many.
    static constexpr int kWindowSamples = 100;
    static constexpr size_t kHistoryLength = 100;
    // The total plot's range.
    static constexpr float kTotalPlotMicroseconds = 16000.0f;

    enum History { SimulateHistory = 0, UpdateHistory, RenderHistory, TotalHistory, HistoryCount };

    explicit TimeProfiler(std::string name, uint64 budgetMicroseconds = kNoBudget);
    virtual ~TimeProfiler() = default;

    // A scene's three profilers, wrapped around its passes by index.
    static void StartSample(TimeProfiler profilers[3], int index);
    static void StopSample(TimeProfiler profilers[3], int index);
    // The "Peformance" section of the "Profiler" window.
    static void DrawTable(const TimeProfiler& simulate, const TimeProfiler& update, const TimeProfiler& render);

    // The sample measured by the stopwatch, or a given one: the last sample
    // and the window's maximum follow it.
    void RecordSample(uint64 microseconds);

    const std::string& GetName() const { return mName; }
    uint64 GetBudget() const { return mBudget; }
    uint64 GetLastSample() const { return mLastSample; }
    uint64 GetWindowMaximum() const { return mWindowMaximum; }
    int GetWindowSampleCount() const { return mWindowSampleCount; }
    bool IsOverBudget() const { return mBudget < mWindowMaximum; }

    // The plot values, oldest first, shared by every scene.
    static const std::deque<float>& GetHistory(History history);
    // Empties the four histories.
    static void ClearHistories();

private:
    void Start();

    std::string mName;
    Grellwick::System::Timer mStopwatch;
    uint64 mBudget;
    uint64 mLastSample = 0;
    uint64 mWindowMaximum = 0;
    int mWindowSampleCount = 0;
};

} // namespace Corvanix::Core::Development
