#pragma once
// A racecar and the swarm of creatures it carries. The creatures ride on and
// around the racecar, run after it when left behind, fall off the racetrack
// and are lost, and stop once they crossed the finish; the number still in
// the swarm is what the player keeps. Racecars live in a process-wide table of
// fixed size; the race session creates them with its physical world, seats
// drivers and steps the seated ones once per fixed step (0.01 s). Driving is
// the physics model's business, the controls the controller's.
//
// Units are SI; matrices are double precision with the position in the
// translation row. The swarm size is a build constant: 100, or 200 in the
// large-swarm build.

#include "grellwick/game/gw_game_timer.h"
#include "source/core/event_system.h"
#include "source/game_state/driver_state.h"
#include "source/game_state/physics/physics_model_interface.h"
#include "source/game_state/racecar_controller.h"
#include "source/game_state/racecar_index.h"

#include <array>
#include <memory>
#include <string>
#include <vector>

#ifndef VELLMARA_SWARM_SIZE
#error "VELLMARA_SWARM_SIZE is set by the game-state library the program is built with."
#endif

namespace Kelvane::Physics {
class PhysicalWorld;
}

namespace Vellmara::GameState {

using PhysicsModels::Matrix4d;
using PhysicsModels::Vector3d;

// Creatures per racecar.
inline constexpr uint8 kSwarmSize = VELLMARA_SWARM_SIZE;
static_assert(kSwarmSize == 100 || kSwarmSize == 200, "the swarm has 100 creatures, or 200 in the large-swarm build");

// Tuning of the swarm.
inline constexpr double kSwarmSeparationRadius = 1.664; // m: closer creatures push apart
inline constexpr double kSwarmSeparationWeight = 5.0;
inline constexpr double kSwarmChaseWeight = 40.0; // pull towards the racecar
inline constexpr double kSwarmDamping = 0.89; // per second, on the ground
inline constexpr double kSwarmMaximumSpeed = 80.0; // m/s, horizontal
// Creature i is probed for ground when i mod interval equals the step's probe counter.
inline constexpr uint8 kSwarmProbeInterval = 1;

struct SwarmCreature {
    // Orientation rows and position (translation row).
    Matrix4d mCreatureToWorld;
    // At the start of the current step.
    Vector3d mPreviousPosition;
    Vector3d mVelocity; // m/s
    uint8 mAlive = 1; // still in the swarm
    uint8 mOnGround = 1; // the last ground probe found the racetrack below
    uint8 mRacing = 1; // has not crossed the finish yet (then it stays where it is)

    Vector3d GetPosition() const { return {mCreatureToWorld[12], mCreatureToWorld[13], mCreatureToWorld[14]}; }
};

// Raises RacecarSeatEvent 3000 and 3001 on itself.
class RacecarState : public Corvanix::Core::EventBroadcaster {
public:
    RacecarState();
    ~RacecarState() override;

    // Lifetime, driven by the race session.
    void SetRacecarIndex(RacecarIndex racecarIndex) { mRacecarIndex = racecarIndex; }
    // Takes the world (not owned) and a fresh physics model, and resets to the grid.
    void Create(Kelvane::Physics::PhysicalWorld& physicalWorld);
    void Destroy();
    // A seat change: 3001 for the driver who leaves, then 3000 for one who
    // enters, who also puts the vehicle into the world and starts on the grid.
    void SetDriver(DriverIndex driverIndex);
    // Takes ownership; null means a NullRacecarController.
    void SetController(std::unique_ptr<RacecarControllerInterface> controller);
    RacecarControllerInterface& GetController() const;
    // Selects the body the client draws; a created racecar gets a new model
    // that stays where the old one was.
    void SetPhysicsModel(uint8 modelId);

    // To the grid spot the race session gives this racecar.
    void ResetToGrid();
    // Vehicle at vehicleToWorld and at rest, every creature back in formation
    // around it, the engine sound fading in anew.
    void Reset(const Matrix4d& vehicleToWorld);

    // One fixed step of a seated racecar: controls, physics model, swarm, sounds.
    void SimulateStep();

    // Called by the finish zone.
    void MarkRacecarFinished() { mFinished = 1; }
    // An index at or past the swarm size is reported and ignored.
    void MarkCreatureFinished(size_t creatureIndex);

    // Forwarded to the physics model.
    // Clears the vehicle's physics state (motion, contacts) where it stands.
    void ResetPhysics() { mPhysicsModel->CallResetPhysics(); }
    Matrix4d GetVehicleToWorld() const { return mPhysicsModel->GetVehicleToWorld(); }
    void SetVehicleToWorld(const Matrix4d& vehicleToWorld) { mPhysicsModel->SetVehicleToWorld(vehicleToWorld); }
    Matrix4d GetVisualToWorld() const { return mPhysicsModel->GetVisualToWorld(); }
    Matrix4d GetWheelToWorld(size_t wheelIndex) const { return mPhysicsModel->GetWheelToWorld(wheelIndex); }
    Vector3d GetAngularVelocity() const { return mPhysicsModel->GetAngularVelocity(); }
    void SetAngularVelocity(const Vector3d& velocity) { mPhysicsModel->SetAngularVelocity(velocity); }
    Vector3d GetLinearVelocity() const { return mPhysicsModel->GetLinearVelocity(); }
    void SetLinearVelocity(const Vector3d& velocity) { mPhysicsModel->SetLinearVelocity(velocity); }
    double GetEngineSpeed() const { return mPhysicsModel->GetEngineSpeed(); } // rpm
    int GetGear() const { return mPhysicsModel->GetGear(); }

    // A creature index at or past the swarm size is reported and answered
    // with a lost stand-in creature.
    const SwarmCreature& GetCreature(size_t creatureIndex) const;
    Matrix4d GetCreatureToWorld(size_t creatureIndex) const { return GetCreature(creatureIndex).mCreatureToWorld; }
    // The vehicle's position at the start of the current step.
    const Vector3d& GetPreviousPosition() const { return mPreviousPosition; }
    // Creatures still in the swarm, recounted every step.
    uint8 GetCreatureCount() const { return mCreatureCount; }
    RacecarIndex GetRacecarIndex() const { return mRacecarIndex; }
    DriverIndex GetDriverIndex() const { return mDriverIndex; }
    bool HasDriver() const { return IsValidDriverIndex(mDriverIndex); }
    uint8 GetRacecarModelId() const { return mRacecarModelId; }
    bool IsFinished() const { return mFinished != 0; }
    bool IsCreated() const { return mPhysicalWorld != nullptr; }
    const Grellwick::Game::GameTimer& GetTimeSinceReset() const { return mTimeSinceReset; }

    // The physics model's drawing, while a driver is seated.
    void DebugRender();

private:
    void SetInPhysicalWorld(bool inWorld) { mPhysicsModel->CallSetInPhysicalWorld(inWorld); }
    void UpdateSwarm();
    void LoseCreature(SwarmCreature& creature);

    std::array<SwarmCreature, kSwarmSize> mSwarm;
    std::unique_ptr<PhysicsModels::PhysicsModelInterface> mPhysicsModel;
    std::unique_ptr<RacecarControllerInterface> mController;
    Kelvane::Physics::PhysicalWorld* mPhysicalWorld = nullptr;
    Grellwick::Game::GameTimer mTimeSinceReset; // drives the engine sound's fade-in
    Vector3d mPreviousPosition;
    uint8 mCreatureCount = kSwarmSize;
    RacecarIndex mRacecarIndex = kInvalidRacecarIndex;
    DriverIndex mDriverIndex = kInvalidDriverIndex;
    uint8 mRacecarModelId = 0;
    uint8 mFinished = 0;
    // Set by Reset: the next step does not advance the time since reset.
    uint8 mSkipTimerOnce = 0;
};

// Built on first use.
std::array<RacecarState, kNumberOfRacecars>& GetRacecarTable();
// An invalid index (it may come from a packet) is reported and answered with
// a fresh stand-in racecar outside the table, so that nothing outside the
// table is read or written.
RacecarState& GetRacecar(RacecarIndex racecarIndex);

// Log text: Racecar(0, "Blue"), or Racecar(0, "no driver") for an empty seat.
std::string RacecarToString(const RacecarState& racecar);

// The bodies a client may draw: ids 0 to 3.
std::vector<uint8> GetRacecarMeshIds();
// "data/meshes/racecars/formula_blue.msh" for 0, then red, yellow and pink;
// any other id gives the file of 0.
std::string GetRacecarMeshFile(uint8 modelId);

} // namespace Vellmara::GameState
