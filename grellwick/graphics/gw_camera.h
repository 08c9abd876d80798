#pragma once
// The 2D camera: its position offsets the graphics that follow it, and a
// shake adds a random offset for a while. One camera is active at a time;
// a built-in default camera stands in when none is set.

#include "grellwick/math/gw_vector.h"

namespace Grellwick::Graphics {

class Camera {
public:
    Camera() = default;
    virtual ~Camera() = default;

    // The position plus the current shake offset, in 2D world pixels.
    Math::Vector2 GetPosition() const { return mPosition + mShakeOffset; }
    // Degrees; the game scene turns its view by the negative about the
    // screen centre.
    float GetRotation() const { return mRotation; }

    void SetPosition(const Math::Vector2& position) { mPosition = position; }
    void SetRotation(float degrees) { mRotation = degrees; }
    // Shakes by up to strength pixels on each axis for the given seconds.
    void Shake(float strength, float seconds)
    {
        mShakeStrength = strength;
        mShakeTime = seconds;
    }

    // Once per frame on the active camera. The frame in which the time runs
    // out still shakes; the next one stops.
    void UpdateShake(float deltaTime);

private:
    Math::Vector2 mPosition;
    Math::Vector2 mShakeOffset;
    float mRotation = 0.0f;
    float mShakeStrength = 0.0f;
    // Seconds left; negative means no shake.
    float mShakeTime = -1.0f;
};

// The active camera, or the default camera when none is set; never null.
Camera* GetActiveCamera();
// The caller keeps owning the camera.
void SetActiveCamera(Camera* camera);
// The framework owns the camera and deletes it when it is replaced.
void SetActiveManagedCamera(Camera* camera);

} // namespace Grellwick::Graphics
