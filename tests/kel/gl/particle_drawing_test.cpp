// Live particles drawn with the built-in particle program: instanced draws of
// at most 256 a mesh, where the particles are; nothing without a context;
// and the same again after the context has been lost and made anew.
#include "effects_fixture.h"

#include "draw_recorder.h"

#include "kel/graphics/kel_internal_shaders.h"

#include <string>

using namespace Kelvane::Graphics;
using VellmaraTest::DrawRecorder;
using VellmaraTest::ErrorRecorder;
using VellmaraTest::Pixel;
using VellmaraTest::ScopedShaderValue;

namespace {

class ParticleDrawingTest : public VellmaraTest::EffectsTest {
protected:
    // 257 motionless particles of a square, half a unit wide, at the centre.
    // The particle program turns a mesh's z axis into x, so the square is
    // made across z and y.
    void StartCloud()
    {
        VellmaraTest::WriteWholeFile("quad.msh", "MSHA 1 4 2\n"
                                                 "0 -1 -1  1 0 0  1 1 1 1  0 0\n"
                                                 "0 -1 1  1 0 0  1 1 1 1  1 0\n"
                                                 "0 1 -1  1 0 0  1 1 1 1  0 1\n"
                                                 "0 1 1  1 0 0  1 1 1 1  1 1\n"
                                                 "0 2 1 2 3 1\n");
        std::string kinds = "\"dot\"";
        for (int kind = 1; kind < 257; ++kind) {
            kinds += ", \"dot\"";
        }
        VellmaraTest::WriteWholeFile("cloud.json",
            R"({"particles": [{"name": "dot", "mesh": "quad.msh", "scale": 0.25, "life_time": 60000}],
                "emitters": [{"name": "cloud", "particles": [)" + kinds + "]}]}");
        ASSERT_TRUE(mParticles.LoadParticleSheet("cloud", "cloud.json"));
        ASSERT_TRUE(mParticles.StartEmitter("cloud", "cloud", {}));
        mParticles.Update(0.01f);
        ASSERT_EQ(mParticles.GetParticleCount(), 257u);
    }

    // The particles over a cleared target, seen through clip space.
    void DrawParticles()
    {
        BeginFrame();
        glDisable(GL_CULL_FACE);
        SetCamera(Grellwick::Math::Matrix4(), Grellwick::Math::Matrix4());
        theShaderManager.PushShader(ParticleShader);
        mParticles.RenderParticles();
        theShaderManager.PopShader();
    }

    void ExpectCloudDrawn()
    {
        EXPECT_GT(ReadGlPixel(128, 128)[0], 200);
        EXPECT_GT(ReadGlPixel(100, 156)[0], 200);
        EXPECT_EQ(ReadGlPixel(80, 128), (Pixel{0, 0, 0, 0}));
        EXPECT_EQ(ReadGlPixel(128, 176), (Pixel{0, 0, 0, 0}));
    }
};

} // namespace

TEST_F(ParticleDrawingTest, LiveParticlesDrawInBatchesOf256AMesh)
{
    OpenWithTarget();
    ErrorRecorder errors;
    VellmaraTest::OutsideShadowCascades lit(ParticleShader);
    ScopedShaderValue white(ParticleShader, "uMaterialColor", {1.0f, 1.0f, 1.0f, 1.0f});
    StartCloud();
    {
        DrawRecorder recorder;
        DrawParticles();
        EXPECT_EQ(recorder.InstanceCounts(), (std::vector<int>{256, 1}));
    }
    ExpectCloudDrawn();
    GLboolean depthWrites = GL_FALSE;
    glGetBooleanv(GL_DEPTH_WRITEMASK, &depthWrites);
    EXPECT_EQ(depthWrites, GL_TRUE);
    EndFrame();

    // The instance buffer goes with the context and comes back with the next.
    RecreateContext();
    GLint instanceBuffer = 0;
    {
        DrawRecorder recorder;
        recorder.inspect = [&] { glGetIntegeri_v(GL_UNIFORM_BUFFER_BINDING, 0, &instanceBuffer); };
        DrawParticles();
    }
    ExpectCloudDrawn();
    EndFrame();
    EXPECT_TRUE(errors.Empty()) << errors.Messages().front();

    // Releasing the context's objects deletes the buffer rather than leaving it to the driver.
    ASSERT_NE(instanceBuffer, 0);
    mParticles.DestroyGraphicsContext();
    EXPECT_FALSE(glIsBuffer(static_cast<GLuint>(instanceBuffer)));
    DrawRecorder recorder;
    mParticles.RenderParticles();
    EXPECT_TRUE(errors.Contains("CreateGraphicsContext() needs to be called before RenderParticles can happen."));
    EXPECT_TRUE(recorder.Calls().empty());
    mParticles.CreateGraphicsContext();
}
