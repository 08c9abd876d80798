// Decals projected onto a plane drawn by the render queue with the built-in
// decal program: it finds the surface from the depth texture, keeps the
// fragments inside the box and lights them with the decal's material.
#include "program_values.h"
#include "scene_fixture.h"

#include "kel/graphics/kel_decal.h"
#include "kel/graphics/kel_internal_shaders.h"

using namespace Kelvane::Graphics;
using Grellwick::Graphics::RenderTarget;
using Grellwick::Graphics::TextureFormat;
using VellmaraTest::ErrorRecorder;
using VellmaraTest::PlaceQuad;
using VellmaraTest::Pixel;

namespace {

class DecalTest : public VellmaraTest::SceneTest {
protected:
    void OpenDecalScene()
    {
        OpenScene();
        mDepthTarget = std::make_unique<RenderTarget>(256, 256, TextureFormat::ARGB8, TextureFormat::Depth24);
    }

    void TearDown() override
    {
        mDepthTarget.reset();
        SceneTest::TearDown();
    }

    // The queue's scene into the target with a depth texture, read back.
    void DrawScene()
    {
        Grellwick::Graphics::BindRenderTarget(*mDepthTarget, 0);
        RenderTarget::Clear(*mDepthTarget, Grellwick::Graphics::Color(0.0f, 0.0f, 0.0f, 0.0f));
        BeginScene();
        Grellwick::Graphics::BindRenderTarget(*mDepthTarget, 0);
        glClear(GL_DEPTH_BUFFER_BIT);
        RenderQueue(0, 1, mDepthTarget.get());
    }

    void FinishScene()
    {
        EndScene();
        Grellwick::Graphics::UnbindRenderTarget(*mDepthTarget);
    }

    std::unique_ptr<RenderTarget> mDepthTarget;
};

// Half a unit deep along z, covering the middle half of the target.
Grellwick::Math::Matrix4 MiddleBox(float nearZ)
{
    return VellmaraTest::Translation(0.0f, 0.0f, nearZ - 0.5f);
}

} // namespace

TEST_F(DecalTest, ADecalColoursTheSurfaceInsideItsBoxOnly)
{
    OpenDecalScene();
    ErrorRecorder errors;
    VellmaraTest::WriteWholeFile("red_decal.mat", R"({"tint_color": "0xFFFF0000", "metalness": 0})");
    // Lit by a sun in front of the plane, outside every shadow cascade.
    VellmaraTest::ScopedShaderValue sun(DecalShader, "uSunLightDirection", {0.0f, 0.0f, 1.0f, 0.0f});
    VellmaraTest::OutsideShadowCascades lit(DecalShader);
    Graphic plane;
    PlaceQuad(plane, 0.0f, 0.0f, -0.5f, 1.0f);
    Decal decal("red_decal.mat", MiddleBox(-0.25f));

    for (const bool depthWrites : {true, false}) {
        SCOPED_TRACE(depthWrites);
        DrawScene();
        glDepthMask(depthWrites ? GL_TRUE : GL_FALSE);
        RenderDecals(mDepthTarget.get());
        GLboolean after = GL_FALSE;
        glGetBooleanv(GL_DEPTH_WRITEMASK, &after);
        EXPECT_EQ(after == GL_TRUE, depthWrites);
        glDepthMask(GL_TRUE);
        EXPECT_EQ(ReadGlPixel(128, 128), (Pixel{255, 0, 0, 255}));
        EXPECT_EQ(ReadGlPixel(70, 186), (Pixel{255, 0, 0, 255}));
        EXPECT_EQ(ReadGlPixel(60, 128), (Pixel{255, 255, 255, 255}));
        EXPECT_EQ(ReadGlPixel(128, 196), (Pixel{255, 255, 255, 255}));
        FinishScene();
    }

    // A surface just beyond the box's depth, and a hidden decal, show nothing.
    plane.SetObjectToWorld(VellmaraTest::Translation(0.0f, 0.0f, -0.77f));
    DrawScene();
    EXPECT_EQ(ReadGlPixel(128, 128), (Pixel{255, 255, 255, 255}));
    FinishScene();
    plane.SetObjectToWorld(VellmaraTest::Translation(0.0f, 0.0f, -0.5f));
    decal.SetVisible(false);
    DrawScene();
    EXPECT_EQ(ReadGlPixel(128, 128), (Pixel{255, 255, 255, 255}));
    FinishScene();
    EXPECT_TRUE(errors.Empty()) << errors.Messages().front();
}
