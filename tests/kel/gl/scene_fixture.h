#pragma once
// Draws 3D graphics through the render queue into the 256 x 256 target with a
// small program of the test's own (the material's colour times its albedo
// texture, premultiplied; transforms through the engine's vertex prelude, so
// batches read the instanced transform block). World space is clip space with
// z flipped: a graphic at z = -0.5 lies at depth 0.75, nearer ones above it.

#include "kel_gl_fixture.h"

#include "kel/graphics/kel_graphic.h"
#include "kel/graphics/kel_mesh.h"
#include "kel/graphics/kel_render_queue.h"
#include "kel/graphics/kel_renderer.h"
#include "support/test_support.h"

#include <GL/glew.h>

#include <string>

namespace VellmaraTest {

constexpr const char* kSceneVertex = R"(#version 150
#include "kel_shader_api.vert"
in vec3 vsPosition;
in vec2 vsTextureUV;
out vec2 uv;
void main()
{
    mat4 objectToWorld;
    mat4 objectToView;
    mat4 objectToProjection;
    GetObjectTransforms(objectToWorld, objectToView, objectToProjection);
    uv = vsTextureUV;
    gl_Position = vec4(vsPosition, 1.0) * objectToProjection;
}
)";

constexpr const char* kSceneFragment = R"(#version 150
uniform vec4 uMaterialColor;
uniform sampler2D sAlbedoTexture;
in vec2 uv;
out vec4 finalFragColor;
void main()
{
    vec4 color = uMaterialColor * texture(sAlbedoTexture, uv);
    finalFragColor = vec4(color.rgb * color.a, color.a);
}
)";

// A program made for one test and given back at its end.
class TestProgram {
public:
    TestProgram(const char* vertex, const char* fragment)
        : mHandle(Kelvane::Graphics::theShaderManager.CreateShaderFromData(vertex, fragment))
    {
    }
    ~TestProgram() { Kelvane::Graphics::theShaderManager.DestroyShader(mHandle); }
    TestProgram(const TestProgram&) = delete;
    TestProgram& operator=(const TestProgram&) = delete;

    Kelvane::Graphics::ShaderHandle Handle() const { return mHandle; }
    uint32 Program() const { return Kelvane::Graphics::theShaderManager.GetShaderProgram(mHandle); }

private:
    Kelvane::Graphics::ShaderHandle mHandle;
};

// The full-screen quad shrunk to `size` (1 covers the target) and placed at (x, y, z).
inline void PlaceQuad(Kelvane::Graphics::Graphic& graphic, float x, float y, float z, float size)
{
    graphic.SetMesh(Kelvane::Graphics::GetFullScreenQuadMesh());
    graphic.SetObjectToWorld(
        Grellwick::Math::MultiplyMatricesCopy(Scaling(size, size, 1.0f), Translation(x, y, z)));
}

// Clip-space coordinate of the centre of a pixel column or row.
inline float PixelCenter(int pixel) { return (static_cast<float>(pixel) + 0.5f) / 128.0f - 1.0f; }

class SceneTest : public KelGlTest {
protected:
    void OpenScene()
    {
        OpenWithTarget();
        mProgram = std::make_unique<TestProgram>(kSceneVertex, kSceneFragment);
    }

    void TearDown() override
    {
        mProgram.reset();
        KelGlTest::TearDown();
    }

    // Binds the target, clears colour and depth and binds the test program
    // for graphics without one of their own.
    void BeginScene()
    {
        BeginFrame();
        glClearDepth(1.0);
        glClear(GL_DEPTH_BUFFER_BIT);
        glEnable(GL_DEPTH_TEST);
        glDepthFunc(GL_LESS);
        glDisable(GL_BLEND);
        glDisable(GL_CULL_FACE);
        Kelvane::Graphics::SetProjectionMatrix(Scaling(1.0f, 1.0f, -1.0f));
        Kelvane::Graphics::theShaderManager.PushShader(mProgram->Handle());
    }

    void EndScene()
    {
        Kelvane::Graphics::theShaderManager.PopShader();
        EndFrame();
    }

    void RenderQueue(uint32 requiredFlags = 0, int32 instancesPerDraw = 1,
        const Grellwick::Graphics::RenderTarget* depthSource = nullptr)
    {
        Kelvane::Graphics::TheRenderQueue().Render(Grellwick::Math::Matrix4(), depthSource, requiredFlags,
            instancesPerDraw);
    }

    std::unique_ptr<TestProgram> mProgram;
};

} // namespace VellmaraTest
