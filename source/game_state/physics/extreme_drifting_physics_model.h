#pragma once
// Model type 3: the basic drivetrain with a handbrake drift. While the
// handbrake is held, and until the racecar's heading is back within 5 degrees
// of its motion plus 250 ms, the tires give no sideways grip: the slide is
// slowed only by a lateral damping, the steering yaws the body directly and
// the drive is doubled. Its body leans like the fast model's.

#include "grellwick/game/gw_game_timer.h"
#include "source/game_state/physics/body_tilt.h"
#include "source/game_state/physics/engine_driven_physics_model.h"

namespace Vellmara::GameState::PhysicsModels {

class ExtremeDriftingPhysicsModel : public EngineDrivenPhysicsModel {
public:
    explicit ExtremeDriftingPhysicsModel(Kelvane::Physics::PhysicalWorld& world);

    Matrix4d GetVisualToWorld() const override { return mBodyTilt.Apply(GetVehicleToWorld()); }
    bool IsDrifting() const { return mHandbrake == 1 || !mDriftTimer.IsZero(); }

protected:
    void ResetPhysics() override;
    void Simulate(const RacecarControllerInterface& controller) override;

private:
    void StepControls(const RacecarControllerInterface& controller);
    // Keeps the drift going while the heading is off the motion; slows the
    // slide and yaws the body with the steering.
    void StepDrift(double horizontalSpeed, float steering);

    BodyTilt mBodyTilt;
    Grellwick::Game::GameTimer mDriftTimer;
    uint8 mHandbrake = 0;
};

} // namespace Vellmara::GameState::PhysicsModels
