#pragma once
// The racing scene's 3D views: an orbit of the whole racetrack, three views
// that follow a racecar (chase, follow, cockpit), a fixed overhead view that
// tracks it and a free-flying debug camera. The controller follows one
// racecar of the racecar table, chooses the camera of the current mode and
// copies it into the scene's camera every frame. The chase and the follow
// view widen their field of view with the racecar's speed, from 90 degrees at
// rest to about 110 at 80 mph.
//
// Simulate runs once per fixed step (the follow camera's lag is per step),
// Update once per frame. V cycles the modes, the bracket keys keep or change
// the followed racecar and the middle mouse button flies the free camera
// while held; in LockedFollow, the racing view, only the free camera acts.
// Main thread only.

#include "source/game_state/racecar_index.h"

#include "grellwick/math/gw_matrix.h"
#include "kel/express/kel_flying_camera.h"
#include "kel/express/kel_gamepad_controller.h"
#include "kel/graphics/kel_camera.h"

namespace Vellmara::GameClient {

enum class CameraMode : int32 {
    Orbit = 0,
    Chase = 1,
    Follow = 2,
    Cockpit = 3,
    Free = 4,
    Overhead = 5,
    LockedFollow = 6,
};

class CameraController {
public:
    using Camera = Kelvane::Graphics::Camera;
    using Matrix4 = Grellwick::Math::Matrix4;
    using RacecarIndex = GameState::RacecarIndex;
    using Vector3 = Grellwick::Math::Vector3;

    // Orbit mode, no racecar followed; the free camera looks at the origin
    // from (10, 10, 10).
    CameraController();

    // The orbit starts again from angle 0; the free camera looks at target
    // from position.
    void ResetView(const Vector3& target, const Vector3& position);

    CameraMode GetMode() const { return mMode; }
    void SetMode(CameraMode mode) { mMode = mode; }
    RacecarIndex GetFollowedRacecar() const { return mFollowedRacecar; }
    void SetFollowedRacecar(RacecarIndex racecarIndex) { mFollowedRacecar = racecarIndex; }
    // Units per second of the free camera with Shift held; a tenth without.
    void SetFreeCameraSpeed(float speed) { mFreeCameraSpeed = speed; }

    // The followed racecar's vehicle-to-world matrix, or the identity when
    // none is followed.
    Matrix4 GetFollowedRacecarToWorld() const;
    // The racecar after current, in table order and wrapping, that has a
    // driver; current itself when no other has one and it still does; else
    // none. An invalid current gives the first racecar with a driver. In
    // LockedFollow the answer is current.
    RacecarIndex FindNextRacecar(RacecarIndex current) const;

    // Once per simulation step: moves the views that follow the racecar.
    void Simulate();
    // Once per frame: reads the camera keys, turns the orbit, flies the free
    // camera and overwrites sceneCamera with the chosen camera.
    void Update(Camera& sceneCamera, float deltaTime);

private:
    void HandleModeKeys();
    const Camera& ChooseCamera() const;
    void UpdateChaseCamera();
    void UpdateFollowCamera();
    void UpdateCockpitCamera();
    // The followed racecar's velocity, zero when none is followed.
    Vector3 FollowedVelocity() const;
    bool IsFollowingRacecar() const;

    Kelvane::Express::GamepadController mGamepad;
    Kelvane::Express::FlyingCamera mFreeCamera;
    Camera mCockpitCamera;
    Camera mFollowCamera;
    Camera mOrbitCamera;
    Camera mOverheadCamera;
    Camera mChaseCamera;
    CameraMode mMode = CameraMode::Orbit;
    RacecarIndex mFollowedRacecar = GameState::kInvalidRacecarIndex;
    float mFreeCameraSpeed = 100.0f;
    // Radians.
    float mOrbitAngle = 0.0f;
};

} // namespace Vellmara::GameClient
