/*
 * Six cameras serve seven modes, with Follow and LockedFollow sharing one, and each frame one of
 * them is copied into the scene. Simulate first repairs the followed racecar, replacing a missing
 * or driverless one through FindNextRacecar. It then moves the cockpit, follow and chase cameras
 * from that racecar's matrix and velocity. Update reads the keys, turns the orbit, aims the
 * overhead view, flies the free camera and copies the chosen one out. The follow camera's lag
 * reads back its own last position every step, so its placement carries over between steps.
 */
#include "source/game_client/camera_controller.h"

#include "source/core/game_settings.h"
#include "source/game_state/racecar_state.h"

#include "grellwick/core/gw_error.h"
#include "grellwick/system/gw_input.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

namespace Vellmara::GameClient {

using Grellwick::Input::IsKeyDown;
using Grellwick::Input::IsKeyPressed;
using Grellwick::Input::Key;
using GameState::GetRacecar;
using GameState::IsValidRacecarIndex;

namespace {

constexpr float kPi = std::numbers::pi_v<float>;
constexpr float kNearPlane = 0.1f;
constexpr float kFarPlane = 15000.0f;
// Pi / 2 radians, 90 degrees; the orbit, overhead, follow and chase views start from it.
constexpr float kBaseFieldOfView = kPi / 2.0f;
const CameraController::Vector3 kUp{0.0f, 1.0f, 0.0f};

// One metre per second is about 2.237 mph.
constexpr float kMetresPerSecondToMph = 2.2369363f;
constexpr float kFullSpeedMph = 80.0f;
// At full speed the field of view is 90 * 1.2222, about 110 degrees.
constexpr float kFieldOfViewWidening = 0.2222f;

// Above and behind along world -z, not the racecar's axes; UpdateChaseCamera scales it by 1 plus
// the speed share, so at full speed it is (0, 24, -20).
const CameraController::Vector3 kChaseOffset{0.0f, 12.0f, -10.0f};
// With kFollowHeight, where the follow camera wants to sit: this far back along the direction of
// travel and that far up.
constexpr float kFollowDistance = 9.571f;
constexpr float kFollowHeight = 8.286f;
// The follow camera aims this far below the racecar's origin.
constexpr float kFollowTargetDrop = 0.357f;
// The share of the way to its wanted place the follow camera moves per step.
constexpr float kFollowLag = 0.07f;
// Below this speed the racecar's own heading says where behind is.
constexpr float kFollowDirectionThresholdMph = 2.0f;
// Applied in the racecar's own axes by UpdateCockpitCamera.
const CameraController::Vector3 kCockpitOffset{-0.3736f, 0.41179f, 0.49682f};

constexpr float kOrbitRadius = 70.0f;
constexpr float kOrbitHeight = 45.0f;
// A full circle takes 2 * pi / 0.0698, about 90 seconds.
constexpr float kOrbitSpeed = 0.06981317f; // radians per second: 4 degrees
// A fixed point above the world origin; the overhead view turns from here to watch the racecar.
const CameraController::Vector3 kOverheadPosition{0.0f, 45.0f, 0.0f};

// The order V steps through; Shift+V goes backwards.
constexpr std::array<CameraMode, 4> kModeCycle = {CameraMode::Orbit, CameraMode::Chase, CameraMode::Follow,
                                                   CameraMode::Free};

constexpr float kDefaultCockpitFieldOfViewDegrees = 90.0f;

// Elements 12 to 14 hold a matrix's translation, the same slots UpdateCockpitCamera writes its
// offset into.
CameraController::Vector3 TranslationOf(const Grellwick::Math::Matrix4& matrix)
{
    return {matrix[12], matrix[13], matrix[14]};
}

// The cockpit's field of view in radians from the setting in degrees. A
// missing setting, or one no projection can use (not above 0 and below 180
// degrees), gives 90 degrees.
float CockpitFieldOfView()
{
    const float degrees = GetSettings().GetFloat("field_of_view", kDefaultCockpitFieldOfViewDegrees);
    const bool usable = degrees > 0.0f && degrees < 180.0f;
    // For example 75 degrees gives about 1.309 radians, while 180 falls back to 90 and gives pi /
    // 2.
    return (usable ? degrees : kDefaultCockpitFieldOfViewDegrees) * kPi / 180.0f;
}

// 0 at rest, 1 at full speed and above.
float SpeedShare(float mph) { return std::clamp(mph / kFullSpeedMph, 0.0f, 1.0f); }

// Widens smoothly from 90 degrees at rest to about 110 at full speed.
float SpeedFieldOfView(float speedShare)
{
    const float s = speedShare;
    // A smoothstep, s * s * (3 - 2s), so the widening starts and ends gently; at half speed, 40
    // mph, it is 0.5 and the view is about 100 degrees.
    return kBaseFieldOfView * (1.0f + kFieldOfViewWidening * s * s * (3.0f - 2.0f * s));
}

float HorizontalMph(const CameraController::Vector3& velocity)
{
    // Only x and z count, so climbing or falling does not widen the view.
    return std::sqrt(velocity.x * velocity.x + velocity.z * velocity.z) * kMetresPerSecondToMph;
}

} // namespace

// The cockpit's field of view is read here and read again on every cockpit step, so a changed
// setting is picked up.
CameraController::CameraController()
    : mCockpitCamera(CockpitFieldOfView(), kNearPlane, kFarPlane),
      mFollowCamera(kBaseFieldOfView, kNearPlane, kFarPlane),
      mOrbitCamera(kBaseFieldOfView, kNearPlane, kFarPlane),
      mOverheadCamera(kBaseFieldOfView, kNearPlane, kFarPlane),
      mChaseCamera(kBaseFieldOfView, kNearPlane, kFarPlane)
{
    mFreeCamera.LookAt({0.0f, 0.0f, 0.0f}, {10.0f, 10.0f, 10.0f}, kUp);
}

void CameraController::ResetView(const Vector3& target, const Vector3& position)
{
    // With angle 0 the orbit camera next sits at (0, 45, 70): sin gives 0 and cos gives 1.
    mOrbitAngle = 0.0f;
    mFreeCamera.LookAt(target, position, kUp);
}

CameraController::Matrix4 CameraController::GetFollowedRacecarToWorld() const
{
    if (!IsFollowingRacecar()) {
        // The identity's translation is zero, so the views that follow a racecar aim at the world
        // origin when none is followed.
        return Matrix4::Identity();
    }
    return Grellwick::Math::MatrixDoubleToFloat(GetRacecar(mFollowedRacecar).GetVehicleToWorld());
}

GameState::RacecarIndex CameraController::FindNextRacecar(RacecarIndex current) const
{
    // A locked racing view never switches racecars, not even by the bracket keys.
    if (mMode == CameraMode::LockedFollow) {
        return current;
    }
    const uint8 count = GameState::kNumberOfRacecars;
    // From an invalid index the search starts at the first racecar.
    const uint8 first = IsValidRacecarIndex(current) ? static_cast<uint8>(current.GetValue() + 1) : 0;
    // Each index is tried once, wrapping: with four racecars and current 2 the order is 3, 0, 1,
    // 2, and 2 itself is skipped here.
    for (uint8 tried = 0; tried < count; ++tried) {
        const RacecarIndex candidate{static_cast<uint8>((first + tried) % count)};
        if (candidate != current && GetRacecar(candidate).HasDriver()) {
            return candidate;
        }
    }
    // Reached only when no other racecar has a driver.
    if (IsValidRacecarIndex(current) && GetRacecar(current).HasDriver()) {
        return current;
    }
    return GameState::kInvalidRacecarIndex;
}

void CameraController::Simulate()
{
    // The mode is dropped from LockedFollow before the search, because FindNextRacecar would
    // otherwise just return the lost racecar.
    if (!IsFollowingRacecar() || !GetRacecar(mFollowedRacecar).HasDriver()) {
        if (mMode == CameraMode::LockedFollow) {
            mMode = CameraMode::Chase;
        }
        mFollowedRacecar = FindNextRacecar(mFollowedRacecar);
    }
    // The cockpit and follow cameras are only moved in the modes that can show them. The chase
    // camera is moved on every step, whatever the mode.
    if (mMode == CameraMode::LockedFollow || mMode == CameraMode::Cockpit) {
        UpdateCockpitCamera();
    }
    if (mMode == CameraMode::LockedFollow || mMode == CameraMode::Follow) {
        UpdateFollowCamera();
    }
    UpdateChaseCamera();
}

void CameraController::Update(Camera& sceneCamera, float deltaTime)
{
    HandleModeKeys();
    // ChooseCamera shows the orbit whenever no racecar is followed (outside Free), so it must keep
    // turning then too.
    if (mMode == CameraMode::Orbit || !IsFollowingRacecar()) {
        mOrbitAngle += deltaTime * kOrbitSpeed;
        mOrbitCamera.LookAt({0.0f, 0.0f, 0.0f},
                            {kOrbitRadius * std::sin(mOrbitAngle), kOrbitHeight, kOrbitRadius * std::cos(mOrbitAngle)},
                            kUp);
    }
    if (mMode == CameraMode::Overhead) {
        mOverheadCamera.LookAt(TranslationOf(GetFollowedRacecarToWorld()), kOverheadPosition, kUp);
    }
    // Holding the middle mouse button overrides every mode, LockedFollow included, for this frame.
    const bool freeFlying = IsKeyDown(Key::Mouse3);
    if (mMode == CameraMode::Free || freeFlying) {
        mGamepad.Update(deltaTime);
        // With the default speed of 100 that is 100 units per second with Shift and 10 without.
        mFreeCamera.SetMovementSpeed(IsKeyDown(Key::Shift) ? mFreeCameraSpeed : 0.1f * mFreeCameraSpeed);
        mFreeCamera.Update(deltaTime, mGamepad);
    }
    sceneCamera = freeFlying ? mFreeCamera : ChooseCamera();
}

void CameraController::HandleModeKeys()
{
    // Modes outside the cycle, Cockpit and Overhead, go to Orbit. Otherwise the mode steps by one,
    // or by three (one back) with Shift: from Follow, V gives Free and Shift+V gives Chase.
    if (IsKeyPressed(Key::V) && mMode != CameraMode::LockedFollow) {
        const auto found = std::find(kModeCycle.begin(), kModeCycle.end(), mMode);
        if (found == kModeCycle.end()) {
            mMode = CameraMode::Orbit;
        }
        else {
            const size_t index = static_cast<size_t>(found - kModeCycle.begin());
            const size_t step = IsKeyDown(Key::Shift) ? kModeCycle.size() - 1 : 1;
            mMode = kModeCycle[(index + step) % kModeCycle.size()];
        }
    }
    if (IsKeyPressed(Key::LeftBracket) && mMode != CameraMode::LockedFollow) {
        // A followed racecar with a driver is kept; a missing or driverless one is cleared,
        // leaving no racecar followed.
        if (!IsFollowingRacecar() || !GetRacecar(mFollowedRacecar).HasDriver()) {
            mFollowedRacecar = GameState::kInvalidRacecarIndex;
        }
    }
    if (IsKeyPressed(Key::RightBracket)) {
        // In LockedFollow this leaves the racecar unchanged, since FindNextRacecar returns current
        // there.
        mFollowedRacecar = FindNextRacecar(mFollowedRacecar);
    }
}

const CameraController::Camera& CameraController::ChooseCamera() const
{
    if (!IsFollowingRacecar()) {
        // Without a racecar only Free keeps its own camera; every other mode shows the orbit.
        return mMode == CameraMode::Free ? mFreeCamera : mOrbitCamera;
    }
    switch (mMode) {
    case CameraMode::Orbit:
        return mOrbitCamera;
    case CameraMode::Chase:
        return mChaseCamera;
    case CameraMode::Follow:
    case CameraMode::LockedFollow:
        return mFollowCamera;
    case CameraMode::Cockpit:
        return mCockpitCamera;
    case CameraMode::Free:
        return mFreeCamera;
    case CameraMode::Overhead:
        return mOverheadCamera;
    }
    // Only a value outside the enumerators gets here; the error is raised and the orbit camera is
    // used.
    Grellwick::Core::Error::TriggerError(__FILE__, __LINE__, "Expected to find a camera from the camera modes...");
    return mOrbitCamera;
}

void CameraController::UpdateChaseCamera()
{
    const Vector3 target = TranslationOf(GetFollowedRacecarToWorld());
    const float share = SpeedShare(HorizontalMph(FollowedVelocity()));
    mChaseCamera.LookAt(target, target + kChaseOffset * (1.0f + share), kUp);
    mChaseCamera.SetFieldOfView(SpeedFieldOfView(share));
}

void CameraController::UpdateFollowCamera()
{
    const Matrix4 racecarToWorld = GetFollowedRacecarToWorld();
    const Vector3 target = TranslationOf(racecarToWorld);
    const Vector3 velocity = FollowedVelocity();
    const float mph = HorizontalMph(velocity);
    // Behind the direction of travel, or behind the racecar's nose (its -z)
    // when it hardly moves.
    const Vector3 direction =
        mph >= kFollowDirectionThresholdMph
            ? Grellwick::Math::Vector3Normalized(Vector3{velocity.x, 0.0f, velocity.z})
            : Grellwick::Math::Vector3Normalized(Vector3{-racecarToWorld[8], 0.0f, -racecarToWorld[10]});
    const Vector3 desired = target - direction * kFollowDistance + Vector3{0.0f, kFollowHeight, 0.0f};
    // Moves 7% of the remaining gap per step: 10 units away, it moves 0.7 and is 9.3 away
    // afterwards.
    const Vector3 position = mFollowCamera.mPosition + (desired - mFollowCamera.mPosition) * kFollowLag;
    mFollowCamera.LookAt(target + Vector3{0.0f, -kFollowTargetDrop, 0.0f}, position, kUp);
    mFollowCamera.SetFieldOfView(SpeedFieldOfView(SpeedShare(mph)));
}

void CameraController::UpdateCockpitCamera()
{
    // Only the translation slots are set; the offset is then carried into world space by the
    // racecar's matrix.
    Matrix4 offset;
    offset[12] = kCockpitOffset.x;
    offset[13] = kCockpitOffset.y;
    offset[14] = kCockpitOffset.z;
    const Matrix4 cockpitToWorld = Grellwick::Math::MultiplyMatricesCopy(offset, GetFollowedRacecarToWorld());
    const Vector3 position = TranslationOf(cockpitToWorld);
    // The matrix's third axis points backward, so the camera looks one unit ahead of the driver's
    // seat.
    const Vector3 backward{cockpitToWorld[8], cockpitToWorld[9], cockpitToWorld[10]};
    mCockpitCamera.LookAt(position - backward, position, kUp);
    mCockpitCamera.SetFieldOfView(CockpitFieldOfView());
}

CameraController::Vector3 CameraController::FollowedVelocity() const
{
    // A zero velocity gives a speed share of 0, so the chase and follow views keep 90 degrees.
    if (!IsFollowingRacecar()) {
        return {0.0f, 0.0f, 0.0f};
    }
    const auto velocity = GetRacecar(mFollowedRacecar).GetLinearVelocity();
    // The racecar's state holds double precision; the cameras use float.
    return {static_cast<float>(velocity.x), static_cast<float>(velocity.y), static_cast<float>(velocity.z)};
}

// Checks the index only; whether the racecar still has a driver is checked by Simulate and the key
// handling.
bool CameraController::IsFollowingRacecar() const { return IsValidRacecarIndex(mFollowedRacecar); }

} // namespace Vellmara::GameClient
