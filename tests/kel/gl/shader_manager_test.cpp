// Shader programs on the software renderer: building from text and from
// files with includes, bad shaders, uniform uploads, the context going and
// coming back, and reloading changed files.
#include "kel_gl_fixture.h"

#include "kel/graphics/kel_internal_shaders.h"
#include "kel/graphics/kel_renderer.h"
#include "support/test_support.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

using namespace Kelvane::Graphics;
using VellmaraTest::ErrorRecorder;
using VellmaraTest::WriteWholeFile;
namespace Renderer = Grellwick::gwImplementation::Renderer;

namespace {

// Starts with exactly the 13 characters "#version 150\n", so kPlainFragment + 13 elsewhere is its
// body without the version line, ready to follow another header and includes.
constexpr const char* kPlainFragment =
    "#version 150\nout vec4 finalFragColor;\nvoid main() { finalFragColor = vec4(1.0); }\n";

// "oops" is no statement, so this text fails to compile; the bad-shader cases use it for the
// compile report.
constexpr const char* kBrokenVertex = "#version 150\nvoid main() { oops }\n";

// Uses every function of both preludes, so that they compile and link together.
constexpr const char* kLitVertex = R"(#version 150
#include "kel_shader_api.vert"
#include "data/shaders/common.glsl"
in vec3 vsPosition;
in vec3 vsNormal;
out vec4 shadowCoordinates[4];
out vec3 worldNormal;
void main()
{
    mat4 objectToWorld;
    mat4 objectToView;
    mat4 objectToProjection;
    GetObjectTransforms(objectToWorld, objectToView, objectToProjection);
    worldNormal = NormalFromObjectToWorld(vsNormal, objectToWorld);
    vec4 coordinates[4];
    PrepareShadowCoordinates(vsPosition, worldNormal, objectToWorld, coordinates);
    for (int cascade = 0; cascade < 4; ++cascade) {
        shadowCoordinates[cascade] = coordinates[cascade];
    }
    gl_Position = vec4(Twice(vsPosition), 1.0) * objectToProjection;
}
)";

// Every value it reads feeds finalFragColor, so the uniforms behind the included prelude functions
// stay active after linking, which the first test checks by name.
constexpr const char* kLitFragment = R"(#version 150
#include "shaders/kel_shader_api.frag"
in vec4 shadowCoordinates[4];
in vec3 worldNormal;
out vec4 finalFragColor;
void main()
{
    float shadow = SampleShadowMapViewports(shadowCoordinates);
    float fresnel = schlick_ior_fresnel(1.45, dot(normalize(worldNormal), uSunLightDirection.xyz));
    float specular = trowbridge_reitz_ndf(0.5, uRoughness) * schlick_ggx_gsf(0.5, uRoughness);
    vec3 albedo = ToLinear(texture(sAlbedoTexture, vec2(0.5))).rgb * uMaterialColor.rgb;
    finalFragColor = MakeFinalOutputColor(albedo * shadow * (fresnel + specular) + to_gamma(uSunLightColor.rgb), 1.0);
}
)";

// Emits each input triangle unchanged, corner by corner, one triangle per input triangle
// (max_vertices = 3).
constexpr const char* kPassThroughGeometry = R"(#version 150
layout(triangles) in;
layout(triangle_strip, max_vertices = 3) out;
void main()
{
    for (int corner = 0; corner < 3; ++corner) {
        gl_Position = gl_in[corner].gl_Position;
        EmitVertex();
    }
    EndPrimitive();
}
)";

// Every uniform feeds gl_Position, so the linker keeps them all active; of uArray only elements 0
// and 2 are read.
constexpr const char* kUniformVertex = R"(#version 150
in vec3 vsPosition;
uniform float uValue;
uniform vec2 uPair;
uniform int uCount;
uniform mat4 uMatrix;
uniform float uArray[3];
void main()
{
    gl_Position = vec4(vsPosition * uValue + vec3(uPair, float(uCount) + uArray[0] + uArray[2]), 1.0) * uMatrix;
}
)";

// Writes the lit pair and its include relative to the working directory; the paths match the
// #include lines in kLitVertex and kLitFragment.
void WriteLitFiles()
{
    // create_directories does nothing when the directories exist, so tests may call WriteLitFiles
    // repeatedly.
    std::filesystem::create_directories("shaders");
    std::filesystem::create_directories("data/shaders");
    // Twice is the one function kLitVertex takes from this include.
    WriteWholeFile("data/shaders/common.glsl", "vec3 Twice(vec3 v) { return v * 2.0; }\n");
    WriteWholeFile("shaders/lit.vert", kLitVertex);
    WriteWholeFile("shaders/lit.frag", kLitFragment);
}

// Reads a uniform back from GL rather than from the manager, so it shows what was really uploaded;
// 16 zeroed floats hold a whole mat4, and `element` indexes GL's own storage order.
float UniformFloat(uint32 program, const char* name, int element = 0)
{
    float values[16] = {};
    glGetUniformfv(program, glGetUniformLocation(program, name), values);
    return values[element];
}

// Every plain uniform of kUniformVertex, so that none is left unset by code.
void SetUniformsOfUniformVertex(ShaderHandle handle, float value)
{
    theShaderManager.SetShaderUniform(handle, "uValue", &value, 1);
    theShaderManager.SetShaderUniform(handle, "uPair", Grellwick::Math::Vector2{value, value});
    theShaderManager.SetShaderUniform(handle, "uCount", 1);
    // The true flag is the only accepted form here; false reports an error, as the uniform test
    // shows.
    theShaderManager.SetShaderUniform(handle, "uMatrix", Grellwick::Math::Matrix4(), true);
}

// Makes the file look written a while after its previous version.
void MarkChanged(const std::string& path, int secondsLater)
{
    // Starts from the file's current time, not the clock: after a first edit pushed 2 s ahead, a
    // second rewrite lands near the real time again, so it needs more than 2 (here 4) to be later
    // than the version before it.
    std::filesystem::last_write_time(path, std::filesystem::last_write_time(path) + std::chrono::seconds(secondsLater));
}

// Adds nothing to KelGlTest; it only names this suite.
class ShaderManagerTest : public VellmaraTest::KelGlTest {};

} // namespace

TEST_F(ShaderManagerTest, ProgramsBuildFromTextAndFromFilesWithIncludes)
{
    OpenWindow();
    // Collects the errors reported while it lives; the test ends by requiring none.
    ErrorRecorder errors;
    WriteLitFiles();
    const ShaderHandle lit = theShaderManager.CreateShaderFromFile("shaders/lit.vert", "shaders/lit.frag");
    // A program of 0 is what a failed build leaves, as the bad-shader test shows.
    ASSERT_NE(theShaderManager.GetShaderProgram(lit), 0u);
    const auto& active = theShaderManager.GetShaderData(lit)->activeUniforms;
    // None of these is declared in the test's own text, so finding them shows the includes were
    // expanded and their uniforms stayed in use; GL names an active array uniform by its first
    // element, hence "[0]".
    for (const char* name : {"uSunCameraProjection[0]", "uShadowPoissonScales", "uRoughness", "sShadowTexture"}) {
        EXPECT_TRUE(active.contains(name)) << name;
    }

    // The same files share the program; the last reference deletes it.
    EXPECT_EQ(theShaderManager.CreateShaderFromFile("shaders/lit.vert", "shaders/lit.frag"), lit);
    // Two creations from the same file pair: one handle, counted twice.
    EXPECT_EQ(theShaderManager.GetReferenceCount(lit), 2);
    // Taken before destruction, since the handle's data goes away with its last reference.
    const uint32 program = theShaderManager.GetShaderProgram(lit);
    theShaderManager.DestroyShader(lit);
    EXPECT_TRUE(glIsProgram(program));
    theShaderManager.DestroyShader(lit);
    EXPECT_FALSE(glIsProgram(program));
    EXPECT_EQ(theShaderManager.GetShaderData(lit), nullptr);

    // Accents in comments are no error, for the manager or for the compiler.
    WriteWholeFile("shaders/accents.frag", std::string("#version 150\n// caf\xC3\xA9\n/* na\xC3\xAFve */\n") +
        (kPlainFragment + 13));
    // A new file pair, so a new program rather than a shared one.
    const ShaderHandle accents = theShaderManager.CreateShaderFromFile("shaders/lit.vert", "shaders/accents.frag");
    EXPECT_NE(theShaderManager.GetShaderProgram(accents), 0u);
    theShaderManager.DestroyShader(accents);

    // Texts make a new program every time; a geometry stage is optional.
    const ShaderHandle first = theShaderManager.CreateShaderFromData(kLitVertex, kLitFragment, kPassThroughGeometry);
    const ShaderHandle second = theShaderManager.CreateShaderFromData(kLitVertex, kLitFragment);
    // Unlike file pairs, the same texts twice give two distinct handles.
    EXPECT_NE(first, second);
    EXPECT_NE(theShaderManager.GetShaderProgram(first), 0u);
    // Only the creation given a geometry text has a geometry shader.
    EXPECT_NE(theShaderManager.GetShaderData(first)->geometryShader, 0u);
    EXPECT_NE(theShaderManager.GetShaderProgram(second), 0u);
    // gtest evaluates the streamed message only on failure, so front() is never called on an empty
    // list.
    EXPECT_TRUE(errors.Empty()) << errors.Messages().front();
    theShaderManager.DestroyShader(first);
    theShaderManager.DestroyShader(second);
    // A handle made by CreateShaderFromData is not a built-in program, even once destroyed.
    EXPECT_FALSE(IsInternalShader(first));
}

TEST_F(ShaderManagerTest, BadShadersAreReportedAndLeaveProgramZero)
{
    OpenWindow();
    WriteLitFiles();
    WriteWholeFile("data/nested.glsl", "#include \"data/shaders/common.glsl\"\n");
    WriteWholeFile("nesting.frag", std::string("#version 150\n#include \"data/nested.glsl\"\n") + (kPlainFragment + 13));
    // An empty file, distinct from a missing one; both must report.
    WriteWholeFile("empty.frag", "");
    struct Case {
        const char* name;
        std::function<ShaderHandle()> create;
        // A substring that the case's error messages must contain.
        const char* report;
    };
    const Case cases[] = {
        {"syntax error",
            [] { return theShaderManager.CreateShaderFromData(kBrokenVertex, kPlainFragment); },
            "ShaderManager: Failed to compile shader"},
        {"empty vertex text", [] { return theShaderManager.CreateShaderFromData("", kPlainFragment); },
            "Failed to load vertex shader: \"\""},
        {"empty fragment text", [] { return theShaderManager.CreateShaderFromData(kLitVertex, ""); },
            "Failed to load fragment shader: \"\""},
        {"missing file", [] { return theShaderManager.CreateShaderFromFile("missing.vert", "shaders/lit.frag"); },
            "Failed to load vertex shader: \"missing.vert\""},
        {"empty file", [] { return theShaderManager.CreateShaderFromFile("shaders/lit.vert", "empty.frag"); },
            "Failed to load fragment shader: \"empty.frag\""},
        {"missing geometry file",
            [] {
                return theShaderManager.CreateShaderFromFile("shaders/lit.vert", "shaders/lit.frag", "missing.geom");
            },
            "Failed to load geometry shader: \"missing.geom\""},
        // An include inside an included file is not expanded, and GLSL has no such directive.
        {"nested include", [] { return theShaderManager.CreateShaderFromFile("shaders/lit.vert", "nesting.frag"); },
            "kelError: ShaderManager Failed to link shader program"},
    };
    // Each case gets its own recorder, so a report from one cannot satisfy the next.
    for (const Case& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        ErrorRecorder errors;
        const ShaderHandle handle = testCase.create();
        // A failed build still yields a valid handle; only its program is 0.
        EXPECT_TRUE(handle.IsValid());
        EXPECT_EQ(theShaderManager.GetShaderProgram(handle), 0u);
        EXPECT_TRUE(errors.Contains(testCase.report)) << (errors.Empty() ? "" : errors.Messages().front());
        // Cleared so the next check sees only what binding reports.
        errors.Clear();
        theShaderManager.BindShader(handle);
        EXPECT_TRUE(errors.Contains("Error: Shader is being bound to invalid shader!?"));
        // The invalid handle puts back the program that was current before any binding, so nothing
        // is left bound to the failed handle.
        theShaderManager.BindShader(ShaderHandle());
        // Failed handles still hold a reference and are given back like good ones.
        theShaderManager.DestroyShader(handle);
    }
}

TEST_F(ShaderManagerTest, BindingTheBoundHandleIsSkippedAndTheInvalidHandleRestoresTheFirstProgram)
{
    OpenWindow();
    GLint first = 0;
    glGetIntegerv(GL_CURRENT_PROGRAM, &first);
    // Before any push, GL's current program is the 2D renderer's and so non-zero.
    ASSERT_NE(first, 0); // the 2D renderer's
    const ShaderHandle handle = theShaderManager.CreateShaderFromData(kUniformVertex, kPlainFragment);
    const ShaderHandle other = theShaderManager.CreateShaderFromData(kUniformVertex, kPlainFragment);
    // Asks GL directly, independent of the manager's own record of what is bound.
    auto current = [] {
        GLint program = 0;
        glGetIntegerv(GL_CURRENT_PROGRAM, &program);
        return static_cast<uint32>(program);
    };
    theShaderManager.PushShader(handle);
    EXPECT_EQ(current(), theShaderManager.GetShaderProgram(handle));
    // Changes GL's program without telling the manager.
    glUseProgram(0);
    theShaderManager.BindShader(handle); // no GL call: the change behind its back stays
    EXPECT_EQ(current(), 0u);
    theShaderManager.PushShader(other);
    EXPECT_EQ(current(), theShaderManager.GetShaderProgram(other));
    // Popping the second push returns the manager to the first handle.
    theShaderManager.PopShader();
    EXPECT_EQ(theShaderManager.GetBoundShader(), handle);
    theShaderManager.PopShader();
    // Popping the last push goes back to the program current before any push.
    EXPECT_EQ(current(), static_cast<uint32>(first));

    ErrorRecorder errors;
    theShaderManager.PopShader();
    // The stack is empty now; popping it reports instead of underflowing.
    EXPECT_TRUE(errors.Contains("kelExternalError: PopShader without a matching PushShader."));
    theShaderManager.DestroyShader(handle);
    theShaderManager.DestroyShader(other);
}

TEST_F(ShaderManagerTest, UniformsAreUploadedOnlyWhenTheyChanged)
{
    OpenWindow();
    ErrorRecorder errors;
    const ShaderHandle handle = theShaderManager.CreateShaderFromData(kUniformVertex, kPlainFragment);
    const uint32 program = theShaderManager.GetShaderProgram(handle);
    ASSERT_NE(program, 0u);
    Grellwick::Math::Matrix4 matrix;
    // The matrix's own index 4, traced into GL's storage at the end of the block.
    matrix[4] = 7.0f; // row 1, column 0
    const float value = 0.5f;
    const float element = 2.0f;
    theShaderManager.SetShaderUniform(handle, "uValue", &value, 1);
    theShaderManager.SetShaderUniform(handle, "uPair", Grellwick::Math::Vector2{3.0f, 4.0f});
    theShaderManager.SetShaderUniform(handle, "uCount", 5);
    theShaderManager.SetShaderUniform(handle, "uMatrix", matrix, true);
    theShaderManager.SetShaderUniform(handle, "uArray[2]", &element, 1);
    theShaderManager.SetShaderUniform(handle, "uArray", &element, 1);
    // Setting only records a value; every readback here follows binding and UploadDirtyUniforms,
    // which send it to the bound program.
    theShaderManager.BindShader(handle);
    theShaderManager.UploadDirtyUniforms();
    // Values are exact in binary (0.5, 4, 2), so comparing floats for equality holds.
    EXPECT_EQ(UniformFloat(program, "uValue"), 0.5f);
    EXPECT_EQ(UniformFloat(program, "uPair", 1), 4.0f);
    EXPECT_EQ(UniformFloat(program, "uArray[2]"), 2.0f);
    GLint count = 0;
    // uCount is an int uniform, so it is read back as integers.
    glGetUniformiv(program, glGetUniformLocation(program, "uCount"), &count);
    EXPECT_EQ(count, 5);
    // Row-major in, so OpenGL holds the transpose: its column 1, row 0.
    EXPECT_EQ(UniformFloat(program, "uMatrix", 4), 0.0f);
    // Index 4 reappears at index 1: index 4a + b goes to 4b + a, so 4 = 1·4 + 0 becomes 0·4 + 1.
    EXPECT_EQ(UniformFloat(program, "uMatrix", 1), 7.0f);
    EXPECT_TRUE(errors.Empty()) << errors.Messages().front();

    // The same value again uploads nothing: a value changed behind the
    // manager's back stays. A new value is uploaded.
    glUniform1f(glGetUniformLocation(program, "uValue"), 99.0f);
    // Equals the cached 0.5, so it is not marked for upload and GL keeps the 99 set behind the
    // manager's back.
    theShaderManager.SetShaderUniform(handle, "uValue", &value, 1);
    theShaderManager.UploadDirtyUniforms();
    EXPECT_EQ(UniformFloat(program, "uValue"), 99.0f);
    const float changed = 0.25f;
    // Without a handle, the value goes to every program using the name.
    theShaderManager.SetShaderUniform("uValue", &changed, 1); // on every program
    theShaderManager.UploadDirtyUniforms();
    EXPECT_EQ(UniformFloat(program, "uValue"), 0.25f);

    // A uniform the program does not use is kept without a place and uploads nothing.
    theShaderManager.SetShaderUniform(handle, "uAbsent", 1);
    theShaderManager.UploadDirtyUniforms();
    // -1 is GL's location for a name the linked program does not have.
    EXPECT_EQ(theShaderManager.GetShaderData(handle)->uniformTable->Find("uAbsent")->GetLocation(), -1);
    EXPECT_TRUE(errors.Empty()) << errors.Messages().front();

    const float pair[2] = {1.0f, 2.0f};
    theShaderManager.SetShaderUniform(handle, "uValue", pair, 2);
    // uValue is one float; two values are refused with a report.
    EXPECT_TRUE(errors.Contains("kelInternalError: Expected size match with uniform values."));
    theShaderManager.SetShaderUniform(handle, "uMatrix", matrix, false);
    // The untransposed matrix form is refused with a report.
    EXPECT_TRUE(errors.Contains("This is not longer supported, so, whoops."));
    // Unbinds before destroying so that nothing bound refers to the handle.
    theShaderManager.BindShader(ShaderHandle());
    theShaderManager.DestroyShader(handle);
}

TEST_F(ShaderManagerTest, PlainUniformsNotSetByCodeAreReportedInTheFirstContext)
{
    // Checked only in the first context of a process: a process of its own.
    VellmaraTest::FreshProcessForExitTests freshProcess;
    // Runs the block in a child process; its exit code carries the result, 0 only when the report
    // came in the first context.
    EXPECT_EXIT(
        {
            OpenWindow();
            const ShaderHandle handle = theShaderManager.CreateShaderFromData(kUniformVertex, kPlainFragment);
            const float value = 1.0f;
            theShaderManager.SetShaderUniform(handle, "uValue", &value, 1);
            theShaderManager.BindShader(handle);
            ErrorRecorder errors;
            theShaderManager.UploadDirtyUniforms();
            for (const std::string& message : errors.Messages()) {
                // Printed so a failing child shows in gtest's output what was reported.
                std::fprintf(stderr, "%s\n", message.c_str());
            }
            const bool reported = theShaderManager.GetContextCount() == 1 &&
                errors.Contains("kelError: Expected uniform \"uPair\" to be initialized by code and it is not.") &&
                !errors.Contains("\"uValue\"") && !errors.Contains("uArray");
            std::exit(reported ? 0 : 1);
        },
        testing::ExitedWithCode(0), "");
}

TEST_F(ShaderManagerTest, ProgramsAndTheirValuesComeBackWithANewContext)
{
    // A render target is needed for the pixel read after the context comes back.
    OpenWithTarget();
    WriteLitFiles();
    const ShaderHandle fromFile = theShaderManager.CreateShaderFromFile("shaders/lit.vert", "shaders/lit.frag");
    const ShaderHandle fromData = theShaderManager.CreateShaderFromData(kUniformVertex, kPlainFragment);
    SetUniformsOfUniformVertex(fromData, 0.75f);
    theShaderManager.BindShader(fromData);
    // The value is uploaded before the context is lost; it must come back without being set again.
    theShaderManager.UploadDirtyUniforms();
    // Kept to compare with the built-in handle after recreation.
    const ShaderHandle visualization = VisualizationShader;

    RecreateContext();

    ErrorRecorder errors;
    EXPECT_TRUE(glIsProgram(theShaderManager.GetShaderProgram(fromFile)));
    const uint32 program = theShaderManager.GetShaderProgram(fromData);
    ASSERT_TRUE(glIsProgram(program));
    // The built-in programs are rebuilt, not made again.
    EXPECT_EQ(VisualizationShader, visualization);
    // The built-in handle points at a live program of the new context.
    EXPECT_TRUE(glIsProgram(theShaderManager.GetShaderProgram(VisualizationShader)));

    // The 2D renderer's program of the new context is what popping returns to.
    BeginFrame();
    // Read after BeginFrame, when the new context's 2D program is current.
    GLint twoDimensional = 0;
    glGetIntegerv(GL_CURRENT_PROGRAM, &twoDimensional);
    theShaderManager.PushShader(fromData);
    EXPECT_EQ(theShaderManager.GetBoundProgram(), program);
    theShaderManager.UploadDirtyUniforms();
    // The program is new, but the manager re-sends the kept 0.75.
    EXPECT_EQ(UniformFloat(program, "uValue"), 0.75f);
    theShaderManager.PopShader();
    GLint current = 0;
    glGetIntegerv(GL_CURRENT_PROGRAM, &current);
    EXPECT_EQ(current, twoDimensional);
    Grellwick::Graphics::theTextureManager.BindTexture(Grellwick::Graphics::BlankTexture());
    // The 2D renderer still draws through the program the pop restored.
    Renderer::RenderQuad({0.0f, 0.0f}, {16.0f, 16.0f}, 0xFF0000FF, 0.0f, 0.0f, 1.0f, 1.0f);
    // The quad covers the first 16 by 16 pixels in the 2D renderer's coordinates, whose rows run
    // opposite to ReadGlPixel's, hence row kSide - 8 for its middle.
    EXPECT_EQ(ReadGlPixel(8, kSide - 8), (VellmaraTest::Pixel{255, 0, 0, 255}));
    EndFrame();
    // The recorder was made after the context came back, so only reports from the new context
    // count.
    EXPECT_TRUE(errors.Empty()) << errors.Messages().front();
    theShaderManager.DestroyShader(fromFile);
    theShaderManager.DestroyShader(fromData);
}

TEST_F(ShaderManagerTest, ChangedFilesAreReloadedAndBrokenEditsKeepTheRunningProgram)
{
    OpenWindow();
    WriteWholeFile("reload.vert", kUniformVertex);
    WriteWholeFile("reload.frag", kPlainFragment);
    const ShaderHandle handle = theShaderManager.CreateShaderFromFile("reload.vert", "reload.frag");
    SetUniformsOfUniformVertex(handle, 0.5f);
    // Kept to check that the reload replaces and deletes it.
    const uint32 original = theShaderManager.GetShaderProgram(handle);
    ASSERT_NE(original, 0u);

    std::string edited = kUniformVertex;
    // 19 is the length of "vsPosition * uValue": 10 + 3 + 6.
    edited.replace(edited.find("vsPosition * uValue"), 19, "vsPosition * (uValue + 1.0)");
    WriteWholeFile("reload.vert", edited);
    // Written within the same second as the first version, so the time is pushed ahead to be seen
    // as changed.
    MarkChanged("reload.vert", 2);
    ErrorRecorder errors;
    theShaderManager.ReloadChangedShaders();
    const uint32 reloaded = theShaderManager.GetShaderProgram(handle);
    EXPECT_NE(reloaded, original);
    // The replaced program is deleted.
    EXPECT_FALSE(glIsProgram(original));
    theShaderManager.BindShader(handle);
    theShaderManager.UploadDirtyUniforms();
    // The value set before the reload reaches the new program.
    EXPECT_EQ(UniformFloat(reloaded, "uValue"), 0.5f);

    // An edit that does not compile is thrown away quietly; the program stays.
    WriteWholeFile("reload.vert", "#version 150\nvoid main() { broken }\n");
    // 4, not 2: the previous version was already marked 2 s ahead.
    MarkChanged("reload.vert", 4);
    theShaderManager.ReloadChangedShaders();
    // The failed build is discarded; the handle keeps the working program.
    EXPECT_EQ(theShaderManager.GetShaderProgram(handle), reloaded);
    EXPECT_EQ(theShaderManager.GetBoundShader(), handle);
    // The broken edit leaves no report, so the recorder stays empty.
    EXPECT_TRUE(errors.Empty()) << errors.Messages().front();
    theShaderManager.BindShader(ShaderHandle());
    theShaderManager.DestroyShader(handle);
}
