// A player's whole visit to the game, in the real program driven from outside
// with keys and the mouse: start and splash, the race the game opens with,
// Escape to the title, Practice, the start lights, a few seconds of driving,
// pause, reset, Escape to the title, the settings screen (a volume changed,
// then left) and Exit. The log shows each stage in order, the program ends
// cleanly and the changed volume is in the saved settings. Pictures of the
// title and of the race are left as PNGs in $VELLMARA_TEST_ARTEFACTS (else
// the working folder). Both programs, the standard and the large swarm, play
// the same journey.
#include "client_program_fixture.h"

#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STB_IMAGE_WRITE_STATIC
#include <stb_image_write.h>

#include <gtest/gtest.h>

#include <X11/keysym.h>
#include <algorithm>
#include <array>
#include <cstdlib>
#include <filesystem>
#include <ostream>
#include <set>
#include <string>

namespace {

using VellmaraTest::ReadWholeFile;
using VellmaraTest::WaitFor;
using VellmaraTest::WindowPicture;

// Small, for the software renderer: the interface is laid out at a quarter
// of its 1080-pixel-high design.
constexpr int kWidth = 480;
constexpr int kHeight = 270;
constexpr float kInterfaceScale = kHeight / 1080.0f;

// Where a player clicks, in window pixels, from the interface's layout in its
// 1920 x 1080 design (offsets scaled by the window's height). A title button
// is 350 x 60 with its bottom-right corner 60 in from the right edge and
// raised from the bottom by its own amount.
struct Point {
    int x;
    int y;
};

Point TitleButton(float raise)
{
    return {static_cast<int>(kWidth - (60.0f + 175.0f) * kInterfaceScale),
            static_cast<int>(kHeight - (raise + 30.0f) * kInterfaceScale)};
}

const Point kPractice = TitleButton(285.0f);
const Point kSettings = TitleButton(210.0f);
const Point kExit = TitleButton(60.0f);

// The settings screen's 1240 x 760 panel is centred; its first row's control,
// the music slider (256 wide), starts 640 in from the panel's left and is
// centred 90 below its top. The point a quarter along it.
const Point kMusicSliderQuarter{static_cast<int>(kWidth / 2 + (640.0f + 64.0f - 620.0f) * kInterfaceScale),
                                static_cast<int>(kHeight / 2 + (90.0f - 380.0f) * kInterfaceScale)};

// The client's log read in order: each awaited text must come after the one
// awaited before it.
class LogFollower {
public:
    explicit LogFollower(std::string path) : mPath(std::move(path)) {}

    bool WaitForText(const std::string& text, int seconds)
    {
        size_t found = std::string::npos;
        const bool seen =
            WaitFor([&] { return (found = ReadWholeFile(mPath).find(text, mPosition)) != std::string::npos; }, seconds);
        if (seen) {
            mPosition = found + text.size();
        }
        return seen;
    }

    std::string Whole() const { return ReadWholeFile(mPath); }

private:
    std::string mPath;
    size_t mPosition = 0;
};

// The number of different colours in a picture (counting stops at limit).
size_t ColourCount(const WindowPicture& picture, size_t limit)
{
    std::set<uint32_t> colours;
    for (size_t index = 0; index + 2 < picture.rgb.size() && colours.size() < limit; index += 3) {
        colours.insert(picture.rgb[index] << 16 | picture.rgb[index + 1] << 8 | picture.rgb[index + 2]);
    }
    return colours.size();
}

// An area of a picture, in window pixels.
struct Area {
    int x;
    int y;
    int width;
    int height;
};

const Area kWholeWindow{0, 0, kWidth, kHeight};
// The title's backdrop below the middle, free of logos and buttons (and of
// the settings screen's panel).
const Area kTitleBackdrop{kWidth / 2 - 16, kHeight - 30, 32, 20};
// The racetrack's left side, left of the racecar and its swarm and clear of
// the interface: its kerbs and walls pass by as the racecar moves.
const Area kTrackside{0, 40, kWidth / 3, 110};
// Mean differences of the trackside between two looks: one view of it comes
// well below the first (what little remains is the swarm's shadows and the
// like), a moved one well above the second.
constexpr double kSameTrackside = 0.6;
constexpr double kMovedTrackside = 1.5;

// Where the start lights show their count, over the racecar.
const Area kLights{kWidth / 2 - 20, kHeight / 2 - 20, 40, 40};

// A picture that stays the same over this many frames stands still. A frame
// runs at most five 10 ms steps, so this is up to half a second of the
// game's time; the software renderer's race frames are slow enough to run
// all five.
constexpr uint64_t kStillFrames = 10;

// Calls use with each pixel's red, green and blue bytes in the area.
template <typename Use>
void ForEachPixel(const WindowPicture& picture, const Area& area, Use use)
{
    if (picture.width < area.x + area.width || picture.height < area.y + area.height) {
        return;
    }
    for (int row = area.y; row < area.y + area.height; ++row) {
        for (int column = area.x; column < area.x + area.width; ++column) {
            use(&picture.rgb[(static_cast<size_t>(row) * picture.width + column) * 3]);
        }
    }
}

// The mean colour (red, green, blue, 0 to 255) of an area.
std::array<int, 3> MeanColour(const WindowPicture& picture, const Area& area)
{
    std::array<long, 3> sum{};
    long count = 0;
    ForEachPixel(picture, area, [&](const uint8_t* pixel) {
        for (int channel = 0; channel < 3; ++channel) {
            sum[channel] += pixel[channel];
        }
        ++count;
    });
    count = std::max(count, 1L);
    return {static_cast<int>(sum[0] / count), static_cast<int>(sum[1] / count), static_cast<int>(sum[2] / count)};
}

// The mean difference of an area of two pictures, per colour channel (0 to
// 255); 255 when either picture lacks the area.
double MeanDifference(const WindowPicture& first, const WindowPicture& second, const Area& area = kWholeWindow)
{
    if (first.width != second.width || first.height != second.height) {
        return 255.0;
    }
    double sum = 0.0;
    long count = 0;
    ForEachPixel(first, area, [&](const uint8_t* pixel) {
        const uint8_t* other = &second.rgb[pixel - first.rgb.data()];
        for (int channel = 0; channel < 3; ++channel) {
            sum += std::abs(static_cast<int>(pixel[channel]) - static_cast<int>(other[channel]));
        }
        ++count;
    });
    return count == 0 ? 255.0 : sum / static_cast<double>(count * 3);
}

// The number of white pixels in an area.
size_t WhiteCount(const WindowPicture& picture, const Area& area)
{
    size_t count = 0;
    ForEachPixel(picture, area,
                 [&](const uint8_t* pixel) { count += pixel[0] > 240 && pixel[1] > 240 && pixel[2] > 240; });
    return count;
}

void SaveArtefact(const WindowPicture& picture, const std::string& name)
{
    const char* folder = std::getenv("VELLMARA_TEST_ARTEFACTS");
    const std::filesystem::path path = std::filesystem::path(folder != nullptr ? folder : ".") / name;
    EXPECT_NE(stbi_write_png(path.c_str(), picture.width, picture.height, 3, picture.rgb.data(), picture.width * 3), 0)
        << path;
}

// A picture of a scene: many colours, not a cleared window.
void ExpectContent(const WindowPicture& picture, const std::string& what)
{
    ASSERT_EQ(picture.width, kWidth) << what;
    ASSERT_EQ(picture.height, kHeight) << what;
    EXPECT_GE(ColourCount(picture, 64), 64u) << what;
}

// The number after "key": in the saved settings text, or -1 when absent.
float SavedNumber(const std::string& settings, const std::string& key)
{
    const std::string member = "\"" + key + "\":";
    const size_t position = settings.find(member);
    return position == std::string::npos ? -1.0f : std::strtof(settings.c_str() + position + member.size(), nullptr);
}

struct Program {
    // Names the test and its pictures.
    const char* name;
    const char* path;
};

// Shown by name in test listings, instead of the record's bytes.
void PrintTo(const Program& program, std::ostream* out) { *out << program.name; }

class GameJourneyTest : public VellmaraTest::ClientProgramTest, public testing::WithParamInterface<Program> {
protected:
    // A journey that stopped half-way leaves no program behind.
    void TearDown() override
    {
        if (mChild > 0 && waitpid(mChild, nullptr, WNOHANG) == 0) {
            kill(mChild, SIGKILL);
            waitpid(mChild, nullptr, 0);
        }
        VellmaraTest::ClientProgramTest::TearDown();
    }

    // The title's backdrop is violet: blue and red well above green.
    bool ShowsTheTitle()
    {
        const std::array<int, 3> colour = MeanColour(mDisplay.Picture(mWindow), kTitleBackdrop);
        return colour[2] > colour[1] + 40 && colour[0] > colour[1];
    }

    // The racetrack's grey road under the racecar, drawn: the race's frames
    // come one after another, and keys reach it.
    bool ShowsTheRoad()
    {
        const std::array<int, 3> colour = MeanColour(mDisplay.Picture(mWindow), kTitleBackdrop);
        const auto [darkest, lightest] = std::minmax({colour[0], colour[1], colour[2]});
        return darkest > 40 && lightest - darkest < 30;
    }

    // Waits until an area of the picture stays the same over the frames the
    // game draws between two looks (the title's fade is over, the camera has
    // come to rest, the race is paused) and keeps the picture. Counted in
    // frames, the game's own time: on a busy machine a stretch of wall-clock
    // time may hold no frame at all.
    bool WaitForStillPicture(WindowPicture& picture, const Area& area = kWholeWindow)
    {
        WindowPicture first;
        uint64_t framesAtFirst = 0;
        return WaitFor(
            [&] {
                const uint64_t framesBefore = mDisplay.FramesDrawn(mWindow);
                picture = mDisplay.Picture(mWindow);
                if (picture.Empty() || MeanDifference(picture, first, area) != 0.0) {
                    first = picture;
                    framesAtFirst = mDisplay.FramesDrawn(mWindow);
                    return false;
                }
                // Only frames drawn wholly between the two looks count.
                return framesBefore >= framesAtFirst + kStillFrames;
            },
            60);
    }

    double DifferenceFrom(const WindowPicture& picture, const Area& area = kWholeWindow)
    {
        return MeanDifference(mDisplay.Picture(mWindow), picture, area);
    }

    void SavePicture(const WindowPicture& picture, const std::string& stage)
    {
        SaveArtefact(picture, std::string("journey_") + GetParam().name + "_" + stage + ".png");
    }

    pid_t mChild = 0;
    Window mWindow = 0;
};

TEST_P(GameJourneyTest, APlayerRacesChangesAVolumeAndLeaves)
{
    TurnOffSlowEffects();
    mChild = Start(GetParam().path, {"--width", std::to_string(kWidth), "--height", std::to_string(kHeight)});
    mWindow = WaitForWindow(mChild);
    ASSERT_NE(mWindow, 0u);
    LogFollower log(UserFile("client_log.txt"));
    ASSERT_TRUE(log.WaitForText("Gameplay: Starting Vellmara v", 60)) << log.Whole();
    // The splash's logo lights the window's centre on black before the race opens.
    EXPECT_TRUE(WaitFor([&] { return mDisplay.ShowsSomethingAtTheCentre(mWindow); }, 60));
    EXPECT_EQ(log.Whole().find("Vellmara Singleplayer"), std::string::npos);

    // After the splash the game opens in a race; Escape leaves it for the title.
    ASSERT_TRUE(log.WaitForText("Gameplay: Vellmara Singleplayer", 120)) << log.Whole();
    ASSERT_TRUE(log.WaitForText("has entered a Racecar(0, \"Player One\")", 60)) << log.Whole();
    ASSERT_TRUE(WaitFor([&] { return ShowsTheRoad(); }, 60));
    mDisplay.TypeKey(mWindow, XK_Escape);
    ASSERT_TRUE(WaitFor([&] { return ShowsTheTitle(); }, 60));
    ASSERT_TRUE(log.WaitForText("Driver(0, \"Player One\") has left the competition.", 10)) << log.Whole();
    WindowPicture title;
    ASSERT_TRUE(WaitForStillPicture(title));
    ExpectContent(title, "title");
    SavePicture(title, "title");

    // Practice: a fresh race, its start lights counting down on the grid, then GO.
    mDisplay.Click(mWindow, kPractice.x, kPractice.y);
    ASSERT_TRUE(log.WaitForText("Gameplay: Vellmara Singleplayer", 60)) << log.Whole();
    ASSERT_TRUE(log.WaitForText("changed from Grid to: Grid", 60)) << log.Whole();
    // The camera comes to rest behind the racecar on its grid place.
    WindowPicture grid;
    ASSERT_TRUE(WaitForStillPicture(grid, kTrackside));
    ASSERT_TRUE(log.WaitForText("changed from Grid to: Racing", 60)) << log.Whole();
    // A white count stands over the racecar.
    EXPECT_GT(WhiteCount(grid, kLights), 50u);

    // On the throttle the racecar, and the camera behind it, go along the
    // racetrack: its side passes by, and "GO!" has gone. The key is held
    // until the game shows both, however slowly its time runs here.
    mDisplay.PressKey(mWindow, XK_Up);
    WindowPicture race;
    EXPECT_TRUE(WaitFor(
        [&] {
            race = mDisplay.Picture(mWindow);
            return !race.Empty() && WhiteCount(race, kLights) < WhiteCount(grid, kLights) / 4 &&
                   MeanDifference(race, grid, kTrackside) > kMovedTrackside;
        },
        120));
    mDisplay.ReleaseKey(mWindow, XK_Up);
    ExpectContent(race, "race");
    SavePicture(race, "race");
    EXPECT_LT(WhiteCount(race, kLights), WhiteCount(grid, kLights) / 4);
    EXPECT_GT(MeanDifference(race, title), 10.0);
    EXPECT_GT(MeanDifference(race, grid, kTrackside), kMovedTrackside);

    // Paused, the race stands still; reset puts the racecar back on the grid
    // even while paused, and the view goes with it.
    mDisplay.TypeKey(mWindow, XK_p);
    WindowPicture paused;
    ASSERT_TRUE(WaitForStillPicture(paused));
    EXPECT_GT(MeanDifference(paused, grid, kTrackside), kMovedTrackside);
    mDisplay.TypeKey(mWindow, XK_space);
    EXPECT_TRUE(WaitFor([&] { return DifferenceFrom(grid, kTrackside) < kSameTrackside; }, 30));

    mDisplay.TypeKey(mWindow, XK_Escape);
    ASSERT_TRUE(WaitFor([&] { return ShowsTheTitle(); }, 60));
    EXPECT_TRUE(log.WaitForText("Driver(0, \"Player One\") has left the competition.", 10)) << log.Whole();

    // The settings screen covers the title; on its Audio tab the music slider
    // is set a quarter along, and Escape leaves the screen.
    ASSERT_TRUE(WaitFor([&] { return DifferenceFrom(title) < 1.0; }, 30));
    mDisplay.Click(mWindow, kSettings.x, kSettings.y);
    ASSERT_TRUE(WaitFor([&] { return DifferenceFrom(title) > 10.0; }, 30));
    mDisplay.TypeKey(mWindow, XK_Next);
    mDisplay.Click(mWindow, kMusicSliderQuarter.x, kMusicSliderQuarter.y);
    mDisplay.TypeKey(mWindow, XK_Escape);
    ASSERT_TRUE(WaitFor([&] { return DifferenceFrom(title) < 1.0; }, 30));

    mDisplay.Click(mWindow, kExit.x, kExit.y);
    ASSERT_EQ(WaitForExit(mChild), 0);
    EXPECT_TRUE(log.WaitForText("Gameplay: Clean shutdown.", 1)) << log.Whole();
    const std::string settings = ReadWholeFile(UserFile("settings.cfg"));
    EXPECT_NEAR(SavedNumber(settings, "music_volume"), 0.25f, 0.05f) << settings;
    EXPECT_NEAR(SavedNumber(settings, "sound_volume"), 0.75f, 0.0001f) << settings;
}

INSTANTIATE_TEST_SUITE_P(Programs, GameJourneyTest,
                         testing::Values(Program{"Standard", VELLMARA_PROGRAM},
                                         Program{"LargeSwarm", VELLMARA_LARGE_SWARM_PROGRAM}),
                         [](const testing::TestParamInfo<Program>& info) { return std::string(info.param.name); });

} // namespace
