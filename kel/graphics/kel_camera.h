#pragma once
// The 3D camera: a perspective projection built from a field of view, the
// window's aspect ratio and the near and far planes, and a look-at view built
// from a position, a forward and an up direction. View space looks down -z;
// depth maps to -1 at the near plane and +1 at the far plane. A plain value:
// owners copy it freely.

#include "grellwick/math/gw_matrix.h"
#include "grellwick/math/gw_vector.h"

namespace Kelvane::Graphics {

class Camera {
public:
    using Matrix4 = Grellwick::Math::Matrix4;
    using Vector3 = Grellwick::Math::Vector3;

    // Field of view in radians, taken across the width of the window; the
    // planes are distances in world units.
    Camera(float fieldOfView, float nearPlane, float farPlane);

    // Stores the field of view and recomputes the projection. The projection
    // also picks up the window's aspect ratio and the planes only here.
    void SetFieldOfView(float fieldOfView);

    // Places the camera at position looking at target. Forward is the unit
    // direction to the target, or the raw difference when the two (nearly)
    // coincide. Answers the distance to the target.
    float LookAt(const Vector3& target, const Vector3& position, const Vector3& up);

    // Recomputes the world-to-view matrix from position, forward and up.
    const Matrix4& GetWorldToView();
    const Matrix4& GetViewToProjection() const { return mViewToProjection; }

private:
    void UpdateProjection();
    void UpdateWorldToView();

    Matrix4 mViewToProjection;
    Matrix4 mWorldToView;

public:
    // Plain fields, read and written by the owners that steer the camera.
    Vector3 mPosition{0.0f, 0.0f, 0.0f};
    Vector3 mForward{0.0f, 0.0f, -1.0f};
    Vector3 mUp{0.0f, 1.0f, 0.0f};
    float mFieldOfView;
    float mFarPlane;
    float mNearPlane;
};

} // namespace Kelvane::Graphics
