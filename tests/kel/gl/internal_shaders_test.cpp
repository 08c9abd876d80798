// The engine's built-in programs on the software renderer: every one builds
// with its fixed inputs and outputs, every plain uniform has a value, they
// come back with a new context, and a few draw into a render target.
#include "kel_gl_fixture.h"

#include "kel/graphics/kel_internal_shaders.h"
#include "kel/graphics/kel_renderer.h"
#include "support/test_support.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

using namespace Kelvane::Graphics;
using Grellwick::Math::Matrix4;
using Grellwick::Math::Vector4;
using VellmaraTest::ErrorRecorder;
using VellmaraTest::Pixel;

namespace {

// Ties each built-in program to the name its vertex source must open with and to the answer
// IsInternalShader must give for it.
struct BuiltIn {
    // Points at the engine's own global handle rather than holding a copy, so the tests see the
    // new value after LoadInternalShaders and can write the first set back.
    ShaderHandle* handle;
    // Must match the text after "// " on the vertex source's first line exactly, as the first test
    // checks.
    const char* name;
    bool internal; // kept by graphics in passes that force a program
};

// In the order of creation.
const BuiltIn kBuiltIns[] = {
    {&SkyShader, "Sky", true},
    {&GridShader, "Grid", false},
    {&NoDetailShader, "No Detail", true},
    {&LowDetailShader, "Low Detail", true},
    {&HighDetailShader, "High Detail", true},
    {&HighDetailAmbientOcclusionShader, "High Detail Ambient Occlusion", false},
    {&BloomFilterShader, "Bloom Filter", false},
    {&BloomDownShader, "Bloom Down", false},
    {&BloomUpShader, "Bloom Up", false},
    {&BloomCombineShader, "Bloom Combine", false},
    {&DecalShader, "Decal", false},
    {&SimpleCopyShader, "Simple Copy", false},
    {&PostEffectsShader, "Post Effects", false},
    {&AnimationShader, "Unstable/Test Animation", true},
    {&ShadowShader, "Shadow", true},
    {&AmbientOcclusionShader, "Ambient Occlusion", false},
    {&AmbientCombineShader, "Ambient Combine", false},
    {&AmbientBlurShader, "Ambient Blur", false},
    {&BillboardShader, "Billboard", true},
    {&ParticleShader, "Particle", true},
    {&VisualizationShader, "Visualization", true},
};

// The engine's 36-byte mesh vertex.
struct Vertex {
    // TriangleBatch passes the byte offsets 0, 12, 24 and 28 to glVertexAttribPointer, so
    // reordering or resizing these fields breaks every draw here.
    float position[3];
    float normal[3];
    uint32 color; // 0xAABBGGRR
    float uv[2];
};

// Triangles drawn from a vertex array of their own, with the attribute
// places the shader manager binds.
class TriangleBatch {
public:
    // mCount is taken from the vector's size, so an empty vector gives a batch whose Draw submits
    // zero vertices.
    explicit TriangleBatch(const std::vector<Vertex>& vertices) : mCount(static_cast<GLsizei>(vertices.size()))
    {
        // The array is bound before any pointer is set so that the attribute state below is
        // recorded in this array and not in whatever array was bound before.
        glGenVertexArrays(1, &mArray);
        glBindVertexArray(mArray);
        glGenBuffers(1, &mBuffer);
        // The buffer stays bound to GL_ARRAY_BUFFER while the pointers are set, because each
        // glVertexAttribPointer call captures the buffer bound at that moment.
        glBindBuffer(GL_ARRAY_BUFFER, mBuffer);
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(vertices.size() * sizeof(Vertex)), vertices.data(),
            GL_STATIC_DRAW);
        // Places 0 to 3 are vsPosition, vsNormal, vsColor and vsTextureUV, the places the first
        // test requires of every program.
        glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(Vertex), nullptr);
        glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, sizeof(Vertex), reinterpret_cast<void*>(12));
        // Four normalized unsigned bytes, so 0xFF reads as 1.0; on a little-endian machine
        // 0xAABBGGRR lies in memory as R, G, B, A.
        glVertexAttribPointer(2, 4, GL_UNSIGNED_BYTE, GL_TRUE, sizeof(Vertex), reinterpret_cast<void*>(24));
        glVertexAttribPointer(3, 2, GL_FLOAT, GL_FALSE, sizeof(Vertex), reinterpret_cast<void*>(28));
        // Only the first four places are enabled; a program that reads bone inputs 4 or 5 gets
        // GL's current constant attribute value for them.
        for (GLuint attribute = 0; attribute < 4; ++attribute) {
            glEnableVertexAttribArray(attribute);
        }
    }
    ~TriangleBatch()
    {
        // Unbinding first means no later draw keeps using an array whose buffer is being deleted.
        glBindVertexArray(0);
        glDeleteBuffers(1, &mBuffer);
        glDeleteVertexArrays(1, &mArray);
    }
    // Copies are deleted because two copies would delete the same buffer and array names.
    TriangleBatch(const TriangleBatch&) = delete;
    TriangleBatch& operator=(const TriangleBatch&) = delete;

    // Binds its own array, then uploads the uniforms changed since the program was bound;
    // uploading after glDrawArrays would leave this draw with the old values.
    void Draw() const
    {
        glBindVertexArray(mArray);
        theShaderManager.UploadDirtyUniforms();
        glDrawArrays(GL_TRIANGLES, 0, mCount);
    }

private:
    GLuint mArray = 0;
    GLuint mBuffer = 0;
    GLsizei mCount;
};

// Two triangles over the rectangle (left, bottom) - (right, top) at depth z,
// facing +z, uv 0..1, clockwise as the renderer's front faces.
std::vector<Vertex> Rectangle(float left, float bottom, float right, float top, float z = 0.0f,
    uint32 color = 0xFFFFFFFF)
{
    // Corner 0 is bottom-left, 1 bottom-right, 2 top-left and 3 top-right, with uv running from
    // (0, 0) at bottom-left to (1, 1) at top-right.
    const Vertex corners[4] = {{{left, bottom, z}, {0, 0, 1}, color, {0, 0}}, {{right, bottom, z}, {0, 0, 1}, color, {1, 0}},
        {{left, top, z}, {0, 0, 1}, color, {0, 1}}, {{right, top, z}, {0, 0, 1}, color, {1, 1}}};
    // Six vertices without an index buffer; the first triangle goes bottom-left, top-left,
    // bottom-right, which is clockwise when seen from +z.
    return {corners[0], corners[2], corners[1], corners[2], corners[3], corners[1]};
}

// A small texture of the given RGBA pixels on the current unit.
class Texture {
public:
    // rgba must hold width * height * 4 bytes; the texture is left bound on the active unit, which
    // is how the tests put a texture on a given unit.
    Texture(int width, int height, const std::vector<uint8>& rgba)
    {
        glGenTextures(1, &mName);
        glBindTexture(GL_TEXTURE_2D, mName);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
        // Nearest filtering without mipmaps: GL's default minification filter uses mipmaps, and a
        // texture with one level would then be incomplete and sample as black.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    }
    // Deleting the name also removes it from every unit it is bound to, so a texture outlives its
    // use only as long as its owner keeps it.
    ~Texture() { glDeleteTextures(1, &mName); }
    Texture(const Texture&) = delete;
    Texture& operator=(const Texture&) = delete;

private:
    GLuint mName = 0;
};

// A rational curve clamped to 0..1 that gives 0 at x = 0; at x = 1000 the ratio is about 2510030 /
// 2430590, or 1.033, which the clamp turns into exactly 1.
float AcesCurve(float x) { return std::clamp((x * (2.51f * x + 0.03f)) / (x * (2.43f * x + 0.59f) + 0.14f), 0.0f, 1.0f); }

// Textures bound by hand on units of their own, as a material without maps
// has them: white, and a normal map pointing out of the surface.
std::vector<std::unique_ptr<Texture>> BindPlainMaterialTextures()
{
    // The caller must keep the returned textures alive for as long as the units are sampled.
    std::vector<std::unique_ptr<Texture>> textures;
    for (GLenum unit = 0; unit < 4; ++unit) {
        glActiveTexture(GL_TEXTURE0 + unit);
        // Units 0 to 2 get opaque white; unit 3 gets (128, 128, 255), which as a normal map
        // decodes to about (0, 0, 1).
        textures.push_back(std::make_unique<Texture>(1, 1, unit < 3 ? std::vector<uint8>{255, 255, 255, 255}
                                                                         : std::vector<uint8>{128, 128, 255, 255}));
    }
    // Unit 0 is made active again so later texture bindings and Texture objects land on unit 0 and
    // not on unit 3.
    glActiveTexture(GL_TEXTURE0);
    return textures;
}

class InternalShadersTest : public VellmaraTest::KelGlTest {
protected:
    // A frame into the target whose world, view and clip spaces are one.
    void BeginClipSpaceFrame()
    {
        // The 2D renderer's program, which starting a frame expects.
        theShaderManager.BindShader(ShaderHandle());
        BeginFrame();
        // With blending off, the colour and alpha read back are exactly what the program wrote,
        // not mixed with what the target already held.
        glDisable(GL_BLEND);
        // Identity projection, view and object transforms pass vertex positions straight through
        // as clip coordinates, so a rectangle from -1 to 1 covers the whole 256 x 256 target.
        SetProjectionMatrix(Matrix4());
        SetViewMatrix(Matrix4());
        SetStandardTransformUniforms(Matrix4());
    }
};

} // namespace

TEST_F(InternalShadersTest, EveryProgramBuildsWithItsFixedPlacesAndEveryPlainUniformHasAValue)
{
    ErrorRecorder errors; // compile and link reports of the programs made with the context
    OpenWindow();
    EXPECT_TRUE(AreInternalShadersCreated());
    for (const BuiltIn& builtIn : kBuiltIns) {
        SCOPED_TRACE(builtIn.name);
        // An ASSERT failure here returns from the whole test body, so a missing record also stops
        // the checks of every later program.
        const Kelvane::kelImplementation::ShaderData* record = theShaderManager.GetShaderData(*builtIn.handle);
        ASSERT_NE(record, nullptr);
        ASSERT_NE(record->program, 0u);
        // rfind with position 0 can only match at the very start, so the result is 0 exactly when
        // the source begins with "// name" and then "#version 150"; otherwise it is npos.
        EXPECT_EQ(record->vertexSource.rfind(std::string("// ") + builtIn.name + "\n#version 150\n", 0), 0u);
        EXPECT_EQ(IsInternalShader(*builtIn.handle), builtIn.internal);
        for (const auto& [name, uniform] : record->activeUniforms) {
            // Struct members, array elements (a '.' or '[' in the name) and members of uniform
            // blocks are left out; every other active uniform except uObjectToProjection must have
            // an entry in the program's uniform table.
            const bool plain = name.find_first_of(".[") == std::string::npos && !uniform.isBlockMember;
            EXPECT_TRUE(!plain || name == "uObjectToProjection" || record->uniformTable->Find(name) != nullptr)
                << name << " has no value";
        }
        const uint32 program = record->program;
        // A place of -1 is accepted because an input the program never reads is not active and has
        // no place.
        for (const auto& [input, place] : {std::pair{"vsPosition", 0}, {"vsNormal", 1}, {"vsColor", 2},
                 {"vsTextureUV", 3}, {"vsBoneIndex", 4}, {"vsBoneWeight", 5}}) {
            const GLint location = glGetAttribLocation(program, input);
            EXPECT_TRUE(location == -1 || location == place) << input;
        }
        // Every program must bind finalFragColor to draw buffer 0.
        EXPECT_EQ(glGetFragDataLocation(program, "finalFragColor"), 0);
        // finalAmbientColor is optional, but when a program has it, it must be on draw buffer 1.
        const GLint ambient = glGetFragDataLocation(program, "finalAmbientColor");
        EXPECT_TRUE(ambient == -1 || ambient == 1);
    }
    // The loop accepts -1, so these two checks name a program where the output surely exists;
    // without them the test would pass even if no program had these places.
    EXPECT_EQ(glGetAttribLocation(theShaderManager.GetShaderProgram(AnimationShader), "vsBoneWeight"), 5);
    EXPECT_EQ(glGetFragDataLocation(theShaderManager.GetShaderProgram(HighDetailShader), "finalAmbientColor"), 1);
    // The default handle, the 2D renderer's program, is never internal.
    EXPECT_FALSE(IsInternalShader(ShaderHandle()));
    // The streamed message is built only when the expectation fails, so front() is read only when
    // there is at least one message.
    EXPECT_TRUE(errors.Empty()) << errors.Messages().front();
}

TEST_F(InternalShadersTest, DefaultsReachThePrograms)
{
    OpenWindow();
    struct Default {
        ShaderHandle* handle;
        const char* name;
        std::vector<float> values;
    };
    const Default defaults[] = {
        {&HighDetailShader, "uCameraWhiteAndExposure", {4.0f, 4.25f, 4.5f, 1.5f}},
        {&HighDetailShader, "uShadowPoissonScales", {1500.0f, 2000.0f, 2250.0f, 2500.0f}},
        {&HighDetailShader, "uShadowBias", {0.000137f, 0.000074f, 0.000305f, 0.001905f}},
        {&HighDetailShader, "uMetalness", {1.0f}},
        {&SkyShader, "uSkyTurbidity", {8.0f}},
        {&SkyShader, "uSkyReileigh", {1.25f}},
        {&SkyShader, "uSunLightDirection", {-0.447766751f, 0.373415232f, 0.812444329f, 0.422158539f}},
        {&ParticleShader, "uShadowNormalOffset", {0.05f, 0.05f, 0.05f, 0.05f}},
        {&BloomDownShader, "uBlurDirection", {0.0f, 0.0f}},
    };
    const std::pair<ShaderHandle*, std::pair<const char*, int>> integers[] = {
        {&HighDetailShader, {"sEnvironmentCubeTexture", 8}}, {&HighDetailShader, {"sShadowTexture", 4}},
        {&HighDetailShader, {"sNormalTexture", 3}}, {&HighDetailShader, {"uShadowPoissonSamples", 8}},
        {&HighDetailShader, {"uIsAmbientOcclusionEnabled", 1}}, {&AmbientOcclusionShader, {"sDepthTexture", 0}},
        {&ShadowShader, {"uTotalViewportCount", 1}}, {&ShadowShader, {"uCurrentViewportIndex", 0}},
        {&BloomDownShader, {"uMipLevel", 0}}};
    for (const Default& item : defaults) {
        SCOPED_TRACE(item.name);
        const uint32 program = theShaderManager.GetShaderProgram(*item.handle);
        // The program is bound and its changed uniforms uploaded before reading, because
        // glGetUniformfv reads the program object's own values, which change only on upload.
        theShaderManager.BindShader(*item.handle);
        theShaderManager.UploadDirtyUniforms();
        // Zero-filled so that unused slots stay defined; only the first values.size() entries are
        // compared, for example 2 for the vec2 uBlurDirection.
        float values[4] = {};
        glGetUniformfv(program, glGetUniformLocation(program, item.name), values);
        for (size_t index = 0; index < item.values.size(); ++index) {
            EXPECT_FLOAT_EQ(values[index], item.values[index]) << index;
        }
    }
    for (const auto& [handle, uniform] : integers) {
        const uint32 program = theShaderManager.GetShaderProgram(*handle);
        theShaderManager.BindShader(*handle);
        theShaderManager.UploadDirtyUniforms();
        // Starts at -1 so a read that writes nothing shows up as a mismatch, even against an
        // expected 0.
        GLint value = -1;
        glGetUniformiv(program, glGetUniformLocation(program, uniform.first), &value);
        EXPECT_EQ(value, uniform.second) << uniform.first;
    }
    // Identity transforms.
    const uint32 program = theShaderManager.GetShaderProgram(HighDetailShader);
    float matrix[16] = {};
    // HighDetailShader's values were uploaded in the loops above, and the read works without
    // binding because it queries the program object itself.
    glGetUniformfv(program, glGetUniformLocation(program, "uSunCameraView"), matrix);
    const Matrix4 identity;
    // Exact element-by-element comparison with a default Matrix4, which is the identity.
    EXPECT_TRUE(std::equal(matrix, matrix + 16, identity.elements));
    // Back to the 2D program, which starting a frame expects.
    theShaderManager.BindShader(ShaderHandle());
}

TEST_F(InternalShadersTest, ANewContextRebuildsTheSameProgramsAndLoadingMakesANewSet)
{
    OpenWindow();
    // The handles are copied by value now, because after the new context and the reload the
    // globals may hold other values.
    std::vector<ShaderHandle> before;
    for (const BuiltIn& builtIn : kBuiltIns) {
        before.push_back(*builtIn.handle);
    }
    // A changed value survives the context going away.
    const Vector4 sun{1.0f, 0.0f, 0.0f, 0.0f};
    SetGlobalUniform("uSunLightColor", sun);

    // Runs the fixture's destroy hooks and then its create hooks, in that order, which drops and
    // rebuilds every GL program.
    RecreateContext();

    ErrorRecorder errors;
    for (size_t index = 0; index < before.size(); ++index) {
        // The handle values stay the same across contexts; only the GL program behind each one is
        // new.
        EXPECT_EQ(*kBuiltIns[index].handle, before[index]) << kBuiltIns[index].name;
        // glIsProgram is asked in the new context, so a program name left over from the old
        // context would fail.
        EXPECT_TRUE(glIsProgram(theShaderManager.GetShaderProgram(before[index]))) << kBuiltIns[index].name;
    }
    const uint32 program = theShaderManager.GetShaderProgram(HighDetailShader);
    theShaderManager.BindShader(HighDetailShader);
    theShaderManager.UploadDirtyUniforms();
    float values[4] = {};
    glGetUniformfv(program, glGetUniformLocation(program, "uSunLightColor"), values);
    // The colour set before the context was lost reaches the rebuilt program after one bind and
    // upload.
    EXPECT_EQ(values[0], 1.0f);
    EXPECT_EQ(values[1], 0.0f);
    theShaderManager.BindShader(ShaderHandle());
    // Set back to all ones so the tests that follow do not see the red sun.
    SetGlobalUniform("uSunLightColor", Vector4{1.0f, 1.0f, 1.0f, 1.0f});

    // Loading makes a whole new set; the old one stays with its references.
    LoadInternalShaders();
    for (size_t index = 0; index < before.size(); ++index) {
        ShaderHandle& handle = *kBuiltIns[index].handle;
        // Each global now holds a different handle, and the old handle keeps a reference count of
        // 1.
        EXPECT_NE(handle, before[index]) << kBuiltIns[index].name;
        EXPECT_NE(theShaderManager.GetShaderProgram(handle), 0u) << kBuiltIns[index].name;
        EXPECT_EQ(theShaderManager.GetReferenceCount(before[index]), 1) << kBuiltIns[index].name;
        // Back to the first set, so that later tests see the same handles.
        theShaderManager.DestroyShader(handle);
        handle = before[index];
    }
    EXPECT_TRUE(errors.Empty()) << errors.Messages().front();
}

TEST_F(InternalShadersTest, ScreenCopiesAndToneMapping)
{
    OpenWithTarget();
    BeginClipSpaceFrame();
    // Covers the whole target, with uv running across the whole texture.
    const TriangleBatch screen(Rectangle(-1.0f, -1.0f, 1.0f, 1.0f));
    // Left half red, right half half-grey with alpha 128.
    glActiveTexture(GL_TEXTURE0);
    // With nearest filtering, the left half of the target samples texel 0 and the right half texel
    // 1; pixels (64, 128) and (192, 128) lie in each half.
    const Texture source(2, 1, {255, 0, 0, 255, 128, 128, 128, 128});

    theShaderManager.BindShader(SimpleCopyShader);
    screen.Draw();
    // The copy passes colour and alpha through unchanged, alpha 128 included.
    EXPECT_EQ(ReadGlPixel(64, 128), (Pixel{255, 0, 0, 255}));
    EXPECT_EQ(ReadGlPixel(192, 128), (Pixel{128, 128, 128, 128}));

    // The ACES curve relative to the white point, then gamma, opaque.
    theShaderManager.BindShader(PostEffectsShader);
    screen.Draw();
    // The first three values of the uCameraWhiteAndExposure default checked in
    // DefaultsReachThePrograms.
    const float white[3] = {4.0f, 4.25f, 4.5f};
    for (int channel = 0; channel < 3; ++channel) {
        const float input = 128.0f / 255.0f;
        // For red: 128 / 255 / 4 = 0.1255, the curve gives about 0.1716, the second factor is 1,
        // and 0.1716 raised to 1 / 2.2 is about 0.449, or about 114 of 255.
        const float expected = std::pow(AcesCurve(input / white[channel]) * AcesCurve(1000.0f), 1.0f / 2.2f);
        // 1.5 allows for the rounding to 8 bits on both sides.
        EXPECT_NEAR(ReadGlPixel(192, 128)[channel], expected * 255.0f, 1.5f) << channel;
    }
    // The tone-mapped output is opaque even though the source texel's alpha is 128.
    EXPECT_EQ(ReadGlPixel(192, 128)[3], 255);

    // Nothing of an 8-bit image is brighter than the bloom threshold.
    theShaderManager.BindShader(BloomFilterShader);
    screen.Draw();
    // Opaque black, not transparent: the filter writes alpha 1 even where nothing passes it.
    EXPECT_EQ(ReadGlPixel(64, 128), (Pixel{0, 0, 0, 255}));
    theShaderManager.BindShader(ShaderHandle());
    EndFrame();
}

TEST_F(InternalShadersTest, LitSurfacesFaceTheSunOutsideTheCascadesAndDropFaintAlpha)
{
    OpenWithTarget();
    // Held in a named variable so that all four textures stay bound until the end of the test.
    const auto textures = BindPlainMaterialTextures();
    BeginClipSpaceFrame();
    // The shadow cascades are far away: every surface here is outside them.
    SetGlobalUniform("uSunCameraView", VellmaraTest::Translation(100.0f, 100.0f, 0.0f));
    // The sun along +z, the same direction as the normals of the facing rectangle.
    SetGlobalUniform("uSunLightDirection", Vector4{0.0f, 0.0f, 1.0f, 0.0f});
    // The facing rectangle spans x from -1 to -0.2 and the other spans 0.2 to 1; pixel x 48 is
    // clip x -0.625 and 208 is 0.625, both at clip y 0.
    std::vector<Vertex> facing = Rectangle(-1.0f, -0.5f, -0.2f, 0.5f);
    std::vector<Vertex> away = Rectangle(0.2f, -0.5f, 1.0f, 0.5f);
    for (Vertex& vertex : away) {
        // Only the normal is flipped; the winding and positions stay, so the rectangle is still
        // drawn but lit as if turned away from the sun.
        vertex.normal[2] = -1.0f;
    }
    const TriangleBatch facingBatch(facing);
    const TriangleBatch awayBatch(away);
    for (ShaderHandle* program : {&HighDetailShader, &LowDetailShader, &NoDetailShader}) {
        // The vertex source opens with "// " and the program's name, so its first 20 characters
        // tell a failure's program.
        SCOPED_TRACE(theShaderManager.GetShaderData(*program)->vertexSource.substr(0, 20));
        // BeginClipSpaceFrame binds the 2D program, so the program under test is bound again after
        // it.
        BeginClipSpaceFrame();
        theShaderManager.BindShader(*program);
        facingBatch.Draw();
        awayBatch.Draw();
        const Pixel lit = ReadGlPixel(48, 128);
        const Pixel unlit = ReadGlPixel(208, 128);
        EXPECT_EQ(lit[3], 255);
        EXPECT_EQ(unlit[3], 255);
        // The lit pixel's red must beat the unlit one by more than 20, whatever the ambient term
        // adds to both.
        EXPECT_GT(lit[0], unlit[0] + 20);

        // Below a quarter of alpha nothing is drawn.
        SetGlobalUniform("uMaterialColor", Vector4{1.0f, 1.0f, 1.0f, 0.2f});
        BeginClipSpaceFrame();
        theShaderManager.BindShader(*program);
        facingBatch.Draw();
        EXPECT_EQ(ReadGlPixel(48, 128), (Pixel{0, 0, 0, 0}));
        // Opaque again before the next program's first draw.
        SetGlobalUniform("uMaterialColor", Vector4{1.0f, 1.0f, 1.0f, 1.0f});
    }
    // The sun's view and direction are put back to the defaults DefaultsReachThePrograms expects,
    // so a later test in the same process reads them unchanged.
    SetGlobalUniform("uSunCameraView", Matrix4());
    SetGlobalUniform("uSunLightDirection", Vector4{-0.447766751f, 0.373415232f, 0.812444329f, 0.422158539f});
    theShaderManager.BindShader(ShaderHandle());
    EndFrame();
}

TEST_F(InternalShadersTest, ADecalShowsOnlyWhereTheSceneSurfaceLiesInsideItsBox)
{
    OpenWithTarget();
    const auto textures = BindPlainMaterialTextures();
    // The scene's depth: a flat surface at view depth 0 (clip space is view space here).
    glActiveTexture(GL_TEXTURE5);
    GLuint depth = 0;
    glGenTextures(1, &depth);
    glBindTexture(GL_TEXTURE_2D, depth);
    // A window depth of 0.5 everywhere is clip z 0 with the default depth range: 2 * 0.5 - 1 = 0.
    const std::vector<float> halfway(static_cast<size_t>(kSide) * kSide, 0.5f);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT24, kSide, kSide, 0, GL_DEPTH_COMPONENT, GL_FLOAT, halfway.data());
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glActiveTexture(GL_TEXTURE0);
    theShaderManager.SetShaderUniform(DecalShader, "sDepthTexture", 5);
    SetGlobalUniform("uSunCameraView", VellmaraTest::Translation(100.0f, 100.0f, 0.0f));
    SetGlobalUniform("uSunLightDirection", Vector4{0.0f, 0.0f, 1.0f, 0.0f});
    // The whole screen is drawn; the decal's own place is its object-to-view matrix.
    const TriangleBatch screen(Rectangle(-1.0f, -1.0f, 1.0f, 1.0f));
    struct Case {
        float boxDepth; // of the box's floor; the surface lies 0 to 0.5 above it inside
        bool shown;
    };
    // The surface sits at 0 - boxDepth above the floor: 0 and 0.4 lie within 0 to 0.5 and show;
    // 0.6 is above the box and -0.1 is below its floor, and neither shows.
    for (const Case& testCase : {Case{0.0f, true}, Case{-0.4f, true}, Case{-0.6f, false}, Case{0.1f, false}}) {
        SCOPED_TRACE(testCase.boxDepth);
        BeginClipSpaceFrame();
        theShaderManager.BindShader(DecalShader);
        theShaderManager.SetShaderUniform(DecalShader, "uObjectToView",
            VellmaraTest::Translation(0.0f, 0.0f, testCase.boxDepth), true);
        screen.Draw();
        // Only alpha is checked at the centre, where the surface lies inside the box exactly when
        // testCase.shown is true.
        EXPECT_EQ(ReadGlPixel(128, 128)[3], testCase.shown ? 255 : 0);
        // Beyond the box's sides nothing is drawn.
        EXPECT_EQ(ReadGlPixel(16, 16), (Pixel{0, 0, 0, 0}));
    }
    theShaderManager.BindShader(ShaderHandle());
    theShaderManager.SetShaderUniform(DecalShader, "sDepthTexture", 0);
    SetGlobalUniform("uSunCameraView", Matrix4());
    SetGlobalUniform("uSunLightDirection", Vector4{-0.447766751f, 0.373415232f, 0.812444329f, 0.422158539f});
    // The depth texture is deleted by hand, since no wrapper owns it.
    glDeleteTextures(1, &depth);
    EndFrame();
}
