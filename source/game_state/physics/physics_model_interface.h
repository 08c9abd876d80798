#pragma once
// A racecar's driving physics: the model owns the racecar's vehicle in the
// physical world and turns the controller's values into steering angles,
// torques and forces once per fixed step (0.01 s). Units are SI; engine speed
// is in revolutions per minute. Gears: 0 neutral, 1 to 6 forward, 7 reverse.

#include "grellwick/core/gw_defines.h"
#include "grellwick/math/gw_matrix.h"
#include "grellwick/math/gw_vector.h"

#include <memory>

namespace Kelvane::Physics {
class PhysicalWorld;
}

namespace Vellmara::GameState {
class RacecarControllerInterface;
}

namespace Vellmara::GameState::PhysicsModels {

using Matrix4d = Grellwick::Math::TypedMatrix4<double>;
using Vector3d = Grellwick::Math::TypedVector3<double>;

class PhysicsModelInterface : public Grellwick::Core::Noncopyable {
public:
    // The model types Instantiate builds; the game drives every racecar with type 1.
    static constexpr int kNullPhysicsModel = 0;
    static constexpr int kExtremelyBasicsPhysicsModel = 1;
    static constexpr int kExtremelyFastPhysicsModel = 2;
    static constexpr int kExtremeDriftingPhysicsModel = 3;

    // An unknown type is reported and gives null. The vehicle is not yet in the world.
    static std::unique_ptr<PhysicsModelInterface> Instantiate(Kelvane::Physics::PhysicalWorld& world, int type);

    virtual ~PhysicsModelInterface() = default;

    virtual Matrix4d GetVehicleToWorld() const = 0;
    virtual void SetVehicleToWorld(const Matrix4d& vehicleToWorld) = 0;
    // Where the body is drawn; a model may tilt it for show.
    virtual Matrix4d GetVisualToWorld() const = 0;
    // Including steering and spin.
    virtual Matrix4d GetWheelToWorld(size_t wheelIndex) const = 0;
    virtual Vector3d GetAngularVelocity() const = 0;
    virtual void SetAngularVelocity(const Vector3d& angularVelocity) = 0;
    virtual Vector3d GetLinearVelocity() const = 0;
    virtual void SetLinearVelocity(const Vector3d& linearVelocity) = 0;
    virtual double GetEngineSpeed() const = 0;
    virtual int GetGear() const = 0;
    virtual void DebugRender() = 0;

    void CallResetPhysics() { ResetPhysics(); }
    // The racecar adds its vehicle while a driver is seated.
    void CallSetInPhysicalWorld(bool inWorld) { SetInPhysicalWorld(inWorld); }
    void CallSimulate(const RacecarControllerInterface& controller) { Simulate(controller); }

protected:
    virtual void SetInPhysicalWorld(bool inWorld) = 0;
    // Stops all motion.
    virtual void ResetPhysics() = 0;
    virtual void Simulate(const RacecarControllerInterface& controller) = 0;
};

// Stands in while a racecar is not created: identity placements, no motion.
class NullPhysicsModel : public PhysicsModelInterface {
public:
    Matrix4d GetVehicleToWorld() const override { return {}; }
    void SetVehicleToWorld(const Matrix4d&) override {}
    Matrix4d GetVisualToWorld() const override { return {}; }
    Matrix4d GetWheelToWorld(size_t) const override { return {}; }
    Vector3d GetAngularVelocity() const override { return {}; }
    void SetAngularVelocity(const Vector3d&) override {}
    Vector3d GetLinearVelocity() const override { return {}; }
    void SetLinearVelocity(const Vector3d&) override {}
    double GetEngineSpeed() const override { return 0.0; }
    int GetGear() const override { return 0; }
    void DebugRender() override {}

protected:
    void SetInPhysicalWorld(bool) override {}
    void ResetPhysics() override {}
    void Simulate(const RacecarControllerInterface&) override {}
};

} // namespace Vellmara::GameState::PhysicsModels
