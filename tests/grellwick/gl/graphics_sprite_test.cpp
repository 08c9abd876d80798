// Sprite frames, sprites, sprite maps, animation sequences and sprite sheets
// on real textures, and sprites drawn into a render target.
#include "graphics_2d_fixture.h"

#include "grellwick/graphics/gw_animation_sequence.h"
#include "grellwick/graphics/gw_sprite.h"
#include "grellwick/graphics/gw_sprite_map.h"
#include "grellwick/graphics/gw_sprite_sheet.h"
#include "support/test_support.h"

#include <vector>

using namespace Grellwick;
using namespace Grellwick::Graphics;
using VellmaraTest::ErrorRecorder;
using VellmaraTest::Gl2dTest;
using VellmaraTest::Pixel;

namespace {

class GlSpriteTest : public Gl2dTest {
protected:
    void OpenWithTexture()
    {
        OpenWithTarget();
        // A blank 256 by 128 texture whose size the expected texture coordinates below are derived
        // from.
        mTexture = theTextureManager.CreateBlankTexture(256, 128, TextureFormat::ARGB8);
        ASSERT_TRUE(mTexture.IsValid());
    }

    TextureHandle mTexture;
};

void ExpectFrameAt(const SpriteFrame& frame, int x, int y, int width, int height)
{
    EXPECT_EQ(frame.GetPixelLeft(), x);
    EXPECT_EQ(frame.GetPixelTop(), y);
    EXPECT_EQ(frame.GetPixelWidth(), width);
    EXPECT_EQ(frame.GetPixelHeight(), height);
}

} // namespace

TEST_F(GlSpriteTest, FramesCarryTheirRectangleInPixelsAndTextureCoordinates)
{
    OpenWithTexture();
    ErrorRecorder errors;
    // Texture coordinates are pixel positions divided by the texture size: 64 / 256 and 32 / 128
    // give 0.25, and (64 + 64) / 256 and (32 + 32) / 128 give 0.5.
    const SpriteFrame frame = CreateSpriteFrame(mTexture, 64, 32, 64, 32);
    EXPECT_TRUE(errors.Empty());
    ExpectFrameAt(frame, 64, 32, 64, 32);
    EXPECT_FLOAT_EQ(frame.GetTextureLeft(), 0.25f);
    EXPECT_FLOAT_EQ(frame.GetTextureTop(), 0.25f);
    EXPECT_FLOAT_EQ(frame.GetTextureRight(), 0.5f);
    EXPECT_FLOAT_EQ(frame.GetTextureBottom(), 0.5f);
    EXPECT_EQ(frame.texture, mTexture);

    // A full-size frame cannot start at (64, 32).
    const SpriteFrame whole = CreateSpriteFrame(mTexture, 64, 32, 0, 0);
    // A zero width and height take the texture's full 256 by 128; both axes are reported as not
    // fitting, and the frame keeps the requested position and size anyway.
    ExpectFrameAt(whole, 64, 32, 256, 128);
    EXPECT_TRUE(errors.Contains("gwExternalError: Expected frameX location to allow frame (width) to fit on texture."));
    EXPECT_TRUE(errors.Contains("gwExternalError: Expected frameY location to allow frame (height) to fit on texture."));
    EXPECT_EQ(errors.Count(), 2u);

    errors.Clear();
    // 300 exceeds the width of 256, and at x 0 the frame also overruns, so two reports result.
    CreateSpriteFrame(mTexture, 0, 0, 300, 10);
    EXPECT_TRUE(errors.Contains("gwExternalError: Expected frameWidth to be less than or equal to textureWidth"));
    EXPECT_TRUE(errors.Contains("gwExternalError: Expected frameX location to allow frame (width) to fit on texture."));

    errors.Clear();
    const SpriteFrame none = CreateSpriteFrame(InvalidTexture(), 0, 0, 0, 0);
    EXPECT_TRUE(errors.Contains("gwExternalError: Expected texture handle to be valid when creating SpriteFrame."));
    // With an invalid texture the texture coordinates stay zero.
    EXPECT_EQ(none.GetTextureRight(), 0.0f);
}

TEST_F(GlSpriteTest, FramesFollowATextureHandleReusedAtAnotherSize)
{
    OpenWithTexture();
    const TextureHandle small = theTextureManager.CreateBlankTexture(64, 64, TextureFormat::ARGB8);
    // Coordinates come from the texture's size when the frame is made: 32 / 64 is 0.5 here and 32
    // / 128 is 0.25 after the handle is reused for a larger texture.
    EXPECT_FLOAT_EQ(CreateSpriteFrame(small, 0, 0, 32, 32).GetTextureRight(), 0.5f);
    theTextureManager.DestroyTexture(small);
    const TextureHandle large = theTextureManager.CreateBlankTexture(128, 128, TextureFormat::ARGB8);
    ASSERT_EQ(large, small);
    EXPECT_FLOAT_EQ(CreateSpriteFrame(large, 0, 0, 32, 32).GetTextureRight(), 0.25f);
}

TEST_F(GlSpriteTest, MapsCutTheTextureIntoARowMajorGrid)
{
    OpenWithTexture();
    ErrorRecorder errors;
    // 256 / 32 gives 8 columns and 128 / 32 gives 4 rows, 32 cells numbered row by row.
    const SpriteMap map(mTexture, 32, 32, 0, 0, 0, 0);
    EXPECT_TRUE(errors.Empty());
    EXPECT_EQ(map.GetColumnCount(), 8u);
    EXPECT_EQ(map.GetRowCount(), 4u);
    EXPECT_EQ(map.GetIndexCount(), 32u);
    ExpectFrameAt(map.GetSpriteFrame(9), 32, 32, 32, 32);
    ExpectFrameAt(map.GetSpriteFrame(3, 2), 96, 64, 32, 32);
    EXPECT_TRUE(errors.Empty());
    // Past the last row the frame's own check reports.
    ExpectFrameAt(map.GetSpriteFrame(32), 0, 128, 32, 32);
    EXPECT_TRUE(errors.Contains("gwExternalError: Expected frameY location to allow frame (height) to fit on texture."));

    // The offset (16, 8) leaves 240 pixels, room for 7 whole columns; index 7 starts row 1 at x 16
    // and y 8 + 32 = 40.
    const SpriteMap offset(mTexture, 32, 32, 0, 0, 16, 8);
    EXPECT_EQ(offset.GetColumnCount(), 7u);
    ExpectFrameAt(offset.GetSpriteFrame(7), 16, 40, 32, 32);

    errors.Clear();
    // A non-zero fourth argument is reported as spacing, which the map does not support.
    const SpriteMap spaced(mTexture, 32, 32, 1, 0, 0, 0);
    EXPECT_TRUE(errors.Contains("gwInternalError: Currently SpriteMap does not support spacing between the SpriteFrames."));

    // A zero frame width is reported and leaves an empty grid instead of
    // dividing by zero.
    errors.Clear();
    const SpriteMap empty(mTexture, 0, 32, 0, 0, 0, 0);
    EXPECT_TRUE(
        errors.Contains("gwExternalError: Expected parameter frameWidth to be within range: (1 <= frameWidth <= textureWidth)."));
    EXPECT_TRUE(errors.Contains("gwInternalError: Expected GetColumnCount() to return at least 1."));
    EXPECT_EQ(empty.GetIndexCount(), 0u);
    empty.GetSpriteFrame(5);

    errors.Clear();
    // An offset of 240 leaves 16 pixels, less than one 32-pixel column, so the grid has no
    // columns.
    const SpriteMap tooFar(mTexture, 32, 32, 0, 0, 240, 0);
    EXPECT_TRUE(
        errors.Contains("gwExternalError: Expected parameter offsetX to allow enough room for at least one column of frames."));
    EXPECT_EQ(tooFar.GetColumnCount(), 0u);

    errors.Clear();
    const SpriteMap invalid(InvalidTexture(), 32, 32, 0, 0, 0, 0);
    EXPECT_TRUE(errors.Contains("gwExternalError: Expected parameter texture to be a valid texture."));
    EXPECT_TRUE(errors.Contains("gwInternalError: Expected parameter texture to be a valid texture at this point."));
}

TEST_F(GlSpriteTest, SequencesHoldMapCellsInPlayOrder)
{
    OpenWithTexture();
    ErrorRecorder errors;
    const SpriteMap map(mTexture, 32, 32, 0, 0, 0, 0);
    // Three cells from index 4 on row 0: x 128, 160 and 192.
    const AnimationSequence run(map, 4, 3);
    ASSERT_EQ(run.GetFrames().size(), 3u);
    ExpectFrameAt(run.GetFrames()[0], 128, 0, 32, 32);
    ExpectFrameAt(run.GetFrames()[2], 192, 0, 32, 32);
    const AnimationSequence listed(map, std::vector<uint64>{9, 0});
    ExpectFrameAt(listed.GetFrames()[0], 32, 32, 32, 32);
    ExpectFrameAt(listed.GetFrames()[1], 0, 0, 32, 32);
    EXPECT_TRUE(errors.Empty());

    AnimationSequence mixed(mTexture);
    const TextureHandle other = theTextureManager.CreateBlankTexture(16, 16, TextureFormat::ARGB8);
    // A frame on another texture is reported, yet the sequence still holds it afterwards; the
    // expected text keeps the message's own spelling.
    mixed.AddFrame(CreateSpriteFrame(other, 0, 0, 0, 0));
    EXPECT_TRUE(errors.Contains("gwExternalErro: Expected frame texture to be the same as the texture of sequence."));
    EXPECT_EQ(mixed.GetFrames().size(), 1u);

    errors.Clear();
    AnimationSequence blank{InvalidTexture()};
    // The invalid texture is reported once by the constructor and again when a frame is added.
    blank.AddFrame(CreateSpriteFrame(mTexture, 0, 0, 0, 0));
    EXPECT_TRUE(errors.Contains("gwExternalError: Expected parameter texture to be a valid texture."));
    EXPECT_TRUE(errors.Contains("gwExternalError: Expected texture handle to be valid before a frame is added."));
}

TEST_F(GlSpriteTest, SheetsNameFramesAndAnimations)
{
    OpenWithTexture();
    ErrorRecorder errors;
    SpriteSheet sheet(mTexture);
    sheet.SetName("sheet");
    sheet.AddSpriteFrame("ship", CreateSpriteFrame(mTexture, 0, 0, 32, 32));
    ExpectFrameAt(sheet.GetSpriteFrame("ship"), 0, 0, 32, 32);
    // Adding a name twice is reported, and the later frame replaces the earlier one.
    sheet.AddSpriteFrame("ship", CreateSpriteFrame(mTexture, 32, 0, 32, 32));
    EXPECT_TRUE(errors.Contains("gwExternalError: Attempting to add sprite frame ship which already exists on sprite sheet."));
    ExpectFrameAt(sheet.GetSpriteFrame("ship"), 32, 0, 32, 32);

    errors.Clear();
    EXPECT_FALSE(sheet.GetSpriteFrame("missing").texture.IsValid());
    EXPECT_TRUE(errors.Contains("gwExternalError: Sprite with name missing does not exist on sprite sheet."));

    const SpriteMap map(mTexture, 32, 32, 0, 0, 0, 0);
    errors.Clear();
    // Unlike frames, a duplicate animation is reported and the first one, with 2 frames, is kept.
    sheet.AddAnimation("", "walk", AnimationSequence(map, 0, 2));
    sheet.AddAnimation("", "walk", AnimationSequence(map, 0, 5));
    EXPECT_TRUE(errors.Contains(
        "gwExternalError: Attempting to add animation \"walk\" which already exists on SpriteSheet: \"sheet\"."));
    EXPECT_EQ(sheet.GetAnimations().at("walk").GetFrames().size(), 2u);
    sheet.AddAnimation("", "jump", AnimationSequence(map, 8, 1));

    errors.Clear();
    // One missing name makes the call return false with a single report, while the names that
    // exist are still attached.
    EXPECT_FALSE(sheet.AddSpriteAnimations("ship", {"walk", "fly", "jump"}));
    EXPECT_EQ(errors.Count(), 1u);
    EXPECT_TRUE(errors.Contains("the animation(s) with name(s): \"fly\" do not exist on SpriteSheet: \"sheet\""));
    EXPECT_EQ(sheet.GetSpriteAnimations("ship").size(), 2u);
    EXPECT_EQ(sheet.GetSpriteAnimations("ship").count("jump"), 1u);

    errors.Clear();
    // A sprite's animation already present is reported and its copy keeps 2 frames; a sprite with
    // no animations gives an empty map.
    sheet.AddAnimation("ship", "walk", AnimationSequence(map, 0, 4));
    EXPECT_TRUE(errors.Contains("which already exists in sprite \"ship\" on SpriteSheet: \"sheet\"."));
    EXPECT_EQ(sheet.GetSpriteAnimations("ship").at("walk").GetFrames().size(), 2u);
    EXPECT_TRUE(sheet.GetSpriteAnimations("nobody").empty());
}

TEST_F(GlSpriteTest, SpritesDrawTheirFrameMirroredOnRequest)
{
    OpenWithTarget();
    // A 2 x 2 texture: red and blue on top, green and white below.
    const uint32 pixels[4] = {0xFFFF0000, 0xFF0000FF, 0xFF00FF00, 0xFFFFFFFF};
    const TextureHandle texture = theTextureManager.CreateTextureFromPixels(2, 2, TextureFormat::ARGB8, pixels, false);
    theTextureManager.SetTextureFilter(texture, TextureFilter::Nearest);
    ErrorRecorder errors;
    Sprite plain(texture, 0, 0, 0, 0);
    // Scale 16 draws the 2 by 2 frame as 32 by 32, while the pixel width still reports the
    // unscaled 2.
    plain.SetScale(16.0f);
    EXPECT_EQ(plain.GetPixelWidth(), 2);
    // Copies start with plain's frame and scale, then each changes position and one flip.
    Sprite mirrored = plain;
    mirrored.SetPosition(64, 0);
    mirrored.SetFlippedHorizontally(true);
    Sprite upsideDown = plain;
    upsideDown.SetPosition(128, 0);
    upsideDown.SetFlippedVertically(true);
    // A 1 by 1 frame on the white texel at (1, 1), drawn 16 by 16 from y 64.
    Sprite tinted(texture, 1, 1, 1, 1);
    tinted.SetPosition(0, 64);
    tinted.SetScale(16.0f);
    tinted.SetColor(Color(1.0f, 1.0f, 0.0f, 0.0f));

    BeginFrame();
    for (Sprite* sprite : {&plain, &mirrored, &upsideDown, &tinted}) {
        sprite->Render();
    }
    EndFrame();
    EXPECT_EQ(ReadPixel(8, 8), (Pixel{255, 0, 0, 255}));
    EXPECT_EQ(ReadPixel(24, 24), (Pixel{255, 255, 255, 255}));
    // Flipped horizontally, the blue texel shows on the left and the red on the right.
    EXPECT_EQ(ReadPixel(64 + 8, 8), (Pixel{0, 0, 255, 255}));
    EXPECT_EQ(ReadPixel(64 + 24, 8), (Pixel{255, 0, 0, 255}));
    EXPECT_EQ(ReadPixel(128 + 8, 8), (Pixel{0, 255, 0, 255}));
    // The white texel under a red sprite colour.
    EXPECT_EQ(ReadPixel(8, 64 + 8), (Pixel{255, 0, 0, 255}));
    // y 84 is below the tinted sprite's 16 rows from 64 to 80, so the target's clear colour
    // remains.
    EXPECT_EQ(ReadPixel(8, 64 + 20), (Pixel{0, 0, 0, 0}));
    EXPECT_TRUE(errors.Empty()) << errors.Messages().front();
}
