/*
 * Builds the camera's two matrices. The perspective projection is computed when the camera is
 * constructed and again in SetFieldOfView, reading the window's aspect ratio each time. The
 * world-to-view matrix is rebuilt on every GetWorldToView from the public position, forward and up
 * fields. LookAt and direct writes to those fields therefore take effect at the next
 * GetWorldToView.
 */
#include "kel/graphics/kel_camera.h"

#include "grellwick/graphics/gw_screen.h"

#include <algorithm>
#include <cmath>

namespace Kelvane::Graphics {

using Grellwick::Math::CrossProductCopy;
using Grellwick::Math::Vector3Normalized;

Camera::Camera(float fieldOfView, float nearPlane, float farPlane)
    : mFieldOfView(fieldOfView), mFarPlane(farPlane), mNearPlane(nearPlane)
{
    // The aspect ratio is read now; a later window resize shows up only after SetFieldOfView.
    UpdateProjection();
}

void Camera::SetFieldOfView(float fieldOfView)
{
    mFieldOfView = fieldOfView;
    UpdateProjection();
}

float Camera::LookAt(const Vector3& target, const Vector3& position, const Vector3& up)
{
    mUp = up;
    mPosition = position;
    const Vector3 difference = target - position;
    const float distance = difference.Length();
    // Distances up to 0.00001 keep the raw difference, which can be a zero vector.
    mForward = distance > 0.00001f ? difference / distance : difference;
    return distance;
}

const Camera::Matrix4& Camera::GetWorldToView()
{
    UpdateWorldToView();
    return mWorldToView;
}

void Camera::UpdateProjection()
{
    // The vertical half-angle is half of fieldOfView / aspect, so the field of
    // view is (roughly) the horizontal one whatever the window's shape.
    const float aspect = Grellwick::Graphics::ScreenAspectRatio();
    const float n = mNearPlane;
    const float f = mFarPlane;
    // With fieldOfView 1.6 and aspect 1.6, the vertical half-angle is 0.5 rad and t is about
    // 0.546. Then m[0] is about 1.14, which gives a horizontal field of about 1.44 rad rather than
    // the full 1.6.
    const float t = std::tan(mFieldOfView / aspect * 0.5f);
    float* m = mViewToProjection.elements;
    std::fill(m, m + 16, 0.0f);
    m[0] = 1.0f / (t * aspect);
    m[5] = 1.0f / t;
    // m[10] and m[14] map view depth -n to -1 and -f to +1. m[11] puts -z into w for the
    // perspective divide.
    m[10] = -(f + n) / (f - n);
    m[11] = -1.0f;
    m[14] = -2.0f * f * n / (f - n);
}

void Camera::UpdateWorldToView()
{
    // Forward is normalized again because owners can write a non-unit mForward directly.
    const Vector3 forward = Vector3Normalized(mForward);
    const Vector3 side = Vector3Normalized(CrossProductCopy(forward, mUp));
    // Up is rebuilt from side and forward, so the stored mUp only has to be roughly perpendicular.
    const Vector3 up = CrossProductCopy(side, forward);

    // Columns S, U, -F: world directions onto the view axes x, y, -z.
    Matrix4 rotation;
    float* r = rotation.elements;
    r[0] = side.x;
    r[1] = up.x;
    r[2] = -forward.x;
    r[4] = side.y;
    r[5] = up.y;
    r[6] = -forward.y;
    r[8] = side.z;
    r[9] = up.z;
    r[10] = -forward.z;

    Matrix4 translation;
    translation[12] = -mPosition.x;
    translation[13] = -mPosition.y;
    translation[14] = -mPosition.z;
    // The negated position combined with the rotation moves the camera's position to the view
    // origin.
    Grellwick::Math::MultiplyMatrices(mWorldToView, translation, rotation);
}

} // namespace Kelvane::Graphics
