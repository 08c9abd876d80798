#pragma once
// The GL fixture with every GPU module of the 3D engine joined to the
// graphics-context hooks in the engine's order: visual meshes, programs,
// particles (a manager of the test's own), billboards, the render queue, cube
// targets and post effects, released in the reverse order. The particle
// texture the particle system loads is a white pixel in the working folder.

#include "kel_gl_fixture.h"
#include "program_values.h"

#include "kel/graphics/kel_billboards.h"
#include "kel/graphics/kel_camera.h"
#include "kel/graphics/kel_cube_render_target.h"
#include "kel/graphics/kel_particle_manager.h"
#include "kel/graphics/kel_post_effects.h"
#include "kel/graphics/kel_renderer.h"
#include "support/test_support.h"

#include <GL/glew.h>

#include "particle_texture.h"

#include <array>
#include <filesystem>
#include <string>

namespace VellmaraTest {


// The pixel (origin bottom-left) where a world point appears in a square
// target of side pixels seen through the camera.
inline std::array<int, 2> ProjectToPixel(Kelvane::Graphics::Camera& camera, const Grellwick::Math::Vector3& point,
    int side)
{
    const Grellwick::Math::Matrix4 worldToProjection =
        Grellwick::Math::MultiplyMatricesCopy(camera.GetWorldToView(), camera.GetViewToProjection());
    const float* m = worldToProjection.elements;
    const float x = m[0] * point.x + m[4] * point.y + m[8] * point.z + m[12];
    const float y = m[1] * point.x + m[5] * point.y + m[9] * point.z + m[13];
    const float w = m[3] * point.x + m[7] * point.y + m[11] * point.z + m[15];
    return {static_cast<int>((x / w * 0.5f + 0.5f) * side), static_cast<int>((y / w * 0.5f + 0.5f) * side)};
}

using FloatPixel = std::array<float, 4>;

// A pixel (origin bottom-left) of a colour attachment of a floating-point target.
inline FloatPixel ReadFloatPixel(Grellwick::Graphics::RenderTarget& target, int attachment, int x, int y)
{
    Grellwick::Graphics::BindRenderTarget(target, uint16{0});
    glReadBuffer(GL_COLOR_ATTACHMENT0 + attachment);
    FloatPixel pixel{};
    glReadPixels(x, y, 1, 1, GL_RGBA, GL_FLOAT, pixel.data());
    Grellwick::Graphics::UnbindRenderTarget(target);
    return pixel;
}

class EffectsTest : public KelGlTest {
protected:
    void SetUp() override
    {
        KelGlTest::SetUp();
        WriteParticleTexture();
        onCreateGraphics = [this] {
            Kelvane::Graphics::CreateGraphicsContext();
            Kelvane::Graphics::theShaderManager.CreateGraphicsContext();
            mParticles.CreateGraphicsContext();
            Kelvane::Graphics::CreateBillboardsContext();
            Kelvane::Graphics::TheRenderQueue().CreateGraphicsContext();
            Kelvane::Graphics::CreateCubeTargetsContext();
            Kelvane::Graphics::CreatePostEffectsContext();
        };
        onDestroyGraphics = [this] {
            Kelvane::Graphics::DestroyPostEffectsContext();
            Kelvane::Graphics::DestroyCubeTargetsContext();
            Kelvane::Graphics::TheRenderQueue().DestroyGraphicsContext();
            Kelvane::Graphics::DestroyBillboardsContext();
            mParticles.DestroyGraphicsContext();
            Kelvane::Graphics::theShaderManager.DestroyGraphicsContext();
            Kelvane::Graphics::DestroyGraphicsContext();
        };
    }

    // Projection and view of the renderer, and the transforms of every program.
    static void SetCamera(const Grellwick::Math::Matrix4& viewToProjection, const Grellwick::Math::Matrix4& worldToView)
    {
        Kelvane::Graphics::SetProjectionMatrix(viewToProjection);
        Kelvane::Graphics::SetViewMatrix(worldToView);
        Kelvane::Graphics::SetStandardTransformUniforms(Grellwick::Math::Matrix4());
    }

    Kelvane::Graphics::ParticleManager mParticles;
};

} // namespace VellmaraTest
