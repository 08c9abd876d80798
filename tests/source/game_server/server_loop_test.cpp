// The dedicated server loop's pacing and its stop on SIGINT or SIGTERM.
#include "source/game_server/game_server.h"

#include <gtest/gtest.h>

#include <csignal>

namespace GameServer = Vellmara::GameServer;

namespace {

TEST(ServerLoopTest, FramesTakeAtMostFiveStepsAndAStallLeavesABoundedBacklog)
{
    const struct {
        double accumulator;
        double frameSeconds;
        int steps;
        double left;
    } cases[] = {
        {0.0, 0.010, 0, 0.010},   {0.0, 0.0105, 1, 0.0005}, {0.0, 0.1, 5, 0.05},
        {0.0, 5.0, 5, 0.05},      {0.05, 0.1, 5, 0.05},     {0.004, 0.0, 0, 0.004},
    };
    for (const auto& entry : cases) {
        SCOPED_TRACE(entry.frameSeconds);
        double accumulator = entry.accumulator;
        EXPECT_EQ(GameServer::TakeSimulationSteps(accumulator, entry.frameSeconds), entry.steps);
        EXPECT_NEAR(accumulator, entry.left, 1e-9);
    }
    // A long stall is not made up for frame after frame.
    double accumulator = 0.0;
    // A hundred frames of 0.1 s each leave no more than 0.05 s of backlog, so a stall never grows
    // the backlog.
    for (int frame = 0; frame < 100; ++frame) {
        GameServer::TakeSimulationSteps(accumulator, 0.1);
    }
    EXPECT_LE(accumulator, 0.05 + 1e-9);
}

TEST(ServerLoopTest, FramesSleepForTheRestOfTenMilliseconds)
{
    const struct {
        int64 work;
        int64 sleep;
    } cases[] = {{0, 10}, {3, 7}, {8, 2}, {9, 0}, {10, 0}, {250, 0}};
    for (const auto& entry : cases) {
        EXPECT_EQ(GameServer::FrameSleepMilliseconds(entry.work), entry.sleep) << entry.work;
    }
}

TEST(ServerLoopTest, StopSignalsOnlyRaiseTheFlag)
{
    GameServer::InstallStopSignals();
    // If the handlers did more than raise the flag, std::raise would stop the test process instead
    // of returning.
    for (int signal : {SIGTERM, SIGINT}) {
        GameServer::ClearStopRequest();
        ASSERT_FALSE(GameServer::IsStopRequested());
        std::raise(signal);
        EXPECT_TRUE(GameServer::IsStopRequested());
    }
    GameServer::ClearStopRequest();
    // The default handlers are restored so later tests get the usual signal behaviour.
    std::signal(SIGINT, SIG_DFL);
    std::signal(SIGTERM, SIG_DFL);
}

} // namespace
