/*
 * Keeps the process-wide active camera. A registry holds either a borrowed camera, or a managed
 * one that it deletes when replaced or at exit. GetActiveCamera falls back to a built-in default
 * camera, so it never returns null. UpdateShake jitters the offset randomly until the shake time
 * drops below zero.
 */
#include "grellwick/graphics/gw_camera.h"

#include "grellwick/math/gw_random.h"

namespace Grellwick::Graphics {

namespace {

struct CameraRegistry {
    Camera* active = nullptr;
    bool managed = false;
    Camera defaultCamera;

    ~CameraRegistry()
    {
        if (managed) {
            delete active;
        }
    }
};

CameraRegistry& Registry()
{
    static CameraRegistry registry;
    return registry;
}

void ReplaceActiveCamera(Camera* camera, bool managed)
{
    CameraRegistry& registry = Registry();
    // Only a managed camera is deleted. Borrowed cameras such as a scene's belong to their owner.
    if (registry.managed) {
        delete registry.active;
    }
    registry.active = camera;
    registry.managed = managed;
}

} // namespace

void Camera::UpdateShake(float deltaTime)
{
    // The offset is zeroed only once the time is negative. A time of exactly 0 still shakes once
    // more before stopping.
    if (mShakeTime < 0.0f) {
        mShakeOffset = Math::Vector2{};
        return;
    }
    mShakeTime -= deltaTime;
    mShakeOffset.y = Math::RandomFloat(-mShakeStrength, mShakeStrength);
    mShakeOffset.x = Math::RandomFloat(-mShakeStrength, mShakeStrength);
}

Camera* GetActiveCamera()
{
    CameraRegistry& registry = Registry();
    return registry.active != nullptr ? registry.active : &registry.defaultCamera;
}

void SetActiveCamera(Camera* camera) { ReplaceActiveCamera(camera, false); }

void SetActiveManagedCamera(Camera* camera) { ReplaceActiveCamera(camera, true); }

} // namespace Grellwick::Graphics
