// The renderer's matrix stack and the 2D camera, without a graphics context.
#include "grellwick/graphics/gw_camera.h"
#include "grellwick/graphics/gw_renderer.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

using namespace Grellwick;
namespace Renderer = gwImplementation::Renderer;
using Math::Matrix4;
using Math::Vector3;

namespace {

// Maps the point (x, y) at z 0 through the matrix.
Vector3 Apply(const Matrix4& matrix, float x, float y) { return Math::TransformPoint(matrix, Vector3{x, y, 0.0f}); }

class RendererMatrixTest : public testing::Test {
protected:
    // The object matrix is shared renderer state, so each test starts from identity.
    void SetUp() override { Renderer::SetObjectMatrix(Matrix4::Identity()); }
};

} // namespace

TEST_F(RendererMatrixTest, TheLastTransformCalledAppliesFirst)
{
    // The scale, called last, acts first: (1, 0) becomes (2, 0), then the translation gives 7; the
    // other order would give 12.
    Renderer::Translate(5.0f, 0.0f, 0.0f);
    Renderer::Scale(2.0f, 2.0f, 1.0f);
    const Vector3 point = Apply(Renderer::GetObjectMatrix(), 1.0f, 0.0f);
    EXPECT_FLOAT_EQ(point.x, 7.0f);
    EXPECT_FLOAT_EQ(point.y, 0.0f);
}

TEST_F(RendererMatrixTest, PositiveRotationTurnsUpwardOnAScreenWhoseYPointsDown)
{
    // A 90 degree turn about z takes (1, 0) to (0, -1), which is up when y points down.
    Renderer::Rotate(90.0f, 0.0f, 0.0f, 1.0f);
    const Vector3 point = Apply(Renderer::GetObjectMatrix(), 1.0f, 0.0f);
    EXPECT_NEAR(point.x, 0.0f, 1e-6f);
    EXPECT_NEAR(point.y, -1.0f, 1e-6f);
}

TEST_F(RendererMatrixTest, PopRestoresExactlyAndAnEmptyStackIsReported)
{
    Renderer::Scale(3.0f, 3.0f, 1.0f);
    const Matrix4 saved = Renderer::GetObjectMatrix();
    // Push saves the scaled matrix; the pop must give it back bit for bit, which EXPECT_EQ checks
    // without tolerance.
    Renderer::PushMatrix();
    Renderer::Translate(1.5f, -2.25f, 0.5f);
    Renderer::Rotate(33.0f, 0.0f, 0.0f, 1.0f);
    Renderer::PopMatrix();
    EXPECT_EQ(Renderer::GetObjectMatrix(), saved);

    VellmaraTest::ErrorRecorder errors;
    // The stack is now empty, so this pop is reported and the matrix is kept.
    Renderer::PopMatrix();
    EXPECT_TRUE(errors.Contains("gwExternalError: Can't pop matrix, there is no matrix to pop."));
    EXPECT_EQ(Renderer::GetObjectMatrix(), saved);
}

TEST_F(RendererMatrixTest, ObjectToProjectionFollowsEveryMatrix)
{
    Matrix4 projection;
    // The default matrix must be identity for 3.5 to follow; element 0 halves x and view element
    // 12 moves x by 4.
    projection[0] = 0.5f;
    Renderer::SetProjectionMatrix(projection);
    Matrix4 view;
    view[12] = 4.0f;
    Renderer::SetViewMatrix(view);
    Renderer::Translate(2.0f, 0.0f, 0.0f);
    // (1 + 2 + 4) * 0.5
    const Matrix4 product = Math::MultiplyMatricesCopy(Math::MultiplyMatricesCopy(Renderer::GetObjectMatrix(), Renderer::GetViewMatrix()),
                                                       Renderer::GetProjectionMatrix());
    EXPECT_FLOAT_EQ(Apply(product, 1.0f, 0.0f).x, 3.5f);
    // The fixture resets only the object matrix, so the test restores these shared matrices
    // itself.
    Renderer::SetViewMatrix(Matrix4::Identity());
    Renderer::SetProjectionMatrix(Matrix4::Identity());
}

TEST(RendererWithoutContext, DrawingNoVerticesDoesNothing)
{
    // Without a context any OpenGL call would fail; none may be made.
    Renderer::RenderVertices(Graphics::PrimitiveType::Triangles, nullptr, 0);
    Renderer::RenderVertices3D(Graphics::PrimitiveType::Lines, nullptr, 0);
}

TEST(Camera, ShakeLastsThroughTheFrameItRunsOutIn)
{
    Graphics::Camera camera;
    camera.SetPosition({30.0f, 0.0f});
    // The shake of 4 lasts 0.05, yet an update of 0.1 still offsets the position by at most 4 on
    // each axis; the next update returns it exactly.
    camera.Shake(4.0f, 0.05f);
    camera.UpdateShake(0.1f);
    const Math::Vector2 shaken = camera.GetPosition();
    EXPECT_LE(std::abs(shaken.x - 30.0f), 4.0f);
    EXPECT_LE(std::abs(shaken.y), 4.0f);
    camera.UpdateShake(0.1f);
    EXPECT_EQ(camera.GetPosition(), (Math::Vector2{30.0f, 0.0f}));
}

TEST(Camera, ManagedCamerasAreDeletedWhenReplacedAndUnmanagedOnesAreNot)
{
    struct CountedCamera : Graphics::Camera {
        int* deletions;
        explicit CountedCamera(int* counter) : deletions(counter) {}
        // Counts every destruction so the test can see which cameras were deleted.
        ~CountedCamera() override { ++*deletions; }
    };
    int deletions = 0;
    // A camera is active even when none has been set.
    Graphics::Camera* defaultCamera = Graphics::GetActiveCamera();
    ASSERT_NE(defaultCamera, nullptr);

    CountedCamera owned(&deletions);
    Graphics::SetActiveCamera(&owned);
    EXPECT_EQ(Graphics::GetActiveCamera(), &owned);
    // Replacing the unmanaged camera must not delete it, so the count stays 0.
    Graphics::SetActiveManagedCamera(new CountedCamera(&deletions));
    EXPECT_EQ(deletions, 0);
    // Clearing deletes the managed camera and falls back to the default one.
    Graphics::SetActiveManagedCamera(nullptr);
    EXPECT_EQ(deletions, 1);
    EXPECT_EQ(Graphics::GetActiveCamera(), defaultCamera);
}
