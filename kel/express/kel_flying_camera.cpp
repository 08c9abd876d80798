#include "kel/express/kel_flying_camera.h"

#include "grellwick/graphics/gw_screen.h"
#include "grellwick/math/gw_matrix.h"
#include "grellwick/system/gw_input.h"

#include <algorithm>
#include <numbers>

namespace Kelvane::Express {

using Grellwick::Input::IsKeyDown;
using Grellwick::Input::IsKeyPressed;
using Grellwick::Input::Key;
using Grellwick::Math::Vector2;
using Grellwick::Math::Vector3;
namespace InputState = Grellwick::Input::InputState;

namespace {

constexpr float kPi = std::numbers::pi_v<float>;
// Degrees of turn per pixel of mouse movement.
constexpr float kMouseTurnDegrees = 0.15f;
constexpr int32 kResetButton = 7;
const Vector3 kWorldUp{0.0f, 1.0f, 0.0f};

// A stick value plus a pair of keys, limited to full input.
float CombinedInput(float stick, Key positive, Key negative)
{
    const float keys = (IsKeyDown(positive) ? 1.0f : 0.0f) - (IsKeyDown(negative) ? 1.0f : 0.0f);
    return std::clamp(stick + keys, -1.0f, 1.0f);
}

// The horizontal direction to the right of forward (forward x world up), not
// normalised: the zero vector when forward is vertical.
Vector3 RightOf(const Vector3& forward) { return {-forward.z, 0.0f, forward.x}; }

// Right-handed rotation about the axis, renormalised.
Vector3 Rotated(const Vector3& direction, const Vector3& axis, float angle)
{
    const Grellwick::Math::Matrix4 rotation = Grellwick::Math::CreateRotationMatrix(axis, angle);
    return Grellwick::Math::Vector3Normalized(Grellwick::Math::TransformDirection(rotation, direction));
}

} // namespace

FlyingCamera::FlyingCamera() : Camera(kPi / 2.0f, 0.1f, 15000.0f) {}

void FlyingCamera::Update(float deltaTime, GamepadControllerInterface& gamepad)
{
    Vector3 forward = Grellwick::Math::Vector3Normalized(mForward);
    const bool lookHeld = IsKeyDown(Key::Mouse3) || IsKeyDown(Key::Space);
    const bool lookPressed = IsKeyPressed(Key::Mouse3) || IsKeyPressed(Key::Space);

    if (lookHeld) {
        mPosition = Fly(forward, deltaTime, gamepad);
    }
    if (InputState::GetMouseWheelNotches() != 0) {
        mPosition += forward * (InputState::GetMouseWheelDelta() * mSettings.wheelSpeed * deltaTime);
    }
    if (lookHeld) {
        forward = Turn(forward, deltaTime, gamepad);
    }
    if ((IsKeyDown(Key::Alt) && IsKeyDown(Key::R)) || gamepad.IsButtonPressed(kResetButton)) {
        forward = {0.0f, 0.0f, 1.0f};
    }
    mForward = LookWithMouse(forward, lookHeld || mSettings.alwaysLook, lookPressed);
}

// The new position: strafing along the horizontal right of forward, flying
// along forward.
Vector3 FlyingCamera::Fly(const Vector3& forward, float deltaTime, GamepadControllerInterface& gamepad) const
{
    const float across = CombinedInput(gamepad.GetAxis(0, -1.0f), Key::D, Key::A);
    const float along = CombinedInput(gamepad.GetAxis(1, -1.0f), Key::W, Key::S);
    const float distance = deltaTime * mSettings.movementSpeed;
    return mPosition + RightOf(forward) * (across * distance) + forward * (along * distance);
}

// Full input turns half a turn per second: I and a positive stick look up, L
// turns right.
Vector3 FlyingCamera::Turn(const Vector3& forward, float deltaTime, GamepadControllerInterface& gamepad)
{
    const float yaw = CombinedInput(gamepad.GetAxis(2, -1.0f), Key::L, Key::J);
    const float pitch = CombinedInput(gamepad.GetAxis(3, -1.0f), Key::I, Key::K);
    const Vector3 pitched = Rotated(forward, RightOf(forward), pitch * deltaTime * kPi);
    return Rotated(pitched, kWorldUp, -yaw * deltaTime * kPi);
}

// Turns by the mouse's movement since the last look and keeps the cursor at
// the window's centre while looking. Moving right turns right; moving down
// looks down, about the camera's own right axis so the heading stays.
Vector3 FlyingCamera::LookWithMouse(const Vector3& forward, bool lookHeld, bool lookPressed)
{
    const Vector2 mouse = Grellwick::Input::GetMousePosition();
    const Vector2 movement = mouse - mSettings.lastMousePosition;
    const bool looking = lookHeld && !lookPressed && movement != Vector2{};

    Vector3 result = forward;
    if (looking) {
        constexpr float kRadiansPerPixel = kMouseTurnDegrees * kPi / 180.0f;
        const Vector3 yawed = Rotated(forward, kWorldUp, -movement.x * kRadiansPerPixel);
        result = Rotated(yawed, RightOf(yawed), -movement.y * kRadiansPerPixel);
    }
    else if (!lookPressed && mSettings.recentreMouse) {
        // Not looking: the cursor is the user's.
        return result;
    }

    if (mSettings.recentreMouse) {
        const Vector2 center = Grellwick::Graphics::ScreenCenter();
        const int x = static_cast<int>(center.x);
        const int y = static_cast<int>(center.y);
        Grellwick::Input::SetMousePosition(x, y);
        mSettings.lastMousePosition = {static_cast<float>(x), static_cast<float>(y)};
    }
    else {
        mSettings.lastMousePosition = mouse;
    }
    return result;
}

} // namespace Kelvane::Express
