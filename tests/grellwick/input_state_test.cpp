// The keyboard and mouse state between main-loop iterations.
#include "grellwick/system/gw_input_state.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

using namespace Grellwick::Input;

namespace {

class InputStateTest : public testing::Test {
protected:
    void SetUp() override
    {
        // Each test starts with a Refresh, and InputState keeps its state between tests, so
        // whatever an earlier test left pending is cleared here first.
        InputState::Refresh();
        InputState::ClearAllKeys();
        InputState::UpdateMousePosition(0, 0);
        // This Refresh makes the origin the previous position, so the first move in a test is
        // measured from (0, 0).
        InputState::Refresh();
        // Drain any whole or partial notch left by an earlier test.
        InputState::AddMouseWheelDelta(-InputState::GetMouseWheelNotches() * 120);
        // Refresh again so that the draining delta does not show as notches in the test's first
        // iteration.
        InputState::Refresh();
    }
};

} // namespace

TEST_F(InputStateTest, PressAndReleaseEdgesLastOneIteration)
{
    // A key set down counts as pressed in the same iteration, before any Refresh.
    InputState::SetKeyDown(Key::Space);
    EXPECT_TRUE(InputState::IsKeyPressed(Key::Space));
    InputState::Refresh();
    EXPECT_TRUE(InputState::IsKeyDown(Key::Space));
    // After one Refresh the key is still down, but the pressed edge has gone.
    EXPECT_FALSE(InputState::IsKeyPressed(Key::Space));
    InputState::SetKeyUp(Key::Space);
    EXPECT_TRUE(InputState::IsKeyReleased(Key::Space));
    InputState::Refresh();
    // The release edge is also cleared by the next Refresh.
    EXPECT_FALSE(InputState::IsKeyReleased(Key::Space));
}

TEST_F(InputStateTest, WheelNotchesCarryPartialMovement)
{
    // For each iteration the delta is added, the notches are checked, and then Refresh ends the
    // iteration.
    struct Case {
        const char* name;
        std::vector<int> deltas;       // one per iteration
        std::vector<int> notchesAfter; // notches seen in that iteration
    };
    // Worked: 60 then 60 reaches 120, so one notch shows in the second iteration; 180 gives one
    // notch and carries 60, which the next 60 turns into a second notch; -60 then -90 is -150, one
    // notch downward.
    const Case cases[] = {
        {"two half notches make one", {60, 60, 0}, {0, 1, 0}},
        {"one and a half notches carry a half", {180, 60, 0}, {1, 1, 0}},
        {"downward movement", {-60, -90, 0}, {0, -1, 0}},
    };
    for (const Case& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        for (size_t index = 0; index < testCase.deltas.size(); ++index) {
            // A zero delta skips the call, so that iteration only checks that the notch from the
            // iteration before has expired.
            if (testCase.deltas[index] != 0) {
                InputState::AddMouseWheelDelta(testCase.deltas[index]);
            }
            // The check comes before Refresh, so a notch shows in the same iteration its delta
            // arrived.
            EXPECT_EQ(InputState::GetMouseWheelNotches(), testCase.notchesAfter[index]) << "iteration " << index;
            InputState::Refresh();
        }
        // Resets the wheel between cases the same way SetUp does.
        InputState::AddMouseWheelDelta(-InputState::GetMouseWheelNotches() * 120);
        InputState::Refresh();
    }
}

TEST_F(InputStateTest, MouseMovementIsMeasuredAgainstThePreviousIteration)
{
    // The movement is measured from the origin that SetUp made the previous position.
    InputState::UpdateMousePosition(5, -3);
    int dx = 0;
    int dy = 0;
    EXPECT_TRUE(InputState::HasMouseMoved(dx, dy));
    EXPECT_EQ(dx, 5);
    EXPECT_EQ(dy, -3);
    InputState::Refresh();
    // Refresh turns the current position into the previous one, so no movement is left.
    EXPECT_FALSE(InputState::HasMouseMoved(dx, dy));
}

TEST_F(InputStateTest, TheNoKeyValueIsNeverDownAndCannotBeSet)
{
    // Collects the error reports raised while the test runs.
    VellmaraTest::ErrorRecorder errors;
    InputState::SetKeyDown(Key::Invalid);
    // Setting Key::Invalid gives exactly one report, and the key still does not read as down.
    EXPECT_EQ(errors.Count(), 1u);
    EXPECT_FALSE(InputState::IsKeyDown(Key::Invalid));
}
