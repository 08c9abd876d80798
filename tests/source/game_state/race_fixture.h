#pragma once
// The race simulation keeps process-wide state (session, racecars, drivers,
// racetrack, timing). RaceStateTest empties it before and after each test;
// RacecarOnFloorTest adds a world of its own with a floor and seats one
// driver in racecar 0 on it, without a session.

#include "source/game_state/race_session_state.h"
#include "source/game_state/racecar_state.h"
#include "source/game_state/racetrack_state.h"
#include "source/game_state/timing_and_scoring_state.h"

#include "kel/physics/kel_physical_world.h"
#include "kel/physics_test_shapes.h"
#include "support/test_support.h"
#include "test_racetrack.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace RaceTest {

using namespace Vellmara::GameState;
using Kelvane::Physics::Matrix4d;
using Kelvane::Physics::Vector3d;

inline constexpr RacecarIndex kRacecar{0};

// Its controls are set by the test between steps.
class ScriptedController : public RacecarControllerInterface {
protected:
    void UpdateControls() override {}
};

// Keeps every event of the broadcasters it listens to.
class EventLog : public Corvanix::Core::EventListener {
public:
    void OnHandleEvent(const Corvanix::Core::Event& event) override { mTypes.push_back(event.GetEventType()); }
    size_t Count(int32 type) const { return static_cast<size_t>(std::count(mTypes.begin(), mTypes.end(), type)); }

    std::vector<int32> mTypes;
};

inline Vector3d PositionOf(const Matrix4d& matrix) { return {matrix[12], matrix[13], matrix[14]}; }

// Empties the race state: no drivers, racecars or racetrack, the session waiting.
inline void ClearRaceState()
{
    RaceSessionState::LeaveCompetitionAll();
    for (RacecarState& racecar : GetRacecarTable()) {
        racecar.Destroy();
        racecar.SetController(nullptr);
        racecar.SetPhysicsModel(0);
    }
    RaceSessionState::SetPhase(RaceSessionPhase::Waiting);
    RaceSessionState::SetCurrentRacetrackName("");
    RaceSessionState::SetNextRacetrackName("");
    RaceSessionState::AdvanceToNextRacetrack();
}

class RaceStateTest : public testing::Test {
protected:
    void SetUp() override
    {
        TestRacetrack::WriteCatalogues();
        ClearRaceState();
    }
    void TearDown() override { ClearRaceState(); }
};

class RacecarOnFloorTest : public RaceStateTest {
protected:
    // The floor spans -kFloorHalfSize to kFloorHalfSize in x and z at height 0.
    static constexpr double kFloorHalfSize = 60.0;

    void SetUp() override
    {
        RaceStateTest::SetUp();
        mWorld.mGravity = {0.0, -10.0, 0.0};
        mFloor.AddBoundingVolume(std::make_unique<Kelvane::Physics::BoundingVolume>(PhysicsTestShapes::Floor(kFloorHalfSize, 8)));
        mWorld.AddBody(&mFloor);
        RacecarState& racecar = Racecar();
        racecar.SetRacecarIndex(kRacecar);
        racecar.Create(mWorld);
        const DriverIndex driver = RaceSessionState::EnterCompetition({"license-blue", "Blue", 0});
        RaceSessionState::EnterRacecar(driver, kRacecar);
        auto controller = std::make_unique<ScriptedController>();
        mController = controller.get();
        racecar.SetController(std::move(controller));
        racecar.Reset(PhysicsTestShapes::Translation(0.0, 0.75, 0.0));
    }

    void TearDown() override
    {
        RaceSessionState::LeaveCompetitionAll();
        Racecar().Destroy();
        RaceStateTest::TearDown();
    }

    static RacecarState& Racecar() { return GetRacecar(kRacecar); }

    // The session's order within one step, without a session.
    void Step(int steps = 1)
    {
        for (int step = 0; step < steps; ++step) {
            mWorld.Step(RaceSessionState::kFixedStep);
            Racecar().SimulateStep();
        }
    }

    Kelvane::Physics::PhysicalWorld mWorld;
    Kelvane::Physics::RigidBody mFloor{-1.0};
    ScriptedController* mController = nullptr;
};

} // namespace RaceTest
