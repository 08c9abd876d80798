#pragma once
// A car body without wheel shapes: each wheel is a ray cast from its
// suspension attachment down into the world. Every step the vehicle measures
// each suspension from the hit and applies spring, damper and weight-share
// forces, lateral tire grip, drive and brake forces, and records bottoming-out
// impulses. The forces act in the world's next step. Vehicle space: forward
// is -z, right is +x.

#include "grellwick/core/gw_defines.h"
#include "kel/physics/kel_physical_object.h"

#include <vector>

namespace Kelvane::Graphics {
class Visualization;
}

namespace Kelvane::Physics {

class PhysicalWorld;

double HermiteInterpolate(double t, double p0, double m0, double p1, double m1);

// Grip factor (dimensionless) of a lateral speed in m/s; every field is expected >= 0.
struct TireFrictionCurve {
    double startValue = 0.0;
    double extremeSlip = 0.0;
    double extremeValue = 0.0;
    double steadySlip = 0.0;
    double steadyValue = 0.0;
    double multiplier = 0.0;

    // Negative fields are reported and evaluation goes on.
    double Evaluate(double lateralSpeed) const;
};

struct RaycastVehicleParameters {
    double mass = 0.0; // kg
    // Copied into each wheel as it is added.
    TireFrictionCurve lateralTireFriction;
};

class RaycastVehicle : public PhysicalObject {
public:
    struct Wheel {
        // Rotation about the vehicle's y axis by the steering angle, at the
        // attachment plus the suspension length along its direction.
        void UpdateLocalTransform(double length);

        Matrix4d wheelToVehicle;
        Vector3d attachment; // vehicle space, the suspension's top
        Vector3d direction;  // vehicle space, the suspension's travel
        double steeringAngle = 0.0; // rad
        double spinAngle = 0.0;     // rad, within (-pi, pi)
        double spinRate = 0.0;      // rad/s
        double travel = 0.0;        // m, the suspension's full length
        double restLength = 0.0;    // m
        double stiffness = 0.0;     // N per unit of extension ratio
        double damping = 0.0;       // N s/m
        double radius = 0.0;        // m
        double driveTorque = 0.0;   // N m
        double brakeTorque = 0.0;   // N m
        TireFrictionCurve lateralFriction;
        double extensionRatio = 1.0; // 0 fully compressed .. 1 fully extended
        double previousExtensionRatio = 1.0;
        uint8 onGround = 0;
    };

    // Lateral grip models.
    static constexpr int32 kClampedGripForce = 0;
    static constexpr int32 kImpulseLikeGrip = 1;

    explicit RaycastVehicle(const RaycastVehicleParameters& parameters);
    ~RaycastVehicle() override = default;

    // suspension: travel, rest length, stiffness, damping.
    void AddWheel(const Vector3d& attachment, const Vector3d& direction, const double suspension[4], double radius);
    // 0 clamped grip force, 1 impulse-like grip, any other value no lateral force.
    void SetTireModel(int32 tireModel) { mTireModel = tireModel; }

    // A wheel index out of range is reported and changes nothing.
    void SetWheelSteeringAngle(double angle, size_t wheelIndex);
    void SetWheelDriveTorque(size_t wheelIndex, double torque);
    void SetWheelBrakeTorque(size_t wheelIndex, double torque);
    void SetWheelTireFriction(size_t wheelIndex, const TireFrictionCurve& lateral);

    size_t CountWheelsOnGround() const;
    // Both extension ratios of every wheel to 0 (a reset of the racecar).
    void ResetWheelSuspension();
    // spin x wheel-to-vehicle x vehicle-to-world; identity for a bad index.
    Matrix4d GetWheelToWorld(size_t wheelIndex) const;
    const std::vector<Wheel>& GetWheels() const { return mWheels; }
    double GetMass() const { return mMass; }

    // One vehicle step of deltaTime seconds against the world.
    void Simulate(PhysicalWorld& world, double deltaTime);

    // Immediate debug drawing of the suspensions and wheel axes.
    void DebugRender() const;
    // The lines DebugRender draws: suspensions in vehicle space, wheel axes and
    // point velocities in world space.
    void BuildDebugLines(Kelvane::Graphics::Visualization& vehicleSpace,
        Kelvane::Graphics::Visualization& worldSpace) const;

private:
    struct Impulse {
        Vector3d impulse;
        Vector3d point;
    };

    bool IsWheelIndexValid(size_t wheelIndex) const;
    void SimulateWheel(size_t wheelIndex, PhysicalWorld& world, double deltaTime, std::vector<Impulse>& impulses);
    // gravity: the world's gravity in m/s^2, which the wheels' weight shares carry.
    void ApplyWheelForces(size_t wheelIndex, double suspensionLength, double gravity, double deltaTime,
        std::vector<Impulse>& impulses);
    double ComputeLateralForce(const Wheel& wheel, double lateralSpeed, const Vector3d& wheelUp,
        const Vector3d& contactNormal, double massShare, double deltaTime) const;
    // Length over travel; 0 for a wheel without travel.
    static double ExtensionRatioOf(const Wheel& wheel, double length);

    std::vector<Wheel> mWheels;
    double mMass;
    TireFrictionCurve mDefaultLateralFriction;
    int32 mTireModel = kClampedGripForce;
};

} // namespace Kelvane::Physics
