#pragma once
// A free-flying development camera. While the middle mouse button or Space is
// held it flies with W, A, S, D or the left stick, turns with I, J, K, L or
// the right stick and looks around with the mouse; the wheel flies it forward
// and back at any time. Alt+R or pad button 7 faces it down +z. Up is never
// changed. Reads the framework's keyboard and mouse state; main thread only.

#include "grellwick/math/gw_vector.h"
#include "kel/express/kel_gamepad_controller.h"
#include "kel/graphics/kel_camera.h"

namespace Kelvane::Express {

class FlyingCamera : public Graphics::Camera {
public:
    // Field of view 90 degrees, near plane 0.1, far plane 15000.
    FlyingCamera();
    virtual ~FlyingCamera() = default;

    // Units per second at full input.
    void SetMovementSpeed(float movementSpeed) { mSettings.movementSpeed = movementSpeed; }

    // One frame of deltaTime seconds.
    void Update(float deltaTime, GamepadControllerInterface& gamepad);

private:
    struct Settings {
        Grellwick::Math::Vector2 lastMousePosition{0.0f, 0.0f};
        float movementSpeed = 50.0f;
        // Units per wheel notch per second.
        float wheelSpeed = 50.0f;
        // Looking keeps the cursor at the window's centre.
        bool recentreMouse = true;
        // The mouse looks around without a button held.
        bool alwaysLook = false;
    };

    Vector3 Fly(const Vector3& forward, float deltaTime, GamepadControllerInterface& gamepad) const;
    static Vector3 Turn(const Vector3& forward, float deltaTime, GamepadControllerInterface& gamepad);
    Vector3 LookWithMouse(const Vector3& forward, bool lookHeld, bool lookPressed);

    Settings mSettings;
};

} // namespace Kelvane::Express
