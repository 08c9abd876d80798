// Sprite-sheet files read into the sprite manager: the sprite, grid and
// animation forms, and bad or hostile files that are reported and skipped.
#include "graphics_2d_fixture.h"

#include "grellwick/graphics/gw_sprite.h"
#include "grellwick/graphics/gw_sprite_manager.h"
#include "grellwick/graphics/implementation/gwi_sprite_sheet_file.h"
#include "support/test_support.h"

#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STB_IMAGE_WRITE_STATIC
#include <stb_image_write.h>

#include <string>
#include <vector>

using namespace Grellwick;
using namespace Grellwick::Graphics;
using VellmaraTest::ErrorRecorder;
using VellmaraTest::Gl2dTest;
using VellmaraTest::WriteWholeFile;

namespace {

void WritePng(const std::string& path, int width, int height)
{
    // Every byte 0xFF gives an opaque white RGBA image; the row stride is width times 4 bytes.
    const std::vector<uint8> pixels(static_cast<size_t>(width) * height * 4, 0xFF);
    ASSERT_NE(stbi_write_png(path.c_str(), width, height, 4, pixels.data(), width * 4), 0);
}

// Each test loads under names of its own: sheets stay for the process.
std::string UniqueSheetName()
{
    // Names run sheet1, sheet2, ...; reusing one would hit the manager's already-exists check
    // shown in ASheetNameLoadsOnce.
    static int counter = 0;
    return "sheet" + std::to_string(++counter);
}

class GlSpriteSheetFileTest : public Gl2dTest {
protected:
    void OpenWithImage()
    {
        OpenWindow();
        // The 256 by 128 image is the size every grid position in these tests is measured against.
        WritePng("sheet.png", 256, 128);
    }

    // Writes the JSON text and loads it under a fresh name.
    bool Load(const std::string& json)
    {
        // Every load overwrites the same file, which is why reports name the sheet as "sheet.json"
        // while mName changes.
        WriteWholeFile("sheet.json", json);
        mName = UniqueSheetName();
        // mName is set before loading, so after a failed load it still names the sheet that must
        // not exist.
        return SpriteManager::LoadSpriteSheetFromFile(mName, "sheet.json");
    }

    const SpriteSheet& Sheet() const
    {
        const SpriteSheet* sheet = SpriteManager::GetSpriteSheet(mName);
        // A missing sheet fails the test here, and the static empty sheet on an invalid texture is
        // returned so callers never dereference null.
        EXPECT_NE(sheet, nullptr);
        static const SpriteSheet kNone{InvalidTexture()};
        return sheet != nullptr ? *sheet : kNone;
    }

    std::string mName;
};

// Top-left corners of a sequence's frames.
std::vector<std::pair<int, int>> Corners(const AnimationSequence& sequence)
{
    std::vector<std::pair<int, int>> corners;
    for (const SpriteFrame& frame : sequence.GetFrames()) {
        corners.emplace_back(frame.GetPixelLeft(), frame.GetPixelTop());
    }
    return corners;
}

using Corner = std::pair<int, int>;

} // namespace

// The sheet-level sprite_width and sprite_height set the 16 by 16 size of a sprite with no
// rectangle; 32-pixel cells give 256 / 32 = 8 columns, so map_index 9 is column 1, row 1 at (32,
// 32), and column 3, row 2 is (96, 64).
TEST_F(GlSpriteSheetFileTest, SheetsReadSpritesGridsAndAnimations)
{
    OpenWithImage();
    ErrorRecorder errors;
    // The sprite "runner" names "blink" before the top-level animations are listed, and still
    // receives it.
    ASSERT_TRUE(Load(R"({
        "version": 2, "texture": "sheet.png", "sprite_width": 16, "sprite_height": 16,
        "sprite_maps": [ {"name": "cells", "width": 32, "height": 32} ],
        "sprites": [
            {"name": "default"},
            {"name": "placed", "x": 8, "y": 4, "width": 20, "height": 10},
            {"name": "fifth", "sprite_map": "cells", "map_index": 9},
            {"name": "byCell", "sprite_map": "cells", "map_column": 3, "map_row": 2},
            {"name": "runner", "x": 64, "y": 0, "width": 32, "height": 32,
             "animations": [ {"name": "run", "sequence": {"start": 0, "count": 3}}, "blink" ]}
        ],
        "animations": [
            {"name": "blink", "sequence": ["default", "placed"]},
            {"name": "spin", "sequence": {"sprite_map": "cells", "frames": [1, 0, 8]}},
            {"name": "strip", "sequence": {"width": 64, "height": 64, "x": 0, "y": 64, "start": 1, "count": 3}}
        ]
    })"));
    EXPECT_TRUE(errors.Empty()) << errors.Messages().front();

    const SpriteSheet& sheet = Sheet();
    const SpriteFrame defaults = sheet.GetSpriteFrame("default");
    EXPECT_EQ(defaults.GetPixelWidth(), 16);
    EXPECT_EQ(defaults.GetPixelHeight(), 16);
    const SpriteFrame placed = SpriteManager::GetSpriteFrame(mName, "placed");
    EXPECT_EQ((Corner{placed.GetPixelLeft(), placed.GetPixelTop()}), (Corner{8, 4}));
    EXPECT_EQ(placed.GetPixelWidth(), 20);
    const SpriteFrame fifth = sheet.GetSpriteFrame("fifth");
    EXPECT_EQ((Corner{fifth.GetPixelLeft(), fifth.GetPixelTop()}), (Corner{32, 32}));
    const SpriteFrame byCell = sheet.GetSpriteFrame("byCell");
    EXPECT_EQ((Corner{byCell.GetPixelLeft(), byCell.GetPixelTop()}), (Corner{96, 64}));

    EXPECT_EQ(Corners(sheet.GetAnimations().at("blink")), (std::vector<Corner>{{0, 0}, {8, 4}}));
    // Frames [1, 0, 8] on the 8-column grid: 1 is (32, 0), 0 is (0, 0), 8 wraps to row 1 at (0,
    // 32).
    EXPECT_EQ(Corners(sheet.GetAnimations().at("spin")), (std::vector<Corner>{{32, 0}, {0, 0}, {0, 32}}));
    // 64-pixel cells starting at y 64; start 1 skips the cell at x 0, giving x 64, 128 and 192.
    EXPECT_EQ(Corners(sheet.GetAnimations().at("strip")), (std::vector<Corner>{{64, 64}, {128, 64}, {192, 64}}));
    // A sprite's local grid starts at the sprite and steps by its size.
    const auto& runner = sheet.GetSpriteAnimations("runner");
    // Cells 0..2 of runner's own 32-pixel grid start at its corner (64, 0) and step by 32.
    EXPECT_EQ(Corners(runner.at("run")), (std::vector<Corner>{{64, 0}, {96, 0}, {128, 0}}));
    EXPECT_EQ(Corners(runner.at("blink")), (std::vector<Corner>{{0, 0}, {8, 4}}));

    // A sprite built from a sheet and sprite name takes that frame's 32-pixel width and the
    // sheet's texture.
    Sprite sprite(mName, "runner");
    EXPECT_EQ(sprite.GetPixelWidth(), 32);
    EXPECT_EQ(sprite.GetSpriteFrame().texture, sheet.GetTexture());
}

TEST_F(GlSpriteSheetFileTest, DefaultsCoverTheWholeTextureAndOldKeysAreIgnored)
{
    OpenWithImage();
    ErrorRecorder errors;
    // No version, no sizes: "all" spans the whole texture, and the "frames" and "locationX" keys
    // of "old" have no effect, leaving one 8 by 8 frame at (0, 0).
    ASSERT_TRUE(Load(R"({"texture": "sheet.png", "sprites": [{"name": "all"}],
        "animations": [{"name": "old", "frames": 1, "sequence": {"locationX": 5, "width": 8, "height": 8, "start": 0, "count": 1}}]})"));
    EXPECT_TRUE(errors.Empty()) << errors.Messages().front();
    const SpriteFrame all = Sheet().GetSpriteFrame("all");
    EXPECT_EQ(all.GetPixelWidth(), 256);
    EXPECT_EQ(all.GetPixelHeight(), 128);
    EXPECT_EQ(Corners(Sheet().GetAnimations().at("old")), (std::vector<Corner>{{0, 0}}));
}

TEST_F(GlSpriteSheetFileTest, AFailedSpriteIsSkippedAndTheRestLoads)
{
    OpenWithImage();
    ErrorRecorder errors;
    // Five sprite entries fail in different ways: a missing map, no name, and a map cell given no
    // index; "padded" itself is reported for its padding.
    ASSERT_TRUE(Load(R"({"version": 2, "texture": "sheet.png",
        "sprite_maps": [{"name": "padded", "width": 32, "height": 32, "padding_x": 2}],
        "sprites": [ {"name": "lost", "sprite_map": "nowhere", "map_index": 0},
                     {"name": "unnamed"}, {"x": 3}, {"name": "noCell", "sprite_map": "padded"},
                     {"name": "kept", "width": 8, "height": 8} ],
        "animations": [ {"name": "uses lost", "sequence": ["lost", "kept"]} ]})"));
    EXPECT_TRUE(errors.Contains("gwInternalError: Currently SpriteMap does not support spacing between the SpriteFrames."));
    EXPECT_TRUE(errors.Contains("gwDataError: Could not find SpriteMap, \"nowhere\" for SpriteFrame \"lost\" on SpriteSheet "
                                "\"sheet.json\"."));
    EXPECT_TRUE(errors.Contains("gwDataError: Expected each sprite frame object to have a string, \"name\"."));
    EXPECT_TRUE(errors.Contains("there was \"map_index\" or \"map_column\"/\"map_row\" not specified as Integers."));
    EXPECT_TRUE(errors.Contains("gwExternalError: Sprite with name lost does not exist on sprite sheet."));
    // A sprite with a name and no rectangle loads even though entries around it failed.
    EXPECT_TRUE(Sheet().HasSpriteFrame("kept"));
    EXPECT_TRUE(Sheet().HasSpriteFrame("unnamed"));
    EXPECT_FALSE(Sheet().HasSpriteFrame("lost"));
    // The animation keeps one frame per listed name even though "lost" is reported as missing.
    EXPECT_EQ(Sheet().GetAnimations().at("uses lost").GetFrames().size(), 2u);
}

// The load still succeeds; "fly" is the only missing name, reported in one message, and hero keeps
// walk and swim.
TEST_F(GlSpriteSheetFileTest, MissingTopLevelAnimationsAreReportedTogether)
{
    OpenWithImage();
    ErrorRecorder errors;
    EXPECT_TRUE(Load(R"({"version": 2, "texture": "sheet.png", "sprites": [
        {"name": "hero", "animations": ["walk", "fly", "swim"]} ],
        "animations": [{"name": "walk", "sequence": ["hero"]}, {"name": "swim", "sequence": ["hero", "hero"]}]})"));
    EXPECT_EQ(errors.Count(), 1u);
    EXPECT_TRUE(errors.Contains("because the animation(s) with name(s): \"fly\" do not exist"));
    EXPECT_EQ(Sheet().GetSpriteAnimations("hero").size(), 2u);
}

TEST_F(GlSpriteSheetFileTest, BadFilesAreReportedAndAddNoSheet)
{
    OpenWindow();
    // failing.png loads as a texture, so the cases using it fail only after the texture is taken.
    WritePng("failing.png", 64, 64);
    WriteWholeFile("broken.png", "not an image at all");
    struct Case {
        const char* json;
        const char* report;
    };
    // Each case fails for one reason, ranging from unreadable JSON and wrong top-level types to a
    // missing or undecodable texture, bad sprite maps, and bad sprite animations.
    const Case cases[] = {
        {"{\"texture\": ", ""},
        {"[1, 2]", "gwDataError: Expected sprite sheet data to be a structure of information.  Sheet: "},
        {R"({"sprites": [{"name": "a"}]})", "Was unable to load texture: \n"},
        {R"({"texture": "broken.png", "sprites": [{"name": "a"}]})", "Was unable to load texture: broken.png"},
        {R"({"texture": "../missing/none.png", "sprites": [{"name": "a"}]})", "Was unable to load texture"},
        {R"({"texture": "failing.png"})", "gwDataError: Expected sprite sheet to have an array named: sprites."},
        {R"({"texture": "failing.png", "sprites": {"name": "a"}})", "gwDataError: Expected sprite sheet to have an array named"},
        {R"({"texture": "failing.png", "sprites": [{"name": "a"}], "animations": 5})",
         "gwDataError: \"animations\" must be an array if included in sprite sheet."},
        {R"({"texture": "failing.png", "sprites": [{"name": "a"}], "sprite_maps": {"name": "m"}})",
         "gwDataError: \"spriteMaps\" must be an array if included in the sprite sheet."},
        {R"({"texture": "failing.png", "sprites": [{"name": "a"}], "sprite_maps": [{"width": 4}]})",
         "gwDataError: Expected each sprite map object to have a string \"name\"."},
        {R"({"texture": "failing.png", "sprites": [{"name": "a"}],
             "sprite_maps": [{"name": "m", "width": 4, "height": 4}, {"name": "m", "width": 8, "height": 8}]})",
         "gwDataError: Attempting to add SpriteMap \"m\" which already exists."},
        {R"({"texture": "failing.png", "sprites": [{"name": "a", "animations": {"name": "x"}}]})",
         "gwDataError: \"animations\" must be an array if included in sprite object."},
        {R"({"texture": "failing.png", "sprites": [{"name": "a", "animations": [{"name": "x", "sequence": 3}]}]})",
         "gwDataError: Expected animation \"x\" to have a \"sequence\" array or mapped structure."},
        {R"({"texture": "failing.png", "sprites": [{"name": "a", "animations": [{"name": "x"}]}]})",
         "gwDataError: Expected each animation object to have \"sequence\". Animation: \"x\""},
        {R"({"texture": "failing.png", "sprites": [{"name": "a", "animations": [{"name": "x", "sequence": {"sprite_map": "no"}}]}]})",
         "gwDataError: Could not find sprite map, \"no\" for animation \"x\""},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.json);
        ErrorRecorder errors;
        // Each Load picks a fresh name, so every case checks that its own failure added nothing.
        EXPECT_FALSE(Load(test.json));
        EXPECT_TRUE(errors.Contains(test.report)) << (errors.Empty() ? "no report" : errors.Messages().front());
        EXPECT_EQ(SpriteManager::GetSpriteSheet(mName), nullptr);
    }
    // Every failed load gave its texture reference back.
    EXPECT_FALSE(theTextureManager.GetTextureHandle("failing.png").IsValid());
}

TEST_F(GlSpriteSheetFileTest, OutOfRangeNumbersAreReportedAndCut)
{
    OpenWithImage();
    ErrorRecorder errors;
    // The load still succeeds: out-of-range numbers are reported and each value is cut rather than
    // the sheet rejected.
    EXPECT_TRUE(Load(R"({"version": 2, "texture": "sheet.png", "sprites": [
        {"name": "wide", "x": -1, "width": 70000, "height": 4},
        {"name": "far", "sprite_map": "m", "map_index": 4294967295} ],
        "sprite_maps": [{"name": "m", "width": 32, "height": 32}],
        "animations": [{"name": "big", "sequence": {"sprite_map": "m", "frames": [-2, 99999999999]}}]})"));
    EXPECT_TRUE(errors.Contains("gwDataError: \"x\" is out of range for SpriteFrame \"wide\" on SpriteSheet \"sheet.json\". "
                                "(Expected _value(-1) to be greater than 0 for unsigned ranges."));
    EXPECT_TRUE(errors.Contains("gwDataError: \"width\" is out of range for SpriteFrame \"wide\""));
    EXPECT_TRUE(errors.Contains("gwInternalError: Expected frameY value to fall within PixelSpace range."));
    EXPECT_TRUE(errors.Contains("gwDataError: \"frames\" array[0]  is out of range for animation \"big\""));
    EXPECT_TRUE(errors.Contains("gwDataError: \"frames\" array[1]  is out of range for animation \"big\""));
    // Both out-of-range frame numbers still leave a frame each in the animation.
    EXPECT_EQ(Sheet().GetAnimations().at("big").GetFrames().size(), 2u);
}

TEST_F(GlSpriteSheetFileTest, AnimationFramesAreBoundedPerSheet)
{
    OpenWindow();
    // One 1 x 1 cell per pixel: 65536 cells, all on the texture.
    WritePng("cells.png", 256, 256);
    // 16 grid animations of 65535 cells: a few hundred bytes asking for a
    // million frames.
    std::string animations;
    for (int index = 0; index < 16; ++index) {
        // 16 times 65535 asks for 1048560 frames; the first animation fits under 65536, a second
        // would bring the total to 131070, so only one is kept and the load still succeeds.
        animations += std::string(index == 0 ? "" : ",") + R"({"name": "a)" + std::to_string(index) +
                      R"(", "sequence": {"width": 1, "height": 1, "start": 0, "count": 65535}})";
    }
    ErrorRecorder errors;
    EXPECT_TRUE(Load(R"({"texture": "cells.png", "sprites": [{"name": "s"}], "animations": [)" + animations + "]}"));
    EXPECT_TRUE(errors.Contains("gwDataError: SpriteSheet \"sheet.json\" holds more than 65536 animation frames."));
    EXPECT_EQ(Sheet().GetAnimations().size(), 1u);

    // Copies that sprites take of the sheet's animations count as well.
    std::string sprites;
    // Forty sprites each listing "a" three times ask for 120 copies of a 1000-frame animation, on
    // top of its own 1000.
    for (int index = 0; index < 40; ++index) {
        sprites += std::string(index == 0 ? "" : ",") + R"({"name": "s)" + std::to_string(index) +
                   R"(", "animations": ["a", "a", "a"]})";
    }
    errors.Clear();
    // Past the limit through sprite copies, the whole load fails instead of dropping the excess.
    EXPECT_FALSE(Load(R"({"texture": "cells.png", "sprites": [)" + sprites +
                      R"(], "animations": [{"name": "a", "sequence": {"width": 1, "height": 1, "start": 0, "count": 1000}}]})"));
    EXPECT_TRUE(errors.Contains("holds more than 65536 animation frames."));
}

TEST_F(GlSpriteSheetFileTest, ASheetNameLoadsOnce)
{
    OpenWithImage();
    ErrorRecorder errors;
    ASSERT_TRUE(Load(R"({"version": 2, "texture": "sheet.png", "sprites": [{"name": "first"}]})"));
    const std::string name = mName;
    WriteWholeFile("other.json", R"({"version": 2, "texture": "sheet.png", "sprites": [{"name": "second"}]})");
    // Loading a second file under a taken name is refused and the first sheet's contents stay.
    EXPECT_FALSE(SpriteManager::LoadSpriteSheetFromFile(name, "other.json"));
    EXPECT_TRUE(errors.Contains("Attempting to add SpriteSheet \"" + name + "\" which already exists in manager."));
    EXPECT_TRUE(SpriteManager::GetSpriteSheet(name)->HasSpriteFrame("first"));
    EXPECT_FALSE(SpriteManager::GetSpriteSheet(name)->HasSpriteFrame("second"));

    errors.Clear();
    // An unknown sheet is reported and gives a frame whose texture is invalid.
    EXPECT_FALSE(SpriteManager::GetSpriteFrame("no such sheet", "first").texture.IsValid());
    EXPECT_TRUE(errors.Contains("SpriteSheet with name no such sheet does not exist."));
}
