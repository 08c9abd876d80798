// 2D drawing, textures and render targets on the software renderer: draw
// into a render target and read the pixels back.
#include "gl_window_fixture.h"

#include "grellwick/graphics/gw_render_target.h"
#include "grellwick/graphics/gw_renderer.h"
#include "grellwick/graphics/gw_screen.h"
#include "grellwick/graphics/gw_texture_manager.h"
#include "support/test_support.h"

#include <GL/glew.h>

#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STB_IMAGE_WRITE_STATIC
#include <stb_image_write.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <filesystem>
#include <memory>

using namespace Grellwick;
using namespace Grellwick::Graphics;
using gwImplementation::ContextKind;
using VellmaraTest::ErrorRecorder;
namespace Renderer = gwImplementation::Renderer;

namespace {

constexpr uint32 kOpaqueRed = 0xFF0000FF;  // 0xAABBGGRR

using Pixel = std::array<int, 4>;

// Fills a width by height RGBA image with one colour and saves it as a PNG. The word is read with
// red in the top byte, then green, blue and alpha. So 0xFF0000FF gives opaque red and 0x00FF00FF
// gives opaque green. This is the reverse of the kOpaqueRed packing used for vertex colours.
void WritePng(const std::string& path, int width, int height, uint32 rgba)
{
    // The size is cast to size_t before multiplying, so width * height * 4 is computed in size_t
    // rather than int. This matters for the very wide image written in the maximum-side test.
    std::vector<uint8> pixels(static_cast<size_t>(width) * height * 4);
    for (size_t index = 0; index < pixels.size(); index += 4) {
        pixels[index] = static_cast<uint8>(rgba >> 24);
        pixels[index + 1] = static_cast<uint8>(rgba >> 16);
        pixels[index + 2] = static_cast<uint8>(rgba >> 8);
        pixels[index + 3] = static_cast<uint8>(rgba);
    }
    // The stride is width * 4 bytes per row. Because this is a void helper, a failed ASSERT
    // returns only from WritePng, and the calling test carries on.
    ASSERT_NE(stbi_write_png(path.c_str(), width, height, 4, pixels.data(), width * 4), 0);
}

// Makes the file look written a while after its previous version.
void MarkChanged(const std::string& path, int secondsLater)
{
    // The stamp is pushed forward from its current value, so it differs from the one seen at load.
    // The test then does not depend on the clock or the file system's timestamp resolution
    // advancing between two quick writes.
    std::filesystem::last_write_time(path, std::filesystem::last_write_time(path) + std::chrono::seconds(secondsLater));
}

// The fixture's SetUp installs the graphics-context callbacks on mHandler. mTarget keeps the 256
// by 256 target that BeginFrame and ReadPixel work on.
class GlGraphicsTest : public VellmaraTest::GlWindowTest {
protected:
    void SetUp() override
    {
        // Render targets hand out TextureHandle attachments, so the texture manager's context is
        // created before the targets' contexts. On destruction the order is mirrored.
        mHandler.onCreateGraphics = [] {
            theTextureManager.CreateGraphicsContext();
            RenderTarget::CreateAllGraphicsContexts();
        };
        mHandler.onDestroyGraphics = [] {
            RenderTarget::DestroyAllGraphicsContexts();
            theTextureManager.DestroyGraphicsContext();
        };
    }

    void TearDown() override
    {
        // The target is released before the base TearDown runs, so the target is gone before the
        // fixture's own teardown work.
        mTarget.reset();
        VellmaraTest::GlWindowTest::TearDown();
    }

    // The 256 by 256 size matches the 255 - y flip in ReadPixel. It has one ARGB8 colour
    // attachment and no depth attachment.
    void OpenWithTarget()
    {
        OpenWindow();
        mTarget = std::make_unique<RenderTarget>(256, 256, TextureFormat::ARGB8, TextureFormat::None);
    }

    // Binds the target, clears it and starts a 2D frame over it.
    void BeginFrame()
    {
        // Mip level 0 is bound and cleared to transparent black, so undrawn pixels read (0, 0, 0,
        // 0). The blank texture is bound last; every byte of it is 0xFF, so untextured quads show
        // their vertex colour.
        BindRenderTarget(*mTarget, 0);
        RenderTarget::Clear(*mTarget, Color(0.0f, 0.0f, 0.0f, 0.0f));
        Renderer::BeginRendering();
        theTextureManager.BindTexture(BlankTexture());
    }

    // The pixel at (x, y) in screen coordinates (y down) of the bound target.
    static Pixel ReadPixel(int x, int y)
    {
        glReadBuffer(GL_COLOR_ATTACHMENT0);
        uint8 rgba[4] = {};
        // GL counts rows from the bottom, so a screen y in a 256-row target becomes row 255 - y.
        // For example, y = 40 reads row 215.
        glReadPixels(x, 255 - y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
        return {rgba[0], rgba[1], rgba[2], rgba[3]};
    }

    // Reapplies the window's current properties unchanged. The context test uses this to have the
    // graphics context destroyed and created again, which runs the handler callbacks installed in
    // SetUp.
    void RecreateContext()
    {
        Application::WindowProperties properties = mApplication->GetWindowProperties();
        mApplication->SetWindowProperties(properties);
    }

    // Set by OpenWithTarget and null in tests that only call OpenWindow. It is reset explicitly or
    // in TearDown, always before the window goes.
    std::unique_ptr<RenderTarget> mTarget;
};

} // namespace

TEST_F(GlGraphicsTest, QuadsLandWhereTheTopLeftOriginPutsThem)
{
    // Each pass opens and fully closes its own window, so the next SetFirstContextAttempt applies
    // to a fresh context. Each pass also gets its own error recorder.
    for (ContextKind kind : {ContextKind::Core, ContextKind::Compatibility, ContextKind::Embedded}) {
        SCOPED_TRACE(static_cast<int>(kind));
        ErrorRecorder errors;
        gwImplementation::SetFirstContextAttempt(kind);
        OpenWithTarget();
        // Stops the pass if the platform fell back to a different context kind than the one
        // requested.
        ASSERT_EQ(gwImplementation::GetContextKind(), kind);
        BeginFrame();
        // The quad spans x 10 to 50 and y 20 to 60. Point (30, 40) lies inside it, (30, 10) lies
        // above it and (5, 40) lies to its left.
        Renderer::RenderQuad({10.0f, 20.0f}, {50.0f, 60.0f}, kOpaqueRed, 0.0f, 0.0f, 1.0f, 1.0f);
        Renderer::EndRendering();
        EXPECT_EQ(ReadPixel(30, 40), (Pixel{255, 0, 0, 255}));
        EXPECT_EQ(ReadPixel(30, 10), (Pixel{0, 0, 0, 0}));
        EXPECT_EQ(ReadPixel(5, 40), (Pixel{0, 0, 0, 0}));
        // The target is unbound and destroyed before CloseWindow, while its context still exists.
        UnbindRenderTarget(*mTarget);
        mTarget.reset();
        mApplication->CloseWindow();
        // gtest only evaluates the streamed message when the check fails, so front() is never
        // called on an empty list.
        EXPECT_TRUE(errors.Empty()) << errors.Messages().front();
    }
}

// The legacy path has no render target, so the test draws straight into the window's back buffer
// and clears it by hand.
TEST_F(GlGraphicsTest, TheLegacyPathDrawsWithTheFixedFunctionPipeline)
{
    ErrorRecorder errors;
    gwImplementation::SetFirstContextAttempt(ContextKind::Legacy);
    OpenWindow();
    ASSERT_TRUE(Renderer::IsLegacyOpenGL());
    glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    Renderer::BeginRendering();
    theTextureManager.BindTexture(BlankTexture());
    Renderer::RenderQuad({10.0f, 20.0f}, {50.0f, 60.0f}, kOpaqueRed, 0.0f, 0.0f, 1.0f, 1.0f);
    Renderer::EndRendering();
    // Reads back the buffer the frame was drawn into. The same 255 - y flip applies, assuming a
    // window 256 rows high.
    glReadBuffer(GL_BACK);
    uint8 inside[4] = {};
    uint8 outside[4] = {};
    glReadPixels(30, 255 - 40, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, inside);
    glReadPixels(30, 255 - 10, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, outside);
    EXPECT_EQ(inside[0], 255);
    EXPECT_EQ(inside[1], 0);
    EXPECT_EQ(outside[0], 0);
    // Checked before the RenderTarget below is built, because that constructor is expected to add
    // an error.
    EXPECT_TRUE(errors.Empty()) << errors.Messages().front();

    // Render targets need framebuffers, which the legacy path does without.
    RenderTarget target(16, 16, TextureFormat::ARGB8, TextureFormat::None);
    // In this path the constructor reports an error and returns instead of throwing, so the test
    // can go on to look for the exact message.
    EXPECT_TRUE(errors.Contains("gwInternalError: RenderTarget not supported or implemented in Legacy OpenGL."));
}

// The projection maps the 256 by 256 area so that (0, 0) goes to clip (-1, 1) and (256, 256) goes
// to (1, -1). The y axis is therefore flipped so that it points down.
TEST_F(GlGraphicsTest, ProjectionPutsTheOriginAtTheTopLeft)
{
    OpenWindow();
    Renderer::BeginRendering();
    const Math::Matrix4& projection = Renderer::GetProjectionMatrix();
    // Transforms points at depth 0 through the projection returned after BeginRendering.
    auto clip = [&](float x, float y) { return Math::TransformPoint(projection, Math::Vector3{x, y, 0.0f}); };
    EXPECT_FLOAT_EQ(clip(0, 0).x, -1.0f);
    EXPECT_FLOAT_EQ(clip(0, 0).y, 1.0f);
    EXPECT_FLOAT_EQ(clip(256, 256).x, 1.0f);
    EXPECT_FLOAT_EQ(clip(256, 256).y, -1.0f);
    EXPECT_FLOAT_EQ(clip(128, 128).x, 0.0f);
    EXPECT_FLOAT_EQ(clip(128, 128).y, 0.0f);
    Renderer::EndRendering();
}

TEST_F(GlGraphicsTest, VertexPositionsAreFlooredBeforeTheTransform)
{
    OpenWithTarget();
    BeginFrame();
    // The scale applies to the quad drawn after it, up to EndRendering.
    Renderer::Scale(2.0f, 2.0f, 1.0f);
    // 10.7 and 10.2 both draw from 10, which the scale takes to 20.
    Renderer::RenderQuad({10.7f, 10.2f}, {20.2f, 20.7f}, kOpaqueRed, 0.0f, 0.0f, 1.0f, 1.0f);
    Renderer::EndRendering();
    // The far corner works the same way: 20.2 and 20.7 floor to 20, which the scale takes to 40.
    // The lit span is therefore pixels 20 to 39, and 19 and 40 stay dark.
    EXPECT_EQ(ReadPixel(20, 20)[0], 255);
    EXPECT_EQ(ReadPixel(19, 30)[0], 0);
    EXPECT_EQ(ReadPixel(39, 39)[0], 255);
    EXPECT_EQ(ReadPixel(40, 30)[0], 0);
}

TEST_F(GlGraphicsTest, SingleChannelColourMatrixDrawsWhiteWithTheRedChannelAsAlpha)
{
    OpenWithTarget();
    const uint32 halfRed = 0xFF800000;  // opaque, red 128
    const TextureHandle glyph = theTextureManager.CreateTextureFromPixels(1, 1, TextureFormat::ARGB8, &halfRed, false);
    BeginFrame();
    theTextureManager.BindTexture(glyph);
    // The colour matrix stays on until switched off. It is turned off before the second quad so
    // that only the first quad uses it.
    Renderer::SetColorMatrix(true);
    Renderer::RenderQuad({0.0f, 0.0f}, {8.0f, 8.0f}, 0xFFFFFFFF, 0.0f, 0.0f, 1.0f, 1.0f);
    Renderer::SetColorMatrix(false);
    Renderer::RenderQuad({8.0f, 0.0f}, {16.0f, 8.0f}, 0xFFFFFFFF, 0.0f, 0.0f, 1.0f, 1.0f);
    Renderer::EndRendering();
    // The texel becomes (1, 1, 1, 0.5), which leaves the shader premultiplied.
    const Pixel glyphPixel = ReadPixel(4, 4);
    // With red 128 taken as alpha, about 0.5, white premultiplied gives 128 in red, blue and
    // alpha. The tolerance of 1 absorbs rounding, and green is not checked.
    EXPECT_NEAR(glyphPixel[0], 128, 1);
    EXPECT_NEAR(glyphPixel[2], 128, 1);
    EXPECT_NEAR(glyphPixel[3], 128, 1);
    // Without the colour matrix the texel passes unchanged.
    EXPECT_EQ(ReadPixel(12, 4), (Pixel{128, 0, 0, 255}));
    theTextureManager.DestroyTexture(glyph);
}

TEST_F(GlGraphicsTest, FragmentsBelowOneHundredthAlphaAreDiscarded)
{
    OpenWithTarget();
    // Each case pairs the faint quad's colour with whether the red quad behind it should still
    // show.
    struct Case {
        uint32 faintColor;
        bool redVisibleBehind;
    };
    // Alpha 2/255 is below 0.01 and leaves no depth; 3/255 is drawn and hides
    // what lies behind it.
    for (const Case& testCase : {Case{0x02FFFFFF, true}, Case{0x03FFFFFF, false}}) {
        // Each case starts a fresh frame, so the depth and colour left by the previous case are
        // cleared.
        BeginFrame();
        Renderer::RenderQuad({0.0f, 0.0f}, {8.0f, 8.0f}, testCase.faintColor, 0.0f, 0.0f, 1.0f, 1.0f);
        // Moves the red quad to depth -0.5, placing it behind the faint quad. It is drawn only
        // where the faint quad wrote no depth.
        Renderer::Translate(0.0f, 0.0f, -0.5f);
        Renderer::RenderQuad({0.0f, 0.0f}, {8.0f, 8.0f}, kOpaqueRed, 0.0f, 0.0f, 1.0f, 1.0f);
        Renderer::EndRendering();
        // A red value above 200 separates red showing through from the barely tinted faint quad.
        // On failure the colour is printed in hex.
        EXPECT_EQ(ReadPixel(4, 4)[0] > 200, testCase.redVisibleBehind) << std::hex << testCase.faintColor;
    }
}

TEST_F(GlGraphicsTest, BlankAndBuiltInTexturesHoldTheirValues)
{
    OpenWindow();
    ASSERT_TRUE(BlankTexture().IsValid());
    ASSERT_TRUE(FlatNormalTexture().IsValid());
    auto readTexture = [](TextureHandle texture, GLenum type, void* out) {
        // Reads the whole of level 0 into out, so each buffer below must be sized for the full
        // texture.
        glBindTexture(GL_TEXTURE_2D, theTextureManager.GetOpenGLTexture(texture));
        glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, type, out);
        glBindTexture(GL_TEXTURE_2D, 0);
    };
    uint8 blank[16 * 16 * 4] = {};
    readTexture(BlankTexture(), GL_UNSIGNED_BYTE, blank);
    // The blank texture is expected to be 16 by 16, with all 1024 bytes equal to 0xFF.
    EXPECT_EQ(std::count(std::begin(blank), std::end(blank), 0xFF), 16 * 16 * 4);
    uint8 normal[4] = {};
    readTexture(FlatNormalTexture(), GL_UNSIGNED_BYTE, normal);
    // The flat-normal texture is read into a four-byte buffer, so it is expected to be one texel
    // holding (0x7F, 0x7F, 0xFF, 0xFF).
    EXPECT_EQ((Pixel{normal[0], normal[1], normal[2], normal[3]}), (Pixel{0x7F, 0x7F, 0xFF, 0xFF}));

    // A blank texture in a float format is expected to hold 1.0 in all 16 components of its 2 by 2
    // texels.
    const TextureHandle floats = theTextureManager.CreateBlankTexture(2, 2, TextureFormat::RGBA16F);
    float values[2 * 2 * 4] = {};
    readTexture(floats, GL_FLOAT, values);
    EXPECT_EQ(std::count(std::begin(values), std::end(values), 1.0f), 16);

    const uint32 word = 0x80C80000;  // alpha 128, red 200
    const TextureHandle caller = theTextureManager.CreateTextureFromPixels(1, 1, TextureFormat::ARGB8, &word, false);
    uint8 stored[4] = {};
    readTexture(caller, GL_UNSIGNED_BYTE, stored);
    // Red comes back premultiplied by alpha: 200 * 128 / 255 is about 100.4, which rounds to 100,
    // or 0x64. Green and blue stay 0.
    EXPECT_EQ((Pixel{stored[0], stored[1], stored[2], stored[3]}), (Pixel{0x64, 0, 0, 0x80}));
    theTextureManager.DestroyTexture(floats);
    theTextureManager.DestroyTexture(caller);
}

TEST_F(GlGraphicsTest, FileTexturesAreSharedByNameAndFreedWithTheLastReference)
{
    OpenWindow();
    WritePng("shared.png", 4, 2, 0x00FF00FF);
    const TextureHandle first = theTextureManager.CreateTextureFromFile("shared.png", false);
    // The second load asks with a different flag, yet it returns the first handle, because lookup
    // is by file name.
    const TextureHandle second = theTextureManager.CreateTextureFromFile("shared.png", true);
    ASSERT_TRUE(first.IsValid());
    EXPECT_EQ(first, second);
    EXPECT_EQ(theTextureManager.GetTextureWidth(first), 4);
    EXPECT_EQ(theTextureManager.GetTextureHeight(first), 2);
    // The GL name is taken before any destroy, so the test can check whether the object still
    // exists afterwards.
    const GLuint name = theTextureManager.GetOpenGLTexture(first);
    // Two loads mean two references. Dropping the first leaves the GL texture alive, and only the
    // second destroy frees it.
    theTextureManager.DestroyTexture(first);
    EXPECT_TRUE(glIsTexture(name));
    theTextureManager.DestroyTexture(second);
    EXPECT_FALSE(glIsTexture(name));
    EXPECT_FALSE(theTextureManager.GetTextureHandle("shared.png").IsValid());
    // Asking for the width of the invalid handle returns 0.
    EXPECT_EQ(theTextureManager.GetTextureWidth(InvalidTexture()), 0);
}

TEST_F(GlGraphicsTest, FiltersAndWrapsApplyToTheirTextureAndLeaveUnitZeroAlone)
{
    OpenWindow();
    WritePng("in_memory.png", 3, 5, 0xFFFFFFFF);
    // The PNG's bytes are read back so the same image can be decoded from memory instead of from
    // the file.
    const std::string file = VellmaraTest::ReadWholeFile("in_memory.png");
    const TextureHandle texture = theTextureManager.CreateTextureFromFileData(file.data(), file.size(), true);
    ASSERT_TRUE(texture.IsValid());
    EXPECT_EQ(theTextureManager.GetTextureWidth(texture), 3);
    EXPECT_EQ(theTextureManager.GetTextureHeight(texture), 5);

    // Unit 0 holds the blank texture, so the check below can see whether setting filter or wrap on
    // another texture disturbs that binding.
    theTextureManager.BindTexture(BlankTexture());
    theTextureManager.SetTextureFilter(texture, TextureFilter::Nearest);
    // The second wrap value is cast from a plain integer. The check below expects the T axis to
    // end up clamped to edge.
    theTextureManager.SetTextureWrapMode(texture, TextureWrap::MirroredRepeat, static_cast<TextureWrap>(7));
    GLint bound = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    EXPECT_EQ(static_cast<uint32>(bound), theTextureManager.GetOpenGLTexture(BlankTexture()));

    GLint minification = 0;
    GLint wrapS = 0;
    GLint wrapT = 0;
    // The texture is bound directly to read its parameters, and the saved binding is restored
    // afterwards. This keeps the manager's view of unit 0 matching GL.
    glBindTexture(GL_TEXTURE_2D, theTextureManager.GetOpenGLTexture(texture));
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, &minification);
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, &wrapS);
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, &wrapT);
    glBindTexture(GL_TEXTURE_2D, bound);
    // Asking for Nearest gives a minification filter that also picks the nearest mip level.
    EXPECT_EQ(minification, GL_NEAREST_MIPMAP_NEAREST);
    EXPECT_EQ(wrapS, GL_MIRRORED_REPEAT);
    EXPECT_EQ(wrapT, GL_CLAMP_TO_EDGE);

    // The recorder starts here, so it holds only what the DepthCompare call reports.
    ErrorRecorder errors;
    theTextureManager.SetTextureFilter(texture, TextureFilter::DepthCompare);
    EXPECT_TRUE(errors.Contains("gwError: DepthCompare is more of a state than a filter."));
    theTextureManager.DestroyTexture(texture);
}

TEST_F(GlGraphicsTest, BadImageFilesAreReportedAndSkipped)
{
    OpenWindow();
    // Covers three bad inputs: a file of 100 'x' bytes, an empty file and a file that does not
    // exist. All three get the same message form.
    VellmaraTest::WriteWholeFile("garbage.png", std::string(100, 'x'));
    VellmaraTest::WriteWholeFile("empty.png", "");
    struct Case {
        const char* file;
        const char* report;
    };
    const Case cases[] = {
        {"garbage.png", "gwExternalError: Texture \"garbage.png\" could not be loaded from file."},
        {"empty.png", "gwExternalError: Texture \"empty.png\" could not be loaded from file."},
        {"missing.png", "gwExternalError: Texture \"missing.png\" could not be loaded from file."},
    };
    for (const Case& testCase : cases) {
        SCOPED_TRACE(testCase.file);
        ErrorRecorder errors;
        EXPECT_FALSE(theTextureManager.CreateTextureFromFile(testCase.file, false).IsValid());
        EXPECT_TRUE(errors.Contains(testCase.report)) << errors.Count();
        // A failed load leaves no name behind that could later be looked up.
        EXPECT_FALSE(theTextureManager.GetTextureHandle(testCase.file).IsValid());
    }
    ErrorRecorder errors;
    const std::string garbage(64, '\x01');
    EXPECT_FALSE(theTextureManager.CreateTextureFromFileData(garbage.data(), garbage.size(), false).IsValid());
    // A null pointer with a non-zero size gets its own message, separate from the corrupt-data
    // one.
    EXPECT_FALSE(theTextureManager.CreateTextureFromFileData(nullptr, 10, false).IsValid());
    // Only part of the message is given here, which the recorder's Contains accepts.
    EXPECT_TRUE(errors.Contains("could not be loaded from file data provided, corrupt?"));
    EXPECT_TRUE(errors.Contains("gwExternalError: The fileDataInMemory parameter is expected to be a valid pointer."));
}

TEST_F(GlGraphicsTest, ASideAboveTheDriversMaximumIsRefusedBeforeDecoding)
{
    OpenWindow();
    GLint maximumSide = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maximumSide);
    // Keeps the width of the test image, one more than the driver's maximum, below 65535.
    ASSERT_LT(maximumSide, 65535);
    // The image is one pixel high, so even at that width the file stays small.
    WritePng("wide.png", maximumSide + 1, 1, 0xFFFFFFFF);
    ErrorRecorder errors;
    EXPECT_FALSE(theTextureManager.CreateTextureFromFile("wide.png", false).IsValid());
    EXPECT_TRUE(errors.Contains("more than the largest texture side")) << errors.Count();
}

TEST_F(GlGraphicsTest, BindingIsCachedPerUnitAndFollowsDestruction)
{
    OpenWindow();
    const uint32 white = 0xFFFFFFFF;
    const TextureHandle a = theTextureManager.CreateTextureFromPixels(1, 1, TextureFormat::ARGB8, &white, false);
    // Switches to the asked unit, reads its 2D binding and switches back, so unit 0 is left active
    // for the manager.
    auto boundOnUnit = [](int unit) {
        GLint name = -1;
        glActiveTexture(GL_TEXTURE0 + unit);
        glGetIntegerv(GL_TEXTURE_BINDING_2D, &name);
        glActiveTexture(GL_TEXTURE0);
        return static_cast<GLuint>(name);
    };
    theTextureManager.BindTexture(a);
    // Creating another texture must not leave it bound behind the table's back.
    const TextureHandle b = theTextureManager.CreateTextureFromPixels(1, 1, TextureFormat::ARGB8, &white, false);
    // The bind of a must actually reach GL after b was created. If creating b had left b bound
    // while the cache still recorded a, unit 0 would hold the wrong texture.
    theTextureManager.BindTexture(a);
    EXPECT_EQ(boundOnUnit(0), theTextureManager.GetOpenGLTexture(a));

    // A repeated bind issues nothing: a binding changed behind the manager's
    // back stays.
    glBindTexture(GL_TEXTURE_2D, 0);
    theTextureManager.BindTexture(a);
    // The cached bind was skipped, so the zero binding set directly through GL is still in place.
    EXPECT_EQ(boundOnUnit(0), 0u);
    theTextureManager.BindTexture(InvalidTexture());

    ErrorRecorder errors;
    // Unit 48 is refused with a range error.
    theTextureManager.BindTexture(a, 48);
    EXPECT_TRUE(errors.Contains("gwExternalError: textureUnit out of range."));

    theTextureManager.BindTexture(a, 0);
    // After this, a is bound on both unit 0 and unit 5.
    theTextureManager.BindTexture(a, 5);
    EXPECT_EQ(boundOnUnit(5), theTextureManager.GetOpenGLTexture(a));
    // Destroying a clears it from every unit that held it, so both units then read 0.
    theTextureManager.DestroyTexture(a);
    EXPECT_EQ(boundOnUnit(0), 0u);
    EXPECT_EQ(boundOnUnit(5), 0u);
    // The table forgot the texture, so binding the handle now in that slot
    // binds whatever takes it next.
    const TextureHandle reused = theTextureManager.CreateTextureFromPixels(1, 1, TextureFormat::ARGB8, &white, false);
    // The freed slot is handed out again, so the new texture's handle compares equal to a.
    EXPECT_EQ(reused, a);
    // This bind must reach GL even though unit 5 last held a handle equal to this one.
    theTextureManager.BindTexture(reused, 5);
    EXPECT_EQ(boundOnUnit(5), theTextureManager.GetOpenGLTexture(reused));
    theTextureManager.DestroyTexture(reused);
    theTextureManager.DestroyTexture(b);
}

TEST_F(GlGraphicsTest, TexturesAndRenderTargetsSurviveTheContextGoingAndComingBack)
{
    OpenWithTarget();
    // An 8 by 4 opaque red image.
    WritePng("survivor.png", 8, 4, 0xFF0000FF);
    const TextureHandle file = theTextureManager.CreateTextureFromFile("survivor.png", false);
    // The filter is set before the context is recreated, so the check below can see whether it
    // survives.
    theTextureManager.SetTextureFilter(file, TextureFilter::Nearest);
    const TextureHandle blank = BlankTexture();

    // Destroys and recreates the context, which runs both handler callbacks.
    RecreateContext();

    ErrorRecorder errors;
    // Handles stay the same across recreation: the name lookup and the blank texture both return
    // what they returned before.
    EXPECT_EQ(theTextureManager.GetTextureHandle("survivor.png"), file);
    EXPECT_EQ(BlankTexture(), blank);
    // Both textures have valid GL names in the new context.
    EXPECT_TRUE(glIsTexture(theTextureManager.GetOpenGLTexture(file)));
    EXPECT_TRUE(glIsTexture(theTextureManager.GetOpenGLTexture(blank)));
    EXPECT_EQ(theTextureManager.GetTextureWidth(file), 8);
    // Filters are not remembered across uploads.
    GLint minification = 0;
    glBindTexture(GL_TEXTURE_2D, theTextureManager.GetOpenGLTexture(file));
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, &minification);
    glBindTexture(GL_TEXTURE_2D, 0);
    EXPECT_EQ(minification, GL_LINEAR);

    // The target has fresh objects and draws the file texture again.
    ASSERT_TRUE(RenderTarget::GetColorTexture(*mTarget, 0).IsValid());
    BeginFrame();
    // Replaces the blank texture that BeginFrame bound, so the quad samples the red file image.
    theTextureManager.BindTexture(file);
    Renderer::RenderQuad({0.0f, 0.0f}, {16.0f, 16.0f}, 0xFFFFFFFF, 0.0f, 0.0f, 1.0f, 1.0f);
    Renderer::EndRendering();
    // A white vertex colour times the red texel reads back as opaque red.
    EXPECT_EQ(ReadPixel(8, 8), (Pixel{255, 0, 0, 255}));
    UnbindRenderTarget(*mTarget);
    EXPECT_TRUE(errors.Empty()) << errors.Messages().front();
    theTextureManager.DestroyTexture(file);
}

TEST_F(GlGraphicsTest, ChangedImageFilesAreReloadedAndBrokenOnesKeepTheOldImage)
{
    OpenWindow();
    WritePng("changing.png", 4, 4, 0xFFFFFFFF);
    const TextureHandle texture = theTextureManager.CreateTextureFromFile("changing.png", false);
    // The rewrite changes the image to 16 by 8, so the reload is visible in the reported size.
    WritePng("changing.png", 16, 8, 0xFFFFFFFF);
    MarkChanged("changing.png", 10);
    theTextureManager.ReloadModifiedTextures();
    EXPECT_EQ(theTextureManager.GetTextureWidth(texture), 16);
    EXPECT_EQ(theTextureManager.GetTextureHeight(texture), 8);

    VellmaraTest::WriteWholeFile("changing.png", "not an image any more");
    MarkChanged("changing.png", 20);
    ErrorRecorder errors;
    // A failed reload adds no error. The texture keeps its 16 by 8 image, and its GL texture is
    // still valid.
    theTextureManager.ReloadModifiedTextures();
    EXPECT_TRUE(errors.Empty());
    EXPECT_EQ(theTextureManager.GetTextureWidth(texture), 16);
    EXPECT_TRUE(glIsTexture(theTextureManager.GetOpenGLTexture(texture)));
    theTextureManager.DestroyTexture(texture);
}

TEST_F(GlGraphicsTest, AReloadedImageIsSampledOnEveryUnitThatHeldIt)
{
    OpenWithTarget();
    WritePng("repainted.png", 4, 4, 0xFF0000FF);
    const TextureHandle texture = theTextureManager.CreateTextureFromFile("repainted.png", false);
    // The texture is bound on unit 5 before the reload, and BeginFrame later puts the blank
    // texture on unit 0.
    theTextureManager.BindTexture(texture, 5);
    WritePng("repainted.png", 4, 4, 0x00FF00FF);
    MarkChanged("repainted.png", 10);
    theTextureManager.ReloadModifiedTextures();

    BeginFrame();
    // The 2D program samples unit 5 for this quad.
    GLint program = 0;
    glGetIntegerv(GL_CURRENT_PROGRAM, &program);
    const GLint sampler = glGetUniformLocation(static_cast<GLuint>(program), "diffuseTexture");
    // Points the program's diffuseTexture sampler at unit 5 for this one quad. The quad is green
    // only if unit 5 holds the reloaded image.
    glUniform1i(sampler, 5);
    Renderer::RenderQuad({0.0f, 0.0f}, {16.0f, 16.0f}, 0xFFFFFFFF, 0.0f, 0.0f, 1.0f, 1.0f);
    Renderer::EndRendering();
    // Restored to unit 0 so that later draws with the same program sample the usual unit.
    glUniform1i(sampler, 0);
    EXPECT_EQ(ReadPixel(8, 8), (Pixel{0, 255, 0, 255}));
    UnbindRenderTarget(*mTarget);
    theTextureManager.DestroyTexture(texture);
}

TEST_F(GlGraphicsTest, RenderTargetAttachmentsAndMipLevels)
{
    OpenWindow();
    // A depth-only target has no colour attachment, so asking for colour index 0 returns an
    // invalid handle.
    RenderTarget depthOnly(64, 64, TextureFormat::None, TextureFormat::Depth24);
    EXPECT_FALSE(RenderTarget::GetColorTexture(depthOnly, 0).IsValid());
    EXPECT_TRUE(RenderTarget::GetDepthTexture(depthOnly).IsValid());
    GLint mode = 0;
    glBindTexture(GL_TEXTURE_2D, theTextureManager.GetOpenGLTexture(RenderTarget::GetDepthTexture(depthOnly)));
    // The depth attachment samples as its depth component.
    glGetTexParameteriv(GL_TEXTURE_2D, GL_DEPTH_STENCIL_TEXTURE_MODE, &mode);
    glBindTexture(GL_TEXTURE_2D, 0);
    EXPECT_EQ(mode, GL_DEPTH_COMPONENT);

    RenderTarget target(1920, 1080, std::vector<TextureFormat>{TextureFormat::ARGB8, TextureFormat::RGBA16F}, TextureFormat::Depth24);
    EXPECT_TRUE(RenderTarget::GetColorTexture(target, 1).IsValid());
    // Index 2 is past the two colour attachments, so the handle is invalid.
    EXPECT_FALSE(RenderTarget::GetColorTexture(target, 2).IsValid());
    // With mipmaps off there is a single level.
    EXPECT_EQ(RenderTarget::GetMipLevelCount(target), 1u);

    ErrorRecorder errors;
    BindRenderTarget(target, 1);
    EXPECT_TRUE(errors.Contains("gwExternalError: Expected mipLevel to be 0 when mipmaps are disabled on the render target."));

    // Mipmaps are turned on with the second flag false. In that mode binding level 0 works but
    // binding level 3 is refused.
    RenderTarget::SetMipmaps(target, true, false);
    BindRenderTarget(target, 0);
    UnbindRenderTarget(target);
    // 1920 lies between 1024 and 2048, so floor(log2(1920)) + 1 = 11 levels.
    EXPECT_EQ(RenderTarget::GetMipLevelCount(target), 11u);
    errors.Clear();
    BindRenderTarget(target, 3);
    EXPECT_TRUE(errors.Contains("gwExternalError: RenderTarget expected to use manual mipmaps when rendering to specific levels."));

    RenderTarget::SetMipmaps(target, true, true);
    EXPECT_EQ(RenderTarget::GetMipLevelCount(target), 11u);
    errors.Clear();
    // The levels run from 0 to 10, so 11 is out of range.
    BindRenderTarget(target, 11);
    EXPECT_TRUE(errors.Contains("gwExternalError: Attempting to BindRenderTarget() with out of range mipLevel."));
    errors.Clear();
    // At level 10 both sides shift down to 1: 1920 >> 10 = 1 and 1080 >> 10 = 1.
    BindRenderTarget(target, 10);
    RenderTarget::Clear(target, Color(1.0f, 0.0f, 1.0f, 0.0f));
    RenderTarget::BlitMipLevel(target, 0, 9, 10);
    UnbindRenderTarget(target);
    EXPECT_TRUE(errors.Empty()) << errors.Messages().front();
    GLint viewport[4] = {};
    glGetIntegerv(GL_VIEWPORT, viewport);
    // After unbinding, the viewport's width is 256 again rather than the width of the level that
    // was bound last.
    EXPECT_EQ(viewport[2], 256);
}

// The driver is handed a mipmapped attachment's whole chain of levels at once:
// made one image at a time, a texture is made again whole on its first use.
TEST_F(GlGraphicsTest, RenderTargetTexturesAreMadeWithEveryLevelAtOnce)
{
    OpenWindow();
    const auto levelsMadeAtOnce = [](TextureHandle texture) {
        GLint immutable = GL_FALSE;
        GLint levels = 0;
        glBindTexture(GL_TEXTURE_2D, theTextureManager.GetOpenGLTexture(texture));
        glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_IMMUTABLE_FORMAT, &immutable);
        glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_IMMUTABLE_LEVELS, &levels);
        glBindTexture(GL_TEXTURE_2D, 0);
        // Returns the number of levels only when the texture was made with an immutable format,
        // and 0 otherwise.
        return immutable == GL_TRUE ? levels : 0;
    };
    // The two trailing true values make the target mipmapped from the start, with 11 levels for
    // 1920 by 1080.
    RenderTarget mipmapped(1920, 1080, TextureFormat::RGBA16F, TextureFormat::Depth24, true, true);
    EXPECT_EQ(levelsMadeAtOnce(RenderTarget::GetColorTexture(mipmapped, 0)), 11);
    EXPECT_EQ(levelsMadeAtOnce(RenderTarget::GetDepthTexture(mipmapped)), 11);

    RenderTarget plain(300, 200, TextureFormat::ARGB8, TextureFormat::Depth24);
    RenderTarget::SetMipmaps(plain, true, true);
    // Turning mipmaps on after construction also gives one immutable chain. For 300 by 200,
    // floor(log2(300)) = 8, so there are 9 levels.
    EXPECT_EQ(levelsMadeAtOnce(RenderTarget::GetColorTexture(plain, 0)), 9);
}

TEST_F(GlGraphicsTest, ASingleColourAttachmentCanBeDrawnAlone)
{
    OpenWindow();
    RenderTarget target(32, 32, std::vector<TextureFormat>{TextureFormat::ARGB8, TextureFormat::ARGB8}, TextureFormat::None);
    // A target's contents are undefined until drawn: both attachments white first.
    BindRenderTarget(target, 0);
    RenderTarget::Clear(target, Color(1.0f, 1.0f, 1.0f, 1.0f));
    UnbindRenderTarget(target);
    // Casting to uint8 picks the overload that takes a colour attachment index followed by a mip
    // level, so only attachment 1 is bound. It is unbound through the matching overload.
    BindRenderTarget(target, static_cast<uint8>(1), 0);
    RenderTarget::Clear(target, Color(1.0f, 0.0f, 0.0f, 1.0f));
    UnbindRenderTarget(target, 1);
    // Sized for the whole 32 by 32 level, since glGetTexImage writes all of it.
    std::vector<uint8> pixel(32 * 32 * 4);
    glBindTexture(GL_TEXTURE_2D, theTextureManager.GetOpenGLTexture(RenderTarget::GetColorTexture(target, 1)));
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixel.data());
    EXPECT_EQ(pixel[0], 0);
    EXPECT_EQ(pixel[2], 255);
    // Reads attachment 0 to check that the second clear did not reach it.
    glBindTexture(GL_TEXTURE_2D, theTextureManager.GetOpenGLTexture(RenderTarget::GetColorTexture(target, 0)));
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixel.data());
    glBindTexture(GL_TEXTURE_2D, 0);
    EXPECT_EQ(pixel[2], 255) << "attachment 0 is still the white drawn into it before";
    EXPECT_EQ(pixel[0], 255);
}

TEST_F(GlGraphicsTest, RenderTargetsAtTheEdgesOfTheirSizes)
{
    OpenWindow();
    ErrorRecorder errors;
    // Long and thin, with every level made at once: its short side reaches
    // one pixel long before the long side does, and stays one pixel.
    RenderTarget thin(64, 4, TextureFormat::ARGB8, TextureFormat::Depth24, true, true);
    // The long side 64 gives log2(64) + 1 = 7 levels. The heights run 4, 2, 1, 1, 1, 1, 1.
    ASSERT_EQ(RenderTarget::GetMipLevelCount(thin), 7u);
    const GLuint color = theTextureManager.GetOpenGLTexture(RenderTarget::GetColorTexture(thin, 0));
    for (GLint level = 0; level < 7; ++level) {
        SCOPED_TRACE(level);
        // The expected size of each level halves at every step but never drops below 1.
        const GLint width = std::max(1, 64 >> level);
        const GLint height = std::max(1, 4 >> level);
        glBindTexture(GL_TEXTURE_2D, color);
        GLint made[2] = {};
        glGetTexLevelParameteriv(GL_TEXTURE_2D, level, GL_TEXTURE_WIDTH, &made[0]);
        glGetTexLevelParameteriv(GL_TEXTURE_2D, level, GL_TEXTURE_HEIGHT, &made[1]);
        glBindTexture(GL_TEXTURE_2D, 0);
        EXPECT_EQ(made[0], width);
        EXPECT_EQ(made[1], height);

        // Binding a level sets the viewport to that level's own size.
        BindRenderTarget(thin, static_cast<uint16>(level));
        GLint viewport[4] = {};
        glGetIntegerv(GL_VIEWPORT, viewport);
        EXPECT_EQ(viewport[2], width);
        EXPECT_EQ(viewport[3], height);
        // Level 0 is drawn green; every other level is drawn red and then
        // copied from the one above, so it turns green only when the copy
        // covers all of it.
        const bool first = level == 0;
        glClearColor(first ? 0.0f : 1.0f, first ? 1.0f : 0.0f, 0.0f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT);
        if (!first) {
            // Copies the level above into the bound level, which was just cleared red.
            RenderTarget::BlitMipLevel(thin, 0, static_cast<uint16>(level), static_cast<uint16>(level - 1));
        }
        UnbindRenderTarget(thin);
        std::vector<uint8> pixels(static_cast<size_t>(width * height * 4));
        glBindTexture(GL_TEXTURE_2D, color);
        glGetTexImage(GL_TEXTURE_2D, level, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
        glBindTexture(GL_TEXTURE_2D, 0);
        // Checks the last pixel, at the far corner: a copy that fell short of the level's full
        // size would leave it red.
        EXPECT_EQ(pixels[pixels.size() - 4], 0);
        EXPECT_EQ(pixels[pixels.size() - 3], 255);
    }
    EXPECT_TRUE(errors.Empty()) << errors.Messages().front();

    // A target exactly the driver's largest side is one the driver accepts.
    const uint16 largest = RenderTarget::GetMaximumSide();
    ASSERT_GT(largest, 0);
    {
        // The two targets are scoped so that both are built and destroyed before the final error
        // check.
        RenderTarget wide(largest, 1, TextureFormat::ARGB8, TextureFormat::None);
        RenderTarget tall(1, largest, TextureFormat::ARGB8, TextureFormat::None);
    }
    EXPECT_TRUE(errors.Empty()) << errors.Messages().front();
}
