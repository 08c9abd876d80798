// The time profiler's sample window and budgets, and the plot histories the
// "Profiler" window draws from.
#include "source/core/development/time_profiler.h"

#include <gtest/gtest.h>
#include <imgui.h>

namespace {

using Corvanix::Core::Development::TimeProfiler;

// A bare ImGui context with its font atlas built and one frame begun inside a
// window: enough to lay out content, no graphics context needed.
class ImGuiWindowFrame {
public:
    ImGuiWindowFrame()
    {
        ImGui::CreateContext();
        ImGuiIO& io = ImGui::GetIO();
        io.IniFilename = nullptr;
        io.DisplaySize = ImVec2(800.0f, 600.0f);
        io.DeltaTime = 1.0f / 60.0f;
        unsigned char* pixels = nullptr;
        int width = 0;
        int height = 0;
        io.Fonts->GetTexDataAsRGBA32(&pixels, &width, &height);
        ImGui::NewFrame();
        ImGui::Begin("Profiler");
    }
    ~ImGuiWindowFrame()
    {
        ImGui::End();
        ImGui::Render();
        ImGui::DestroyContext();
    }
    ImGuiWindowFrame(const ImGuiWindowFrame&) = delete;
    ImGuiWindowFrame& operator=(const ImGuiWindowFrame&) = delete;
};

class TimeProfilerTest : public testing::Test {
protected:
    void SetUp() override { TimeProfiler::ClearHistories(); }
    void TearDown() override { TimeProfiler::ClearHistories(); }

    // A scene's three profilers with their budgets.
    TimeProfiler mProfilers[3] = {TimeProfiler("Simulate", 2000), TimeProfiler("Update", 1000),
                                  TimeProfiler("Render", 8000)};
};

TEST_F(TimeProfilerTest, TheWindowMaximumCoversTheSamplesSinceTheWindowRestarted)
{
    TimeProfiler& simulate = mProfilers[0];
    TimeProfiler::StartSample(mProfilers, 0);
    simulate.RecordSample(2500);
    EXPECT_EQ(simulate.GetLastSample(), 2500u);
    EXPECT_TRUE(simulate.IsOverBudget()) << "2500 us is over the 2000 us budget";

    // The slow sample stays the maximum until 101 samples are in the window ...
    for (int sample = 1; sample <= TimeProfiler::kWindowSamples; ++sample) {
        TimeProfiler::StartSample(mProfilers, 0);
        simulate.RecordSample(100);
    }
    EXPECT_EQ(simulate.GetWindowSampleCount(), 101);
    EXPECT_EQ(simulate.GetWindowMaximum(), 2500u);
    EXPECT_EQ(simulate.GetLastSample(), 100u);

    // ... and the next start begins a new window without it.
    TimeProfiler::StartSample(mProfilers, 0);
    EXPECT_EQ(simulate.GetWindowMaximum(), 0u);
    EXPECT_EQ(simulate.GetWindowSampleCount(), 0);
    simulate.RecordSample(100);
    EXPECT_FALSE(simulate.IsOverBudget());
}

TEST_F(TimeProfilerTest, TheStopwatchMeasuresTheSampleInMicroseconds)
{
    TimeProfiler::StartSample(mProfilers, 1);
    TimeProfiler::StopSample(mProfilers, 1);
    EXPECT_EQ(mProfilers[1].GetWindowSampleCount(), 1);
    EXPECT_LT(mProfilers[1].GetLastSample(), 1000000u) << "a second at most between two adjacent calls";
    EXPECT_EQ(mProfilers[1].GetWindowMaximum(), mProfilers[1].GetLastSample());
    // Without a budget a profiler is never over.
    TimeProfiler unbudgeted("Unbudgeted");
    unbudgeted.RecordSample(1u << 30);
    EXPECT_FALSE(unbudgeted.IsOverBudget());
}

TEST_F(TimeProfilerTest, EachDrawnTableAddsTheLastSamplesToHistoriesOfAHundred)
{
    const ImGuiWindowFrame frame;
    for (int draw = 0; draw <= 100; ++draw) {
        mProfilers[0].RecordSample(static_cast<uint64>(draw));
        mProfilers[1].RecordSample(1000);
        mProfilers[2].RecordSample(10000);
        TimeProfiler::DrawTable(mProfilers[0], mProfilers[1], mProfilers[2]);
    }
    for (int history = 0; history < TimeProfiler::HistoryCount; ++history) {
        EXPECT_EQ(TimeProfiler::GetHistory(static_cast<TimeProfiler::History>(history)).size(), 100u);
    }
    // The 101st value dropped the first.
    const auto& simulate = TimeProfiler::GetHistory(TimeProfiler::SimulateHistory);
    EXPECT_EQ(simulate.front(), 1.0f);
    EXPECT_EQ(simulate.back(), 100.0f);
    EXPECT_EQ(TimeProfiler::GetHistory(TimeProfiler::TotalHistory).back(), 11100.0f);
}

} // namespace
