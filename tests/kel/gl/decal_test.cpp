// Decals projected onto a plane drawn by the render queue, with a decal
// program of the test's own standing in for the built-in one: it finds the
// surface from the depth texture and keeps the fragments inside the box.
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

constexpr const char* kDecalVertex = R"(#version 150
uniform mat4 uObjectToView;
uniform mat4 uViewToProjection;
in vec3 vsPosition;
void main() { gl_Position = vec4(vsPosition, 1.0) * uObjectToView * uViewToProjection; }
)";

constexpr const char* kDecalFragment = R"(#version 150
uniform sampler2D sDepthTexture;
uniform mat4 uObjectToView;
uniform mat4 uViewToProjection;
uniform vec4 uMaterialColor;
uniform sampler2D sAlbedoTexture;
out vec4 finalFragColor;
void main()
{
    vec2 screen = gl_FragCoord.xy / vec2(textureSize(sDepthTexture, 0));
    float depth = texture(sDepthTexture, screen).r;
    vec4 view = vec4(screen * 2.0 - 1.0, depth * 2.0 - 1.0, 1.0) * inverse(uViewToProjection);
    vec3 box = (vec4(view.xyz / view.w, 1.0) * inverse(uObjectToView)).xyz + vec3(0.5, 0.5, 0.0);
    if (any(lessThan(box, vec3(0.0))) || any(greaterThan(box, vec3(1.0, 1.0, 0.5)))) {
        discard;
    }
    finalFragColor = uMaterialColor * texture(sAlbedoTexture, box.xy);
}
)";

// Stands in for the built-in decal program while it lives.
class DecalProgramStandIn {
public:
    DecalProgramStandIn() : mProgram(kDecalVertex, kDecalFragment), mBuiltIn(DecalShader)
    {
        DecalShader = mProgram.Handle();
    }
    ~DecalProgramStandIn() { DecalShader = mBuiltIn; }

private:
    VellmaraTest::TestProgram mProgram;
    ShaderHandle mBuiltIn;
};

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
    VellmaraTest::WriteWholeFile("red_decal.mat", R"({"tint_color": "0xFFFF0000"})");
    DecalProgramStandIn standIn;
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
