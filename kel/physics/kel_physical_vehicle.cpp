/*
 * Simulates a car as one rigid body held up by wheels that are rays. Each step every wheel casts
 * along its suspension direction into the world and turns the hit distance into an extension
 * ratio. It then feeds spring, damper, tire grip, drive and brake forces into the body, while
 * bottoming-out impulses are gathered and applied only after all wheels have run. Each wheel's
 * wheel-to-vehicle matrix is rebuilt from its steering angle and current length, so drawing and
 * later steps see where the wheel sits. TireFrictionCurve shapes lateral grip by slip speed with
 * Hermite segments, and debug drawing builds lines in vehicle space and in world space.
 */
#include "kel/physics/kel_physical_vehicle.h"

#include "grellwick/core/gw_error.h"
#include "grellwick/core/gw_logger.h"
#include "kel/graphics/kel_renderer.h"
#include "kel/graphics/kel_visualization.h"
#include "kel/physics/kel_physical_world.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <string>

namespace Kelvane::Physics {

using Grellwick::Math::DotProduct;
using Grellwick::Math::TransformDirection;
using Grellwick::Math::TransformPoint;

namespace {

// This is 1e-5 as a float, widened to double; a ray shorter than this is left unnormalised.
constexpr double kSinglePrecisionEpsilon = static_cast<double>(0.00001f);
// The suspension always pushes along the world's up direction, whatever surface a wheel's ray hits.
const Vector3d kContactNormal = {0, 1, 0};

void ReportBadWheelIndex()
{
    Grellwick::Core::Error::TriggerError(__FILE__, __LINE__, "kelError: wheelIndex is out of range.");
}

// Matrices are row-major with row vectors, so rows 0, 1 and 2 are the local x, y and z axes
// expressed in the target space.
Vector3d Row(const Matrix4d& matrix, int row) { return {matrix[row * 4], matrix[row * 4 + 1], matrix[row * 4 + 2]}; }

Vector3d Translation(const Matrix4d& matrix) { return {matrix[12], matrix[13], matrix[14]}; }

Grellwick::Math::Vector3 ToSingle(const Vector3d& point)
{
    return {static_cast<float>(point.x), static_cast<float>(point.y), static_cast<float>(point.z)};
}

// Unlike std::clamp this is defined for minimum > maximum (it gives minimum).
double Clamp(double value, double minimum, double maximum) { return std::max(minimum, std::min(value, maximum)); }

// The caller writes into the returned log and must end the entry.
Grellwick::Core::Logger& BeginPhysicsEntry(int level)
{
    Grellwick::Core::Logger& log = Grellwick::Core::Logger::Instance();
    log.BeginEntry();
    log.SetChannel("Physics");
    log.SetLevel(level);
    return log;
}

void WriteVector(Grellwick::Core::Logger& log, const Vector3d& vector)
{
    log << "{ " << vector.x << ", " << vector.y << ", " << vector.z << " }";
}

void LogForceOrImpulse(int level, const char* title, const char* what, const Vector3d& value, const Vector3d& point)
{
    Grellwick::Core::Logger& log = BeginPhysicsEntry(level);
    log << title << "\n\t" << what;
    WriteVector(log, value);
    log << "\n\tPosition: ";
    WriteVector(log, point);
    log.EndEntry();
}

} // namespace

// Cubic Hermite curve from p0 at t 0 to p1 at t 1, with end tangents m0 and m1. At t 0.5 the four
// weights are 0.5, 0.125, 0.5 and -0.125.
double HermiteInterpolate(double t, double p0, double m0, double p1, double m1)
{
    const double t2 = t * t;
    const double t3 = t2 * t;
    return (2 * t3 - 3 * t2 + 1) * p0 + (t3 - 2 * t2 + t) * m0 + (-2 * t3 + 3 * t2) * p1 + (t3 - t2) * m1;
}

double TireFrictionCurve::Evaluate(double lateralSpeed) const
{
    const struct {
        double value;
        const char* message;
    } fields[] = {
        {startValue, "Error: Expected startValue to be positive."},
        {extremeSlip, "Error: Expected extremeSlip to be positive."},
        {extremeValue, "Error: Expected extremeValue to be positive."},
        {steadySlip, "Error: Expected steadySlip to be positive."},
        {steadyValue, "Error: Expected steadyValue to be positive."},
        {multiplier, "Error: Expected multiplier to be positive."},
    };
    for (const auto& field : fields) {
        // Only negative values are reported; zero passes, and evaluation continues either way.
        if (field.value < 0.0) {
            Grellwick::Core::Error::TriggerError(__FILE__, __LINE__, "%s", field.message);
        }
    }

    // Beyond steadySlip the grip stays at steadyValue.
    double grip = steadyValue;
    if (lateralSpeed < extremeSlip) {
        // Grip rises from startValue to a peak at extremeSlip, reaching it with a flat tangent.
        // For example, startValue 0, extremeValue 1, extremeSlip 2 and speed 1 give a slope of 1.2
        // and a grip of 0.125*1.2 + 0.5*1 = 0.65.
        const double startSlope = (extremeValue - startValue) * (1.2 - startValue);
        grip = HermiteInterpolate(lateralSpeed / extremeSlip, startValue, startSlope, extremeValue, 0.0);
    }
    else if (lateralSpeed < steadySlip) {
        // Grip eases from the peak to steadyValue with flat tangents at both ends.
        grip = HermiteInterpolate((lateralSpeed - extremeSlip) / (steadySlip - extremeSlip), extremeValue, 0.0,
            steadyValue, 0.0);
    }
    return grip * multiplier;
}

void RaycastVehicle::Wheel::UpdateLocalTransform(double length)
{
    // Rotation about the vehicle's y axis by the steering angle, written into rows 0 and 2.
    const double c = std::cos(steeringAngle);
    const double s = std::sin(steeringAngle);
    wheelToVehicle = Matrix4d();
    wheelToVehicle[0] = c;
    wheelToVehicle[2] = -s;
    wheelToVehicle[8] = s;
    wheelToVehicle[10] = c;
    // The wheel centre sits `length` along the suspension direction from the attachment.
    const Vector3d center = attachment + direction * length;
    wheelToVehicle[12] = center.x;
    wheelToVehicle[13] = center.y;
    wheelToVehicle[14] = center.z;
}

RaycastVehicle::RaycastVehicle(const RaycastVehicleParameters& parameters)
    : PhysicalObject(parameters.mass), mMass(parameters.mass), mDefaultLateralFriction(parameters.lateralTireFriction)
{
}

void RaycastVehicle::AddWheel(const Vector3d& attachment, const Vector3d& direction, const double suspension[4],
    double radius)
{
    Wheel wheel;
    wheel.attachment = attachment;
    wheel.direction = direction;
    // The suspension array holds travel, rest length, stiffness and damping, in that order.
    wheel.travel = suspension[0];
    wheel.restLength = suspension[1];
    wheel.stiffness = suspension[2];
    wheel.damping = suspension[3];
    wheel.radius = radius;
    wheel.lateralFriction = mDefaultLateralFriction;
    // A new wheel sits at its rest length until its first ray.
    wheel.UpdateLocalTransform(wheel.restLength);
    mWheels.push_back(wheel);
}

bool RaycastVehicle::IsWheelIndexValid(size_t wheelIndex) const
{
    if (wheelIndex >= mWheels.size()) {
        ReportBadWheelIndex();
        return false;
    }
    return true;
}

// Unlike the other setters, this one takes the angle before the index.
void RaycastVehicle::SetWheelSteeringAngle(double angle, size_t wheelIndex)
{
    if (IsWheelIndexValid(wheelIndex)) {
        mWheels[wheelIndex].steeringAngle = angle;
    }
}

void RaycastVehicle::SetWheelDriveTorque(size_t wheelIndex, double torque)
{
    if (IsWheelIndexValid(wheelIndex)) {
        mWheels[wheelIndex].driveTorque = torque;
    }
}

void RaycastVehicle::SetWheelBrakeTorque(size_t wheelIndex, double torque)
{
    if (IsWheelIndexValid(wheelIndex)) {
        mWheels[wheelIndex].brakeTorque = torque;
    }
}

void RaycastVehicle::SetWheelTireFriction(size_t wheelIndex, const TireFrictionCurve& lateral)
{
    if (IsWheelIndexValid(wheelIndex)) {
        mWheels[wheelIndex].lateralFriction = lateral;
    }
}

// A wheel counts only if its last ray hit within its travel.
size_t RaycastVehicle::CountWheelsOnGround() const
{
    return static_cast<size_t>(
        std::count_if(mWheels.begin(), mWheels.end(), [](const Wheel& wheel) { return wheel.onGround == 1; }));
}

void RaycastVehicle::ResetWheelSuspension()
{
    // With both ratios at 0, the next hit measures the damper's rate from a ratio of 0.
    for (Wheel& wheel : mWheels) {
        wheel.extensionRatio = 0.0;
        wheel.previousExtensionRatio = 0.0;
    }
}

Matrix4d RaycastVehicle::GetWheelToWorld(size_t wheelIndex) const
{
    // An invalid index or a missing body gives a default matrix.
    if (!IsWheelIndexValid(wheelIndex) || GetBody() == nullptr) {
        return Matrix4d();
    }
    const Wheel& wheel = mWheels[wheelIndex];
    // Spin is about the wheel's x axis. With row vectors the spin is applied first, then the
    // wheel's placement, then the body's.
    Matrix4d spin;
    spin[5] = std::cos(wheel.spinAngle);
    spin[6] = std::sin(wheel.spinAngle);
    spin[9] = -std::sin(wheel.spinAngle);
    spin[10] = std::cos(wheel.spinAngle);
    return Grellwick::Math::MultiplyMatricesCopy(Grellwick::Math::MultiplyMatricesCopy(spin, wheel.wheelToVehicle),
        GetBody()->mObjectToWorld);
}

double RaycastVehicle::ExtensionRatioOf(const Wheel& wheel, double length)
{
    // A wheel without travel cannot extend; dividing would give no number.
    return wheel.travel > 0.0 ? length / wheel.travel : 0.0;
}

void RaycastVehicle::Simulate(PhysicalWorld& world, double deltaTime)
{
    RigidBody* body = GetBody();
    if (body == nullptr) {
        return;
    }
    // Impulses are collected and applied only after every wheel has run, so each wheel reads the
    // body's velocity as it was at the start of the step.
    std::vector<Impulse> impulses;
    for (size_t wheelIndex = 0; wheelIndex < mWheels.size(); ++wheelIndex) {
        SimulateWheel(wheelIndex, world, deltaTime, impulses);
    }

    const int logLevel = Grellwick::Core::Logger::Instance().GetChannelLevel("Physics");
    for (const Impulse& entry : impulses) {
        // A quarter of the vehicle's mass, whatever the number of wheels.
        const Vector3d impulse = entry.impulse * (mMass * 0.25);
        body->ApplyImpulseAtPoint(impulse, entry.point);
        // The log level is read once per step, and entries are built only when the Physics channel
        // is at 5 or more.
        if (logLevel >= 5) {
            LogForceOrImpulse(5, "Applying Impulse", "Impulse: ", impulse, entry.point);
        }
    }
}

void RaycastVehicle::SimulateWheel(size_t wheelIndex, PhysicalWorld& world, double deltaTime,
    std::vector<Impulse>& impulses)
{
    Wheel& wheel = mWheels[wheelIndex];
    const Matrix4d& vehicleToWorld = GetBody()->mObjectToWorld;
    // The ray spans travel plus radius, so a hit at the bottom of a fully extended wheel still
    // counts.
    const Vector3d origin = TransformPoint(vehicleToWorld, wheel.attachment);
    const Vector3d end =
        TransformPoint(vehicleToWorld, wheel.attachment + wheel.direction * (wheel.travel + wheel.radius));
    Vector3d rayDirection = end - origin;
    const double rayLength = rayDirection.Length();
    // A near-zero ray is passed on unnormalised rather than divided by almost nothing.
    if (rayLength > kSinglePrecisionEpsilon) {
        rayDirection /= rayLength;
    }

    Vector3d hitPoint;
    double distance = 0.0;
    if (!world.Raycast(origin, rayDirection, hitPoint, distance)) {
        // Hanging at full travel; the spin angle is left as it is.
        wheel.extensionRatio = 1.0;
        wheel.previousExtensionRatio = 1.0;
        wheel.onGround = 0;
        wheel.UpdateLocalTransform(wheel.travel);
        return;
    }

    // The suspension length the ground allows.
    const double suspensionLength = distance - wheel.radius;
    // Contact is judged on the unclamped length. For example, travel 0.3, radius 0.35 and a hit at
    // 0.5 give a length of 0.15, a ratio of 0.5 and a wheel on the ground. A hit farther than
    // travel plus radius leaves the wheel off the ground with its ratio at 1.
    wheel.onGround = suspensionLength <= wheel.travel ? 1 : 0;
    // The last step's ratio is kept so the damper can measure how fast the suspension moved.
    wheel.previousExtensionRatio = wheel.extensionRatio;
    const double length = Clamp(suspensionLength, 0.0, wheel.travel);
    wheel.extensionRatio = ExtensionRatioOf(wheel, length);
    wheel.UpdateLocalTransform(length);
    if (wheel.onGround != 0) {
        ApplyWheelForces(wheelIndex, suspensionLength, world.mGravity.Length(), deltaTime, impulses);
    }
    // A wheel in the air above a hit keeps turning at its last rate.
    wheel.spinAngle = std::fmod(wheel.spinAngle + deltaTime * wheel.spinRate, std::numbers::pi);
}

void RaycastVehicle::ApplyWheelForces(size_t wheelIndex, double suspensionLength, double gravity, double deltaTime,
    std::vector<Impulse>& impulses)
{
    Wheel& wheel = mWheels[wheelIndex];
    RigidBody& body = *GetBody();
    const Matrix4d& vehicleToWorld = body.mObjectToWorld;
    const int logLevel = Grellwick::Core::Logger::Instance().GetChannelLevel("Physics");
    // The share divides by the actual wheel count, unlike the quarter of the mass used for
    // impulses in Simulate.
    const double massShare = mMass / static_cast<double>(mWheels.size());

    const Matrix4d wheelToWorld = Grellwick::Math::MultiplyMatricesCopy(wheel.wheelToVehicle, vehicleToWorld);
    // These are the wheel's own axes in world space, all turned by the steering: x sideways, y up
    // and -z forward.
    const Vector3d lateral = Row(wheelToWorld, 0);
    const Vector3d wheelUp = Row(wheelToWorld, 1);
    const Vector3d forward = -Row(wheelToWorld, 2);
    const Vector3d wheelCenter = Translation(wheelToWorld);

    const Vector3d attachment = TransformPoint(vehicleToWorld, wheel.attachment);
    // Velocity of the body at the wheel centre, used for the bottoming impulse and for the tire
    // speeds.
    const Vector3d pointVelocity = body.GetPointVelocity(wheelCenter - body.GetPosition());

    // Bottomed out: stop the wheel moving further into the ground.
    if (suspensionLength <= 0.0) {
        // Only a downward velocity is cancelled. The entry is a velocity change along world up,
        // which Simulate scales by mass.
        impulses.push_back({kContactNormal * std::max(0.0, -DotProduct(kContactNormal, pointVelocity)), attachment});
    }

    // The spring works on ratios, not lengths, so stiffness acts per unit fraction of travel.
    // Extending past the rest length makes the spring term negative.
    const double spring = -(wheel.extensionRatio - ExtensionRatioOf(wheel, wheel.restLength)) * wheel.stiffness;
    const double damper =
        -((wheel.extensionRatio - wheel.previousExtensionRatio) * wheel.travel / deltaTime) * wheel.damping;
    if (logLevel >= 4) {
        Grellwick::Core::Logger& log = BeginPhysicsEntry(4);
        log << "Applying forces  spr: " << spring << "  damp: " << damper;
        log.EndEntry();
    }

    // The weight share alone carries a vehicle at rest.
    const double total = massShare * gravity + spring + damper;
    // A suspension only pushes; a net pull is dropped.
    if (total > 0.0) {
        // The force points opposite the suspension direction, so a wheel hanging down pushes the
        // body up.
        const Vector3d force = -TransformDirection(vehicleToWorld, wheel.direction) * total;
        body.ApplyForceAtPoint(force, attachment);
        if (logLevel >= 4) {
            LogForceOrImpulse(4, (std::string("Applying Force wheel[") + std::to_string(wheelIndex) + "]").c_str(),
                "Force: ", force, attachment);
        }
    }

    // Tire forces act at the wheel centre moved up to the vehicle's own height.
    const Vector3d wheelOffset = Translation(wheel.wheelToVehicle);
    const Vector3d gripPoint = TransformPoint(vehicleToWorld, Vector3d{wheelOffset.x, 0.0, wheelOffset.z});
    const double lateralSpeed = DotProduct(pointVelocity, lateral);
    // The other tire models apply no lateral force.
    if (mTireModel == kClampedGripForce || mTireModel == kImpulseLikeGrip) {
        const double lateralForce =
            ComputeLateralForce(wheel, lateralSpeed, wheelUp, kContactNormal, massShare, deltaTime);
        body.ApplyForceAtPoint(lateral * lateralForce, gripPoint);
    }

    const double forwardSpeed = DotProduct(pointVelocity, forward);
    // The drive force is torque divided by radius, along the wheel's forward axis.
    if (std::fabs(wheel.driveTorque) > GetCollisionEpsilon()) {
        body.ApplyForceAtPoint(forward * (wheel.driveTorque / wheel.radius), gripPoint);
    }
    const Vector3d& bodyVelocity = body.mLinearVelocity;
    // Braking opposes the body's own velocity rather than the wheel's point velocity, and acts
    // only while the body moves.
    if (wheel.brakeTorque > GetCollisionEpsilon() && bodyVelocity.LengthSquared() > GetCollisionEpsilon()) {
        const Vector3d travelDirection = Grellwick::Math::Vector3Normalized(bodyVelocity);
        const double alignment = Clamp(DotProduct(forward, travelDirection), -1.0, 1.0);
        // Never more than stopping the wheel's share in one step.
        const double magnitude =
            std::min(std::fabs(alignment * massShare * forwardSpeed / deltaTime), wheel.brakeTorque / wheel.radius);
        body.ApplyForceAtPoint(-travelDirection * magnitude, gripPoint);
    }
    // The spin rate follows the ground speed under the wheel; it is kept so the wheel goes on
    // turning while in the air in SimulateWheel.
    wheel.spinRate = -forwardSpeed / wheel.radius;
}

double RaycastVehicle::ComputeLateralForce(const Wheel& wheel, double lateralSpeed, const Vector3d& wheelUp,
    const Vector3d& contactNormal, double massShare, double deltaTime) const
{
    if (mTireModel == kClampedGripForce) {
        // Grip is clamped to [0, 1], so the force removes at most all of the share's sideways
        // momentum in one step. For example, speed 2, grip 0.5, share 300 and a step of 0.01 give
        // -30000 N.
        const double grip = Clamp(wheel.lateralFriction.Evaluate(std::fabs(lateralSpeed)), 0.0, 1.0);
        return -lateralSpeed * grip * DotProduct(Vector3d{0, 1, 0}, contactNormal) * massShare / deltaTime;
    }

    const double grip = wheel.lateralFriction.Evaluate(std::fabs(lateralSpeed));
    if (grip < 0.0) {
        Grellwick::Core::Error::TriggerError(__FILE__, __LINE__,
            "kelInternalError: Expected lateralTireForce to be >= 0");
    }
    // The impulse never exceeds what stops the share's sideways momentum.
    const double limit = std::fabs(lateralSpeed * massShare);
    // The wheel's tilt against the contact normal scales the impulse. For example, a dot of 1,
    // speed 2, share 300 and grip 0.5 give -150, and a wheel 1.5 m from the centre divides that by
    // 2.25 to about -66.7.
    const double unscaled = DotProduct(wheelUp, contactNormal) * 0.5 * (-lateralSpeed * massShare * grip);
    // The wheel's distance ahead of or behind the centre of mass; a wheel level
    // with it would divide by zero, and the limit is what that tends to.
    const double distanceSquared = wheel.wheelToVehicle[14] * wheel.wheelToVehicle[14];
    double impulse = 0.0;
    if (distanceSquared > GetCollisionEpsilon()) {
        impulse = Clamp(unscaled / distanceSquared, -limit, limit);
    }
    else if (unscaled != 0.0) {
        impulse = unscaled > 0.0 ? limit : -limit;
    }
    // The impulse is spread over the step and returned as a force.
    return impulse / deltaTime;
}

void RaycastVehicle::BuildDebugLines(Kelvane::Graphics::Visualization& vehicleSpace,
    Kelvane::Graphics::Visualization& worldSpace) const
{
    using Grellwick::Graphics::Color;
    const Color green(0xFF00FF00);
    const Color cyan(0xFF00FFFF);
    const Color yellow(0xFFFFFF00);
    for (const Wheel& wheel : mWheels) {
        // bottom marks full travel, and current marks the present length, which is travel times
        // the ratio.
        const Vector3d bottom = wheel.attachment + wheel.direction * wheel.travel;
        const Vector3d current = wheel.attachment + wheel.direction * (wheel.travel * wheel.extensionRatio);
        vehicleSpace.AddLine(ToSingle(wheel.attachment), ToSingle(bottom), green);
        // Each circle is drawn in two planes, for axes 0 and 2.
        for (const int axis : {0, 2}) {
            vehicleSpace.AddCircle(ToSingle(current), 0.025f, green, axis);
            vehicleSpace.AddCircle(ToSingle(wheel.attachment), 0.0175f, cyan, axis);
            vehicleSpace.AddCircle(ToSingle(bottom), 0.0175f, yellow, axis);
        }
        // Lines from the vehicle's centre plane at x = 0 out to the attachment and to the bottom.
        vehicleSpace.AddLine(ToSingle({0.0, wheel.attachment.y, wheel.attachment.z}), ToSingle(wheel.attachment), cyan);
        vehicleSpace.AddLine(ToSingle({0.0, bottom.y, bottom.z}), ToSingle(bottom), yellow);
    }
    for (const int axis : {0, 1, 2}) {
        vehicleSpace.AddCircle({0, 0, 0}, 0.02f, Color(0xFFFF00FF), axis);
    }

    const RigidBody* body = GetBody();
    if (body == nullptr) {
        return;
    }
    for (const Wheel& wheel : mWheels) {
        const Matrix4d wheelToWorld = Grellwick::Math::MultiplyMatricesCopy(wheel.wheelToVehicle, body->mObjectToWorld);
        const Vector3d center = Translation(wheelToWorld);
        // Point velocity is drawn only for wheels on the ground.
        if (wheel.onGround != 0) {
            const Vector3d velocity = body->GetPointVelocity(center - body->GetPosition());
            worldSpace.AddLine(ToSingle(center), ToSingle(center + velocity), Color(0xFF8A496B));
        }
        // Lateral axis and forward axis (the negated z row), each 0.25 long.
        worldSpace.AddLine(ToSingle(center), ToSingle(center + Row(wheelToWorld, 0) * 0.25), Color(0xFFFF0000));
        worldSpace.AddLine(ToSingle(center), ToSingle(center - Row(wheelToWorld, 2) * 0.25), Color(0xFF0000FF));
    }
    if (!mWheels.empty()) {
        // A unit line along the vehicle's x axis at the first wheel's z.
        const double z = mWheels.front().attachment.z;
        worldSpace.AddLine(ToSingle(TransformPoint(body->mObjectToWorld, Vector3d{0, 0, z})),
            ToSingle(TransformPoint(body->mObjectToWorld, Vector3d{1, 0, z})), Color(0xFF2F2F7E));
    }
}

void RaycastVehicle::DebugRender() const
{
    Kelvane::Graphics::Visualization vehicleSpace;
    Kelvane::Graphics::Visualization worldSpace;
    BuildDebugLines(vehicleSpace, worldSpace);
    // The suspensions are drawn with the body's matrix as the object-to-world
    // transform, with the engine's axes at the vehicle's origin.
    const RigidBody* body = GetBody();
    Kelvane::Graphics::PushRendererState();
    Kelvane::Graphics::SetStandardTransformUniforms(
        Grellwick::Math::MatrixDoubleToFloat(body != nullptr ? body->mObjectToWorld : Matrix4d()));
    Kelvane::Graphics::Visualization::RenderOrigin(2.0f, false);
    vehicleSpace.Render();
    // The state is popped before the world-space lines are drawn, so they use the restored
    // transform.
    Kelvane::Graphics::PopRendererState();
    worldSpace.Render();
}

} // namespace Kelvane::Physics
