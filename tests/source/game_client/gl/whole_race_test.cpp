// Whole races of the client in one process, on the build's data set: the
// racing scene on the default racetrack with a driver that follows the centre
// line in place of the player's keys. The start lights count down, the
// racecar goes round into the finish, Retry (Space) puts it back on the grid
// for the laps that timing counts, each lap pops its time up, the win screen
// judges the swarm, and Enter goes on to the next racetrack. Frames are
// stepped without drawing; only the pictures are drawn, read back from the
// window, saved as PNG files ($VELLMARA_TEST_ARTEFACTS or the working folder)
// and looked at where the interface puts things. The title scene gets its
// picture too.
//
// The pictures are 640 x 360 unless $VELLMARA_PICTURE_SIZE asks for another
// size ("1280x720"): scripts/make_readme_pictures.sh makes the README's
// pictures this way.
#include "kel/gl/game_scene_fixture.h"

#include "examples/window_screenshot.h"
#include "tests/source/game_client/gl/client_scenes_setup.h"
#include "tests/source/game_client/gl/data_folder.h"
#include "tests/source/game_state/centre_line_driver.h"

#include "grellwick/core/gw_string.h"
#include "grellwick/game/gw_game_scene.h"
#include "grellwick/system/gw_input_action.h"
#include "grellwick/system/gw_input_state.h"
#include "source/game_client/entities_2d/lap_time_popup_entity.h"
#include "source/game_client/entities_2d/start_procedure_lights_entity.h"
#include "source/game_client/entities_2d/win_lose_screen_graphic.h"
#include "source/game_client/scenes/racing_scene.h"
#include "source/game_client/scenes/scene_manager.h"
#include "source/game_state/race_session_state.h"
#include "source/game_state/racecar_state.h"
#include "source/game_state/racetrack_state.h"
#include "source/game_state/timing_and_scoring_state.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using Grellwick::Input::Key;
using Vellmara::GameClient::RacingScene;
using Vellmara::GameClient::SceneId;
using Vellmara::GameClient::WinLoseScreenGraphic;
using Vellmara::GameClient::WinLoseState;
using Vellmara::GameState::RaceSessionPhase;
using VellmaraTest::ErrorRecorder;
namespace GameState = Vellmara::GameState;
namespace InputState = Grellwick::Input::InputState;
namespace RaceSessionState = Vellmara::GameState::RaceSessionState;
namespace SceneManager = Vellmara::GameClient::SceneManager;

constexpr GameState::RacecarIndex kPlayerRacecar{0};
// Frames of 40 ms: four fixed steps of 10 ms.
constexpr float kFrameTime = 0.04f;
constexpr int kStepsPerFrame = 4;
// Fast enough for a lap in about a minute, slow enough for the swarm to keep
// up through the corners without losing a creature.
constexpr double kCruiseSpeed = 14.0; // m/s
// Two minutes of racing: more than a lap of the default racetrack takes.
constexpr int kMostFramesPerLap = 3000;

// The window's pixels, top row first, RGB.
struct Picture {
    int width = 0;
    int height = 0;
    std::vector<uint8> rgb;

    const uint8* At(int x, int y) const { return &rgb[(static_cast<size_t>(y) * width + x) * 3]; }
};

// A part of the picture in fractions of its width and height.
struct Area {
    float left, top, right, bottom;
};

// How many pixels of the area pass the test.
int CountPixels(const Picture& picture, const Area& area, const std::function<bool(const uint8*)>& passes)
{
    int count = 0;
    for (int y = static_cast<int>(area.top * picture.height); y < static_cast<int>(area.bottom * picture.height); ++y) {
        for (int x = static_cast<int>(area.left * picture.width); x < static_cast<int>(area.right * picture.width);
             ++x) {
            count += passes(picture.At(x, y)) ? 1 : 0;
        }
    }
    return count;
}

bool IsWhite(const uint8* pixel) { return pixel[0] > 220 && pixel[1] > 220 && pixel[2] > 220; }
bool IsGreen(const uint8* pixel) { return pixel[1] > 150 && pixel[1] > pixel[0] + 60 && pixel[1] > pixel[2] + 60; }
bool IsRed(const uint8* pixel) { return pixel[0] > 150 && pixel[0] > pixel[1] + 60 && pixel[0] > pixel[2] + 60; }

// The number of distinct colours in the area, counted coarsely (the top
// three bits of each channel): a drawn dial, logo or text shows several.
int CountColours(const Picture& picture, const Area& area)
{
    std::vector<bool> seen(512, false);
    CountPixels(picture, area, [&seen](const uint8* pixel) {
        seen[(pixel[0] >> 5) << 6 | (pixel[1] >> 5) << 3 | pixel[2] >> 5] = true;
        return true;
    });
    return static_cast<int>(std::count(seen.begin(), seen.end(), true));
}

// "1280x720" from $VELLMARA_PICTURE_SIZE, else 640 x 360; sizes outside
// 160 x 90 .. 3840 x 2160 are refused.
std::pair<int, int> PictureSize()
{
    int width = 640;
    int height = 360;
    if (const char* asked = std::getenv("VELLMARA_PICTURE_SIZE"); asked != nullptr) {
        int askedWidth = 0;
        int askedHeight = 0;
        char rest = 0;
        if (std::sscanf(asked, "%dx%d%c", &askedWidth, &askedHeight, &rest) == 2 && askedWidth >= 160 &&
            askedWidth <= 3840 && askedHeight >= 90 && askedHeight <= 2160) {
            width = askedWidth;
            height = askedHeight;
        } else {
            ADD_FAILURE() << "VELLMARA_PICTURE_SIZE is not WIDTHxHEIGHT: " << asked;
        }
    }
    return {width, height};
}

// Writes down every lap time that timing announces.
class LapRecorder : public Corvanix::Core::EventListener {
public:
    void OnHandleEvent(const Corvanix::Core::Event& event) override
    {
        if (event.GetEventType() == GameState::Events::kLapCompleted) {
            lapTimes.push_back(event.As<GameState::Events::TimingEvent>().mLapTime);
        }
    }

    std::vector<uint32> lapTimes;
};

// The scene's entities of class T.
template <typename T>
std::vector<const T*> EntitiesOf(const Grellwick::Game::EntityManager& scene)
{
    std::vector<const T*> found;
    for (const Grellwick::Game::Entity* entity : scene.GetEntities()) {
        if (const auto* wanted = dynamic_cast<const T*>(entity); wanted != nullptr) {
            found.push_back(wanted);
        }
    }
    return found;
}

class WholeRaceTest : public VellmaraTest::GameSceneTest {
protected:
    void SetUp() override
    {
        VellmaraTest::MirrorDataFolder();
        GameSceneTest::SetUp();
        // The pictures' size; the context is made again for it.
        const auto [width, height] = PictureSize();
        mHandler.properties.width = static_cast<uint16>(width);
        mHandler.properties.height = static_cast<uint16>(height);
        mApplication->SetWindowProperties(mHandler.properties);
        VellmaraTest::StartClientScenes();
    }

    void TearDown() override
    {
        GameState::TimingAndScoringState::RemoveEventListener(&mLaps);
        VellmaraTest::EndClientScenes();
        GameSceneTest::TearDown();
        VellmaraTest::RemoveDataFolder();
    }

    static Grellwick::Game::GameScene* Current() { return Grellwick::Game::GameScene::GetCurrentScene(); }

    static RacingScene& Racing() { return *SceneManager::GetScene<RacingScene>(SceneId::RacingScene); }

    static GameState::RacecarState& Player() { return GameState::GetRacecar(kPlayerRacecar); }

    // One frame of the main loop with its drawing, scene changes included.
    static void DrawnFrame() { Grellwick::Game::GameScene::PerformSceneChanges(kFrameTime); }

    // One frame of the main loop without its drawing: the fixed steps, then
    // the update.
    static void Frame()
    {
        for (int step = 0; step < kStepsPerFrame; ++step) {
            Step();
        }
        Grellwick::Game::InputAction::UpdateAllForUpdate(kFrameTime);
        Current()->Update(kFrameTime);
    }

    // One fixed step of the frame.
    static void Step()
    {
        Grellwick::Game::InputAction::UpdateAllForSimulate(kFrameTime / kStepsPerFrame);
        Current()->Simulate();
    }

    // Frames until the condition holds; false when it does not in the given number.
    static bool FramesUntil(const std::function<bool()>& condition, int frames)
    {
        for (int frame = 0; frame < frames && !condition(); ++frame) {
            Frame();
        }
        return condition();
    }

    // The racing scene on the default racetrack, its race session on the
    // grid, and the centre-line driver at the wheel in place of the keys.
    void OpenRace()
    {
        Vellmara::GameClient::ChangeToScene(SceneId::RacingScene);
        DrawnFrame();
        ASSERT_EQ(Current(), &Racing());
        ASSERT_EQ(GameState::RacetrackState::GetLoadedRacetrackFilepath(), "data/racetracks/default.trk");
        ASSERT_EQ(RaceSessionState::GetPhase(), RaceSessionPhase::Grid);
        Player().SetController(std::make_unique<RaceTest::CentreLineDriver>(kPlayerRacecar, kCruiseSpeed));
        GameState::TimingAndScoringState::AddEventListener(&mLaps);
    }

    // Standing on the centre line, facing the way round, the given number
    // of track node edges before the line (they are about 10 m apart), held
    // above the road as the grid spots are.
    static GameState::Matrix4d BeforeTheLine(size_t edges)
    {
        const std::vector<GameState::TrackNodeEdge>& allEdges = GameState::RacetrackState::GetTrackNodeEdges();
        // The last edge lies on the first, at the line.
        const size_t last = allEdges.size() - 1;
        const Grellwick::Math::Vector3& from = allEdges[last - edges].mCenter;
        const Grellwick::Math::Vector3& to = allEdges[last - edges + 1].mCenter;
        const double length = std::hypot(to.x - from.x, to.z - from.z);
        const double forwardX = (to.x - from.x) / length;
        const double forwardZ = (to.z - from.z) / length;
        // Right (+x), up (+y), back (+z), and the place.
        GameState::Matrix4d standing;
        const double elements[16] = {-forwardZ, 0.0, forwardX, 0.0, 0.0, 1.0, 0.0, 0.0,
                                     -forwardX, 0.0, -forwardZ, 0.0, from.x, from.y + 0.75, from.z, 1.0};
        std::copy(std::begin(elements), std::end(elements), standing.elements);
        return standing;
    }

    static const WinLoseScreenGraphic& WinScreen()
    {
        for (const Grellwick::Graphics::Graphic* graphic : Racing().GetGraphics()) {
            if (const auto* screen = dynamic_cast<const WinLoseScreenGraphic*>(graphic); screen != nullptr) {
                return *screen;
            }
        }
        throw std::logic_error("the racing scene has no win screen");
    }

    // Adds the text the start lights show when it is new.
    static void RecordLights(std::vector<std::string>& shown)
    {
        for (const auto* lights : EntitiesOf<Vellmara::GameClient::StartProcedureLightsEntity>(Racing())) {
            const Grellwick::Graphics::Text& text = lights->GetText();
            if (text.IsVisible() && (shown.empty() || shown.back() != text.GetText())) {
                shown.push_back(text.GetText());
            }
        }
    }

    // Drives until the racecar crosses the finish; each lap that timing
    // completes on the way must pop its time up.
    void DriveToTheFinish()
    {
        const size_t lapsBefore = mLaps.lapTimes.size();
        for (int frame = 0; frame < kMostFramesPerLap && !Player().IsFinished(); ++frame) {
            Frame();
            if (mLaps.lapTimes.size() > lapsBefore) {
                ExpectLapTimeShown(mLaps.lapTimes.back());
            }
        }
        ASSERT_TRUE(Player().IsFinished()) << "still running after " << kMostFramesPerLap << " frames";
        // The win screen judges the racecar in the frame's update.
        Frame();
    }

    static void ExpectLapTimeShown(uint32 lapTime)
    {
        std::vector<std::string> shown;
        for (const auto* popup : EntitiesOf<Vellmara::GameClient::LapTimePopupEntity>(Racing())) {
            shown.push_back(popup->GetText().GetText());
        }
        EXPECT_NE(std::find(shown.begin(), shown.end(), Grellwick::Core::TimeToString(lapTime, true)), shown.end());
    }

    // Draws one frame and reads what the window shows; the picture is saved
    // under the name.
    static Picture TakePicture(const std::string& name)
    {
        DrawnFrame();
        Picture picture;
        picture.width = Grellwick::Graphics::ScreenWidth();
        picture.height = Grellwick::Graphics::ScreenHeight();
        picture.rgb = ShowcaseSupport::ReadWindowPixels();
        const char* folder = std::getenv("VELLMARA_TEST_ARTEFACTS");
        const std::filesystem::path path = std::filesystem::path(folder != nullptr ? folder : ".") / name;
        EXPECT_TRUE(ShowcaseSupport::WritePixels(path.string(), picture.width, picture.height, picture.rgb)) << path;
        return picture;
    }

    // What every racing picture shows: the swarm's full bar at the top in
    // the middle, the tachometer's dial at the bottom on the left, and more
    // than one colour overall.
    static void ExpectRacingInterface(const Picture& picture)
    {
        EXPECT_GT(CountPixels(picture, {0.35f, 0.04f, 0.65f, 0.12f}, IsGreen), 0) << "swarm bar";
        EXPECT_GE(CountColours(picture, {0.0f, 0.6f, 0.3f, 1.0f}), 4) << "tachometer";
        EXPECT_GE(CountColours(picture, {0.0f, 0.0f, 1.0f, 1.0f}), 16) << "the whole picture";
    }

    LapRecorder mLaps;
    ErrorRecorder mErrors;
};

// The race as timing counts it: the first crossing of the line starts lap 1
// (the grid lies past the line) and finishes the racecar; each Retry (Space)
// puts it back on the grid, and the next crossing completes one more lap.
TEST_F(WholeRaceTest, ThreeLapsFromTheLightsToTheWinScreenAndTheNextRacetrack)
{
    OpenRace();
    ASSERT_TRUE(mErrors.Empty()) << mErrors.Messages().front();

    // The lights count down while the racecars wait on the grid; the grid's
    // picture shows "2" in the middle of the screen.
    std::vector<std::string> lights;
    bool gridTaken = false;
    for (int frame = 0; frame < 150 && RaceSessionState::GetPhase() != RaceSessionPhase::Racing; ++frame) {
        Frame();
        RecordLights(lights);
        if (!gridTaken && lights == std::vector<std::string>{"3", "2"}) {
            gridTaken = true;
            const Picture grid = TakePicture("whole_race_grid.png");
            EXPECT_GT(CountPixels(grid, {0.4f, 0.35f, 0.6f, 0.65f}, IsWhite), 0) << "the lights in the middle";
            ExpectRacingInterface(grid);
        }
    }
    EXPECT_TRUE(gridTaken);
    ASSERT_EQ(RaceSessionState::GetPhase(), RaceSessionPhase::Racing);
    // "GO!" stays a second into the race.
    for (int frame = 0; frame < 5; ++frame) {
        Frame();
        RecordLights(lights);
    }
    EXPECT_EQ(lights, (std::vector<std::string>{"3", "2", "1", "GO!"}));

    // Twenty seconds into the race: the standings and the time since the
    // start at the top corners.
    ASSERT_TRUE(FramesUntil([] { return Player().GetTimeSinceReset().GetMilliseconds() >= 20000; }, 600));
    EXPECT_EQ(Racing().GetStandings().GetText().GetText(), "1/1");
    EXPECT_TRUE(Racing().GetStandings().GetText().IsVisible());
    const Picture race = TakePicture("whole_race_mid_race.png");
    ExpectRacingInterface(race);
    EXPECT_GT(CountPixels(race, {0.8f, 0.0f, 1.0f, 0.15f}, IsWhite), 0) << "standings";
    EXPECT_GT(CountPixels(race, {0.0f, 0.0f, 0.25f, 0.15f}, IsWhite), 0) << "time since the start";

    DriveToTheFinish();
    EXPECT_TRUE(mLaps.lapTimes.empty()) << "the first crossing only starts lap 1";
    EXPECT_EQ(WinScreen().GetState(), WinLoseState::Won);
    for (int lap = 1; lap <= GameState::TimingAndScoringState::kLapCount; ++lap) {
        SCOPED_TRACE(lap);
        VellmaraTest::TapKey(Key::Space, Frame);
        EXPECT_FALSE(Player().IsFinished());
        EXPECT_EQ(WinScreen().GetState(), WinLoseState::None);
        DriveToTheFinish();
        EXPECT_EQ(mLaps.lapTimes.size(), static_cast<size_t>(lap));
    }

    // Every creature made it: a flawless victory, and the last lap's time at the top.
    ASSERT_EQ(WinScreen().GetState(), WinLoseState::Won);
    EXPECT_EQ(Player().GetCreatureCount(), GameState::kSwarmSize);
    EXPECT_EQ(WinScreen().GetSubtitle().GetText().GetText(), "Flawless Victory! All Ants Survived.");
    const Picture win = TakePicture("whole_race_win.png");
    EXPECT_GT(CountPixels(win, {0.3f, 0.25f, 0.7f, 0.5f}, IsWhite), 0) << "You Won!";
    EXPECT_GT(CountPixels(win, {0.2f, 0.4f, 0.8f, 0.6f}, IsGreen), 0) << "the green subtitle";
    EXPECT_GT(CountPixels(win, {0.35f, 0.04f, 0.65f, 0.15f}, IsWhite), 0) << "the lap time over the swarm bar";

    // Enter goes on through the next-level scene to the next racetrack.
    VellmaraTest::TapKey(Key::Enter, DrawnFrame);
    DrawnFrame();
    EXPECT_EQ(Current(), &Racing());
    EXPECT_EQ(GameState::RacetrackState::GetLoadedRacetrackFilepath(), "data/racetracks/quarry.trk");
    EXPECT_TRUE(mErrors.Empty()) << mErrors.Messages().front();
}

// Creatures lost on the way: the racecar starts a little before the line, the
// swarm is lured off the road for a moment, and the win screen counts the cost.
TEST_F(WholeRaceTest, CreaturesLostOnTheWayShowTheCostOfTheWin)
{
    OpenRace();
    ASSERT_TRUE(FramesUntil([] { return RaceSessionState::GetPhase() == RaceSessionPhase::Racing; }, 150));
    Player().Reset(BeforeTheLine(8));
    // The swarm, dropped with the racecar, lands on the road; then the
    // racecar is moved off the road beside it, one step at a time, until the
    // first creatures that run after it fall off the edge.
    for (int frame = 0; frame < 25; ++frame) {
        Frame();
    }
    ASSERT_EQ(Player().GetCreatureCount(), GameState::kSwarmSize);
    const GameState::Matrix4d onTheRoad = Player().GetVehicleToWorld();
    GameState::Matrix4d offTheRoad = onTheRoad;
    offTheRoad[12] += 20.0 * onTheRoad[0];
    offTheRoad[14] += 20.0 * onTheRoad[2];
    for (int step = 0; step < 200 && Player().GetCreatureCount() == GameState::kSwarmSize; ++step) {
        Player().SetVehicleToWorld(offTheRoad);
        Step();
    }
    Player().SetVehicleToWorld(onTheRoad);
    Player().ResetPhysics();

    DriveToTheFinish();
    ASSERT_EQ(WinScreen().GetState(), WinLoseState::Won);
    const int lost = GameState::kSwarmSize - Player().GetCreatureCount();
    ASSERT_GT(lost, 0);
    EXPECT_EQ(WinScreen().GetSubtitle().GetText().GetText(), "But at what cost? " + std::to_string(lost) + " crashed.");
    const Picture win = TakePicture("whole_race_win_at_a_cost.png");
    EXPECT_GT(CountPixels(win, {0.2f, 0.4f, 0.8f, 0.6f}, IsRed), 0) << "the red subtitle";
    EXPECT_TRUE(mErrors.Empty()) << mErrors.Messages().front();
}

// The title with its logo in the middle and its buttons at the bottom right,
// once it has faded in.
TEST_F(WholeRaceTest, TheTitleFadesIn)
{
    Vellmara::GameClient::ChangeToScene(SceneId::TitleScene);
    DrawnFrame();
    for (int frame = 0; frame < 15; ++frame) {
        Frame();
    }
    const Picture title = TakePicture("whole_race_title.png");
    EXPECT_GE(CountColours(title, {0.3f, 0.3f, 0.7f, 0.7f}), 8) << "logo";
    EXPECT_GE(CountColours(title, {0.7f, 0.6f, 1.0f, 1.0f}), 4) << "buttons";
    EXPECT_TRUE(mErrors.Empty()) << mErrors.Messages().front();
}

} // namespace
