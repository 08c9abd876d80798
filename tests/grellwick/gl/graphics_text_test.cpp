// Texts and shadowed texts on the software renderer: images, rebuilding,
// the context hooks, and drawing with the two-colour gradient.
#include "graphics_2d_fixture.h"

#include "grellwick/express/graphics/gwx_shadowed_text.h"
#include "grellwick/graphics/gw_text.h"
#include "support/test_support.h"

#include <string>
#include <vector>

using namespace Grellwick;
using namespace Grellwick::Graphics;
using VellmaraTest::ErrorRecorder;
using VellmaraTest::Gl2dTest;
using VellmaraTest::Pixel;

namespace {

// Fixture whose graphics hooks rebuild and release every live Text when the fixture creates or
// destroys the graphics context, so texts follow each context the tests open and close.
class GlTextTest : public Gl2dTest {
protected:
    void SetUp() override
    {
        Gl2dTest::SetUp();
        // Assigned after the base SetUp, so the hooks are in place before any test opens a window;
        // the tests that close, reopen or rebuild the context depend on them.
        onCreateGraphics = [] { Text::RecreateAllTexts(); };
        onDestroyGraphics = [] { Text::ReleaseAllTexts(); };
    }

    // Every pixel of the target's top-left 256 x 128 with some ink.
    static std::vector<std::pair<int, Pixel>> InkedRows()
    {
        // Filled in row-major order from y = 0, so front() holds the first inked pixel of the
        // first inked row and back() one of the last inked row; the gradient test relies on that
        // order.
        std::vector<std::pair<int, Pixel>> inked;
        for (int y = 0; y < 128; ++y) {
            for (int x = 0; x < 256; ++x) {
                const Pixel pixel = ReadPixel(x, y);
                // Only strongly covered pixels count: an alpha of 200 or less, as on the soft
                // edges of glyphs, is left out.
                if (pixel[3] > 200) {
                    inked.emplace_back(y, pixel);
                }
            }
        }
        return inked;
    }
};

} // namespace

TEST_F(GlTextTest, ImagesAreMadeOnlyWhenStringSizeOrFontChange)
{
    OpenWindow();
    ErrorRecorder errors;
    Text text("Vellmara", 25.0f, Text::BuiltInFontName);
    ASSERT_NE(text.GetImage(), nullptr);
    // The texture handle is kept so later steps can tell whether a new image was made.
    const uint32 texture = text.GetImage()->texture;
    EXPECT_GT(text.GetPixelWidth(), 0);
    EXPECT_EQ(text.GetPixelHeight(), text.GetImage()->textHeight);
    // A 25-pixel line of the built-in font is 38 pixels high.
    EXPECT_EQ(text.GetImage()->textureHeight, 64);

    // A size that differs by a millionth and an empty font name, which resolves to the built-in
    // font, count as no change: the texture handle must be the same.
    text.SetText("Vellmara", 25.000001f, "");
    EXPECT_EQ(text.GetImage()->texture, texture);
    // Memory is sampled while only the 25-pixel image exists, so the final check shows that
    // clearing the text returns at least that image's memory.
    const uint64 memory = theTextureManager.GetTextureMemory();

    text.SetText("Vellmara", 40.0f, Text::BuiltInFontName);
    EXPECT_GT(text.GetPixelHeight(), 31);
    // The size stays when 0 is given, and so does the font when none is.
    text.SetText("Vellmara!", 0.0f, "");
    EXPECT_EQ(text.GetCharacterSize(), 40.0f);
    EXPECT_EQ(text.GetFontName(), Text::BuiltInFontName);

    // An empty string leaves no image at all, and both pixel sizes read 0.
    text.SetText("");
    EXPECT_EQ(text.GetImage(), nullptr);
    EXPECT_EQ(text.GetPixelWidth(), 0);
    EXPECT_EQ(text.GetPixelHeight(), 0);
    EXPECT_LT(theTextureManager.GetTextureMemory(), memory);
    // The streamed message is built only when the expectation fails, so front() is reached only
    // when the recorder holds at least one message.
    EXPECT_TRUE(errors.Empty()) << errors.Messages().front();
}

TEST_F(GlTextTest, AnEmptyFontNameDrawsInTheBuiltInFont)
{
    OpenWindow();
    ErrorRecorder errors;
    Text unnamed("Vellmara", 25.0f, "");
    const Text named("Vellmara", 25.0f, Text::BuiltInFontName);
    ASSERT_NE(unnamed.GetImage(), nullptr);
    // The empty name is stored as the built-in name, and both texts measure the same.
    EXPECT_EQ(unnamed.GetFontName(), Text::BuiltInFontName);
    EXPECT_EQ(unnamed.GetPixelWidth(), named.GetPixelWidth());
    EXPECT_EQ(unnamed.GetPixelHeight(), named.GetPixelHeight());
    EXPECT_TRUE(errors.Empty()) << errors.Messages().front();
}

TEST_F(GlTextTest, TextsSurviveTheContextGoingAndComingBack)
{
    OpenWindow();
    Text text("Lap 3/5", 30.0f, Text::BuiltInFontName);
    // An empty text has no image before the rebuild and must not gain one from it.
    Text empty("", 30.0f, Text::BuiltInFontName);
    const PixelSpace width = text.GetPixelWidth();
    const PixelSpace height = text.GetPixelHeight();
    // Setting the window's properties rebuilds the context.
    mApplication->SetWindowProperties(mApplication->GetWindowProperties());
    ASSERT_NE(text.GetImage(), nullptr);
    EXPECT_EQ(text.GetPixelWidth(), width);
    EXPECT_EQ(text.GetPixelHeight(), height);
    EXPECT_EQ(empty.GetImage(), nullptr);

    // A text made while no context exists gets its image with the context.
    mApplication->CloseWindow();
    // The window is closed, so there is no context and the new text gets no image yet; the
    // OpenWindow that follows runs the create hook, which gives it one.
    Text early("early", 20.0f, Text::BuiltInFontName);
    EXPECT_EQ(early.GetImage(), nullptr);
    OpenWindow();
    EXPECT_NE(early.GetImage(), nullptr);
}

TEST_F(GlTextTest, FontsThatCannotBeLoadedLeaveTheTextWithoutImage)
{
    OpenWindow();
    // 2048 bytes of 'x' form a file that exists but cannot load as a font.
    VellmaraTest::WriteWholeFile("broken.ttf", std::string(2048, 'x'));
    for (const char* font : {"missing.ttf", "broken.ttf"}) {
        // A fresh recorder for each font, so each check sees only the errors of its own text.
        ErrorRecorder errors;
        Text text("Hello", 20.0f, font);
        EXPECT_EQ(text.GetImage(), nullptr);
        // A missing file and an unreadable one report the same message, with the path in quotes.
        EXPECT_TRUE(errors.Contains(std::string("gwExternalError: Was unable to load font from file: \"") + font + "\""));
    }
    ErrorRecorder errors;
    // 3000 characters at 100 pixels is expected to be too large for an image, leaving the text
    // without one.
    Text tooWide(std::string(3000, 'W'), 100.0f, Text::BuiltInFontName);
    EXPECT_EQ(tooWide.GetImage(), nullptr);
    EXPECT_TRUE(errors.Contains("gwError: Failed to create image for TextObject."));
}

TEST_F(GlTextTest, TextsDrawTheirGradientFromTopToBottom)
{
    OpenWithTarget();
    ErrorRecorder errors;
    Text text("HHH", 60.0f, Text::BuiltInFontName);
    // The first colour is the top of the gradient and the second the bottom.
    text.SetColor(Color(ColorPalette::Red), Color(ColorPalette::Blue));
    text.SetPosition(4, 4);
    BeginFrame();
    text.Render();
    EndFrame();
    const auto inked = InkedRows();
    ASSERT_FALSE(inked.empty());
    const Pixel top = inked.front().second;
    const Pixel bottom = inked.back().second;
    // The first inked row must lean red and the last lean blue.
    EXPECT_GT(top[0], top[2]);
    EXPECT_GT(bottom[2], bottom[0]);
    // Nothing is drawn beyond the text's own size.
    EXPECT_GE(inked.front().first, 4);
    // With the text placed at y = 4, every inked row must lie in [4, 4 + pixel height).
    EXPECT_LT(inked.back().first, 4 + text.GetPixelHeight());
    EXPECT_TRUE(errors.Empty()) << errors.Messages().front();
}

TEST_F(GlTextTest, ShadowedTextsDrawTheShadowAroundTheText)
{
    OpenWithTarget();
    ErrorRecorder errors;
    // The last argument is the shadow's colour; SetColor then sets the text's own colour.
    GrellwickExpress::Graphics::ShadowedText shadowed("I", 60.0f, Text::BuiltInFontName, Color(ColorPalette::Blue));
    shadowed.SetColor(Color(ColorPalette::Red));
    shadowed.SetPosition(20, 20);
    // The reported size is that of the inner text, so the shadow adds nothing to it.
    EXPECT_EQ(shadowed.GetPixelWidth(), shadowed.GetText().GetPixelWidth());
    EXPECT_EQ(shadowed.GetPixelHeight(), shadowed.GetText().GetPixelHeight());
    BeginFrame();
    shadowed.Render();
    EndFrame();
    int red = 0;
    int blue = 0;
    for (const auto& [row, pixel] : InkedRows()) {
        // Only near-pure red or near-pure blue pixels count, so pixels where text and shadow blend
        // are left out of both counts.
        red += pixel[0] > 200 && pixel[2] < 60 ? 1 : 0;
        blue += pixel[2] > 200 && pixel[0] < 60 ? 1 : 0;
    }
    EXPECT_GT(red, 50);
    EXPECT_GT(blue, 10);
    EXPECT_TRUE(errors.Empty()) << errors.Messages().front();
}

TEST_F(GlTextTest, TextsDrawOnEveryContextPath)
{
    using Grellwick::gwImplementation::ContextKind;
    // Each kind of context is tried in turn, from a fresh window each time.
    for (ContextKind kind : {ContextKind::Core, ContextKind::Compatibility, ContextKind::Embedded, ContextKind::Legacy}) {
        SCOPED_TRACE(static_cast<int>(kind));
        ErrorRecorder errors;
        // Must come before OpenWindow, so the chain starts at this kind; the assertion then proves
        // the window really got it.
        Grellwick::gwImplementation::SetFirstContextAttempt(kind);
        OpenWindow();
        ASSERT_EQ(Grellwick::gwImplementation::GetContextKind(), kind);
        Text text("HH", 48.0f, Text::BuiltInFontName);
        text.SetColor(Color(ColorPalette::Red));
        const bool legacy = kind == ContextKind::Legacy;
        if (legacy) {
            // No framebuffers on this path: draw into the window itself.
            glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
            glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
            Grellwick::gwImplementation::Renderer::BeginRendering();
        }
        else {
            // A 256 x 256 ARGB8 target for the other paths, made after the window so its context
            // exists.
            mTarget = std::make_unique<RenderTarget>(256, 256, TextureFormat::ARGB8, TextureFormat::None);
            BeginFrame();
        }
        text.Render();
        EndFrame();
        // Reads from the back buffer on the legacy path and from the target's first colour
        // attachment otherwise.
        glReadBuffer(legacy ? GL_BACK : GL_COLOR_ATTACHMENT0);
        int red = 0;
        int other = 0;
        // Every second pixel of the top-left 128 x 64 area is sampled.
        for (int y = 0; y < 64; y += 2) {
            for (int x = 0; x < 128; x += 2) {
                uint8 rgba[4] = {};
                // glReadPixels counts rows from the bottom, so row 255 - y of the 256-high surface
                // is row y counted from the top.
                glReadPixels(x, 255 - y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
                red += rgba[0] > 200 && rgba[1] < 30 ? 1 : 0;
                // Any green or blue above 30 counts as stray colour, and none may appear anywhere
                // in the sampled area.
                other += rgba[1] > 30 || rgba[2] > 30 ? 1 : 0;
            }
        }
        EXPECT_GT(red, 20);
        EXPECT_EQ(other, 0);
        // The target is destroyed before CloseWindow, while the context that holds its objects
        // still exists.
        mTarget.reset();
        mApplication->CloseWindow();
        EXPECT_TRUE(errors.Empty()) << errors.Messages().front();
    }
}
