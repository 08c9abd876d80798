// The 3D camera's matrices checked by what they do to points: the projection
// against the field of view and the window's shape, points in front of a
// camera landing inside the view volume, and LookAt aiming the view.
#include "kel/graphics/kel_camera.h"

#include "grellwick/graphics/gw_screen.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace {

using Grellwick::Math::Matrix4;
using Grellwick::Math::Vector3;
using Grellwick::Math::Vector4;
using Kelvane::Graphics::Camera;

constexpr float kPi = std::numbers::pi_v<float>;

// The row vector (point, 1) times the matrix.
Vector4 Transform(const Matrix4& m, const Vector3& p)
{
    return {m[0] * p.x + m[4] * p.y + m[8] * p.z + m[12], m[1] * p.x + m[5] * p.y + m[9] * p.z + m[13],
            m[2] * p.x + m[6] * p.y + m[10] * p.z + m[14], m[3] * p.x + m[7] * p.y + m[11] * p.z + m[15]};
}

// The point in normalised device coordinates, after the perspective divide.
Vector3 Project(Camera& camera, const Vector3& point)
{
    const Vector4 view = Transform(camera.GetWorldToView(), point);
    const Vector4 clip = Transform(camera.GetViewToProjection(), {view.x, view.y, view.z});
    return {clip.x / clip.w, clip.y / clip.w, clip.z / clip.w};
}

// The window size is process-wide: each test sets its own and gives back the
// one it found.
class CameraTest : public testing::Test {
protected:
    void SetUp() override
    {
        mWidth = Grellwick::Graphics::ScreenWidth();
        mHeight = Grellwick::Graphics::ScreenHeight();
    }
    void TearDown() override { SetWindowSize(mWidth, mHeight); }

    static void SetWindowSize(uint16 width, uint16 height) { Grellwick::gwImplementation::SetScreenSize(width, height); }

private:
    uint16 mWidth = 0;
    uint16 mHeight = 0;
};

TEST_F(CameraTest, ProjectionFollowsFieldOfViewAndWindowShape)
{
    struct Case {
        float fieldOfView;
        uint16 width, height;
        float element0, element5;
    };
    const Case cases[] = {
        {kPi / 2.0f, 256, 256, 1.0f, 1.0f},
        // The tangent is taken of half of fieldOfView / aspect.
        {kPi / 2.0f, 512, 256, 0.5f / std::tan(kPi / 8.0f), 1.0f / std::tan(kPi / 8.0f)},
        {kPi / 3.0f, 1280, 720, 0.5625f / std::tan(kPi / 3.0f * 0.28125f), 1.0f / std::tan(kPi / 3.0f * 0.28125f)},
    };
    for (const Case& testCase : cases) {
        SCOPED_TRACE(testCase.width);
        SetWindowSize(testCase.width, testCase.height);
        const float nearPlane = 0.5f;
        const float farPlane = 200.0f;
        const Camera camera(testCase.fieldOfView, nearPlane, farPlane);
        const Matrix4& projection = camera.GetViewToProjection();
        EXPECT_NEAR(projection[0], testCase.element0, 1e-5f);
        EXPECT_NEAR(projection[5], testCase.element5, 1e-5f);
        // Shadow cascades recover the planes from elements 10 and 14.
        EXPECT_NEAR(projection[14] / (projection[10] - 1.0f), nearPlane, 1e-4f);
        EXPECT_NEAR(projection[14] / (projection[10] + 1.0f), farPlane, 1e-2f);
        // w is the distance in front of the camera; nothing else is set.
        EXPECT_EQ(projection[11], -1.0f);
        for (int element : {1, 2, 3, 4, 6, 7, 8, 9, 12, 13, 15}) {
            EXPECT_EQ(projection[element], 0.0f) << element;
        }
    }
}

TEST_F(CameraTest, PointsInFrontLandInsideTheViewVolume)
{
    SetWindowSize(320, 180);
    struct Case {
        const char* name;
        Vector3 position, target, up;
    };
    const Case cases[] = {
        {"down -z from the origin", {0, 0, 0}, {0, 0, -1}, {0, 1, 0}},
        {"from above at an angle", {10, 20, 30}, {-5, 0, 2}, {0, 1, 0}},
        {"a cube face looking up", {0, 3, 0}, {0, 4, 0}, {0, 0, 1}},
        {"rolled by its up vector", {-4, 1, 7}, {3, 1, 7}, {0, 0.7071f, 0.7071f}},
    };
    for (const Case& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        Camera camera(kPi / 2.0f, 0.1f, 1000.0f);
        camera.LookAt(testCase.target, testCase.position, testCase.up);
        const Vector3 forward = camera.mForward;

        // The target lies on the view axis.
        const Vector3 target = Project(camera, testCase.target);
        EXPECT_NEAR(target.x, 0.0f, 1e-5f);
        EXPECT_NEAR(target.y, 0.0f, 1e-5f);
        EXPECT_GT(target.z, -1.0f);
        EXPECT_LT(target.z, 1.0f);
        // Depth runs from -1 at the near plane to +1 at the far plane.
        EXPECT_NEAR(Project(camera, testCase.position + forward * 0.1f).z, -1.0f, 1e-4f);
        EXPECT_NEAR(Project(camera, testCase.position + forward * 1000.0f).z, 1.0f, 1e-4f);

        // Points spread across the view stay inside the volume.
        const Vector3 side = Grellwick::Math::Vector3Normalized(Grellwick::Math::CrossProductCopy(forward, testCase.up));
        const Vector3 up = Grellwick::Math::CrossProductCopy(side, forward);
        for (float distance : {0.2f, 5.0f, 900.0f}) {
            for (const Vector3& offset : {side * 0.6f, side * -0.6f, up * 0.3f, up * -0.3f}) {
                const Vector3 point = Project(camera, testCase.position + (forward + offset) * distance);
                EXPECT_LT(std::fabs(point.x), 1.0f);
                EXPECT_LT(std::fabs(point.y), 1.0f);
                EXPECT_LT(std::fabs(point.z), 1.0f);
            }
        }
        // Up on screen is the up vector's side, right is forward x up.
        EXPECT_GT(Project(camera, testCase.target + up).y, 0.0f);
        EXPECT_GT(Project(camera, testCase.target + side).x, 0.0f);
        // Beyond the sides of the view the point is outside.
        EXPECT_GT(std::fabs(Project(camera, testCase.position + (forward + side * 2.0f) * 5.0f).x), 1.0f);
    }
}

TEST_F(CameraTest, LookAtAimsAndMeasures)
{
    Camera camera(kPi / 2.0f, 0.1f, 100.0f);
    EXPECT_EQ(camera.GetWorldToView(), Matrix4::Identity());

    EXPECT_FLOAT_EQ(camera.LookAt({4, 6, 3}, {1, 2, 3}, {0, 0, 1}), 5.0f);
    EXPECT_NEAR(camera.mForward.x, 0.6f, 1e-6f);
    EXPECT_NEAR(camera.mForward.y, 0.8f, 1e-6f);
    EXPECT_EQ(camera.mForward.z, 0.0f);
    EXPECT_EQ(camera.mUp, (Vector3{0, 0, 1}));
    // The view is rigid: the target sits 5 units down -z, the position at the origin.
    const Vector4 target = Transform(camera.GetWorldToView(), {4, 6, 3});
    EXPECT_NEAR(target.x, 0.0f, 1e-5f);
    EXPECT_NEAR(target.y, 0.0f, 1e-5f);
    EXPECT_NEAR(target.z, -5.0f, 1e-5f);
    const Vector4 position = Transform(camera.GetWorldToView(), {1, 2, 3});
    EXPECT_NEAR(position.x * position.x + position.y * position.y + position.z * position.z, 0.0f, 1e-10f);

    // A target on the position leaves no direction to look in.
    EXPECT_EQ(camera.LookAt({1, 2, 3}, {1, 2, 3}, {0, 1, 0}), 0.0f);
    EXPECT_EQ(camera.mForward, (Vector3{0, 0, 0}));
    // A target closer than the threshold keeps the raw difference.
    camera.LookAt({0, 0, 0.000005f}, {0, 0, 0}, {0, 1, 0});
    EXPECT_EQ(camera.mForward, (Vector3{0, 0, 0.000005f}));
}

TEST_F(CameraTest, WindowShapeTakesEffectAtTheNextFieldOfView)
{
    SetWindowSize(256, 256);
    Camera camera(kPi / 2.0f, 0.1f, 100.0f);
    const Camera copy = camera;
    SetWindowSize(512, 256);
    EXPECT_EQ(camera.GetViewToProjection(), copy.GetViewToProjection());
    camera.SetFieldOfView(kPi / 2.0f);
    EXPECT_NEAR(camera.GetViewToProjection()[5], 1.0f / std::tan(kPi / 8.0f), 1e-5f);
    // A wider view makes things smaller.
    const float scale = camera.GetViewToProjection()[0];
    camera.SetFieldOfView(kPi * 0.75f);
    EXPECT_EQ(camera.mFieldOfView, kPi * 0.75f);
    EXPECT_LT(camera.GetViewToProjection()[0], scale);
}

} // namespace
