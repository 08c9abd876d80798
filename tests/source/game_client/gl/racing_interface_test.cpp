// The racing interface on a race session: the start countdown read from the
// grid's phase timer, the lap pop-up's four seconds, the standings, the idle
// mouse cursor, the name tag projected by the racing camera, the tachometer,
// the swarm bar and the win or lose screen with its buttons, and one frame of
// them drawn where they belong on a 256 x 256 window.
#include "widget_fixture.h"

#include "source/game_client/entities_2d/lap_time_popup_entity.h"
#include "source/game_client/entities_2d/mouse_hiding_entity.h"
#include "source/game_client/entities_2d/player_standings_entity.h"
#include "source/game_client/entities_2d/racecar_name_tag.h"
#include "source/game_client/entities_2d/racecar_tachometer.h"
#include "source/game_client/entities_2d/start_procedure_lights_entity.h"
#include "source/game_client/entities_2d/swarm_health_bar.h"
#include "source/game_client/entities_2d/win_lose_screen_graphic.h"
#include "source/game_client/user_interface/interface_placement.h"
#include "tests/source/game_state/race_fixture.h"

#include "grellwick/core/gw_string.h"
#include "grellwick/game/gw_entity_manager.h"
#include "grellwick/system/gw_input_state.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <initializer_list>
#include <map>
#include <string>

namespace {

using Grellwick::Graphics::AnchorLocation;
using Grellwick::Graphics::Color;
using Grellwick::Graphics::ColorPalette;
using Grellwick::Math::Vector2;
using VellmaraTest::Pixel;
using namespace Vellmara::GameClient;
namespace GameState = Vellmara::GameState;
namespace RaceSessionState = Vellmara::GameState::RaceSessionState;

constexpr GameState::RacecarIndex kRacecar{0};
// The interface scale of the 256 x 256 window.
constexpr float kScale = 256.0f / 1080.0f;

// Compares colours as one packed ARGB integer, so a single EXPECT_EQ covers all four channels at
// once.
uint32 Packed(const Color& color) { return color.GetColorARGB(); }

// An entity manager whose rendering does nothing, so OnSimulate and OnUpdate can run entities on
// their own, and a test can watch when an entity takes itself out of the list.
class TestManager : public Grellwick::Game::EntityManager {
public:
    void OnRender() override {}
    // This is a linear search that only compares pointer values. It never dereferences an entity
    // the manager may already have dropped, so it can be called after a step in which the entity
    // removed itself.
    bool Holds(const Grellwick::Game::Entity* entity) const
    {
        return std::find(GetEntities().begin(), GetEntities().end(), entity) != GetEntities().end();
    }
};

// The race fixture's emptying of the process-wide race state.
namespace RaceState = RaceTest;

// Every test starts with one session on the loop racetrack and one driver, Blue, seated in racecar
// 0. TearDown empties the race state again, so no test sees another's racecar or keys.
class RacingInterfaceTest : public VellmaraTest::WidgetTest {
protected:
    void SetUp() override
    {
        WidgetTest::SetUp();
        // The race writes its catalogues and racetrack into the fixture's
        // mirror of the data set, in place of the data set's own.
        TestRacetrack::WriteCatalogues();
        // Anything left by an earlier test in the process-wide race state is emptied before the
        // session is created.
        RaceState::ClearRaceState();
        Open();
        RaceSessionState::Create(true, TestRacetrack::WriteLoopRacetrack({}));
        // The driver index is kept so tests can later take Blue out of the seat and leave the
        // racecar empty.
        mDriver = RaceSessionState::EnterCompetition({"license-blue", "Blue", 0});
        RaceSessionState::EnterRacecar(mDriver, kRacecar);
    }

    void TearDown() override
    {
        // The race state and held keys are cleared before the widget fixture's own teardown. Keys
        // pressed inside RunFrames must not stay down for the next test.
        RaceState::ClearRaceState();
        Grellwick::Input::InputState::ClearAllKeys();
        WidgetTest::TearDown();
    }

    static GameState::RacecarState& Racecar() { return GameState::GetRacecar(kRacecar); }

    // Every creature off the racetrack and fallen: the racecar is empty.
    static void LoseEveryCreature()
    {
        // Puts the racecar 5000 units along x, off the racetrack, and steps it until no creature
        // is left. The 300-step cap keeps the loop bounded; if any creature remains after it, the
        // ASSERT fails.
        Racecar().Reset(PhysicsTestShapes::Translation(5000.0, 0.75, 0.0));
        for (int step = 0; step < 300 && Racecar().GetCreatureCount() > 0; ++step) {
            Racecar().SimulateStep();
        }
        ASSERT_EQ(Racecar().GetCreatureCount(), 0);
    }

    // Whether some pixel of the box (inclusive, y down) is opaque and light.
    static bool HasLightPixel(int left, int top, int right, int bottom)
    {
        // Both bounds are inclusive, so the box (30, 194, 36, 200) checks 7 x 7 pixels. A pixel
        // counts only if alpha and each colour channel are all above 200, which means near-white
        // and opaque.
        for (int y = top; y <= bottom; ++y) {
            for (int x = left; x <= right; ++x) {
                const Pixel pixel = ReadPixel(x, y);
                // Channels are read as red, green, blue, alpha at indexes 0 to 3, the same order
                // IsNear builds its expected pixel in.
                if (pixel[3] > 200 && pixel[0] > 200 && pixel[1] > 200 && pixel[2] > 200) {
                    return true;
                }
            }
        }
        return false;
    }

    GameState::DriverIndex mDriver;
};

TEST_F(RacingInterfaceTest, StartLightsCountDownTheGridThenLingerASecond)
{
    TestManager manager;
    // The manager is given the raw pointer. After that the test only reads the lights while Holds
    // still finds them.
    auto* lights = new StartProcedureLightsEntity();
    manager.AddEntity(lights);
    // As the racing scene starts the grid in local play: 3250 ms.
    RaceSessionState::ChangePhase(GameState::RaceSessionPhase::Grid, 250);

    struct Seen {
        bool visible;
        std::string text;
    };
    // Keyed by the phase timer as read before the step, so each entry pairs a timer value with
    // what the lights showed after stepping with it.
    std::map<uint32, Seen> seenByTimer;
    // This counts steps taken after the phase left Grid. The 200 bound ends the loop even if the
    // lights never remove themselves.
    int stepsAfterGrid = 0;
    // The scene steps its entities before the session.
    while (manager.Holds(lights) && stepsAfterGrid < 200) {
        const bool onGrid = RaceSessionState::GetPhase() == GameState::RaceSessionPhase::Grid;
        const uint32 timer = RaceSessionState::GetPhaseTimer();
        manager.OnSimulate();
        // The lights leave in the hundredth step after the grid. That step breaks here, before
        // stepsAfterGrid is incremented, so only 99 steps are counted.
        if (!manager.Holds(lights)) {
            break;
        }
        if (onGrid) {
            seenByTimer[timer] = {lights->GetText().IsVisible(), lights->GetText().GetText()};
        }
        else {
            ++stepsAfterGrid;
            // Every lingering step after the grid keeps showing "GO!".
            EXPECT_EQ(lights->GetText().GetText(), "GO!");
        }
        RaceSessionState::Simulate();
    }
    // Gone in the hundredth step after the grid: 1000 ms.
    EXPECT_EQ(stepsAfterGrid, 99);
    EXPECT_TRUE(manager.GetEntities().empty());

    // Read from the table, the timer falls 10 ms per step. The lights stay hidden at 3250 and
    // 3000. "3" shows from 2990 down to 2010, "2" from 2000 to 1010, "1" from 1000 to 60, and
    // "GO!" in the grid's last 50 ms.
    const struct {
        uint32 timer;
        bool visible;
        const char* text;
    } cases[] = {{3250, false, ""},  {3000, false, ""}, {2990, true, "3"}, {2010, true, "3"}, {2000, true, "2"},
                 {1010, true, "2"},  {1000, true, "1"}, {60, true, "1"},   {50, true, "GO!"}, {10, true, "GO!"}};
    for (const auto& test : cases) {
        // ASSERT rather than EXPECT, because the lookup below would otherwise insert an empty
        // entry and compare against it.
        ASSERT_EQ(seenByTimer.count(test.timer), 1u) << test.timer;
        const Seen& seen = seenByTimer[test.timer];
        EXPECT_EQ(seen.visible, test.visible) << test.timer;
        // Hidden text is not compared; only its visibility matters.
        if (test.visible) {
            EXPECT_EQ(seen.text, test.text) << test.timer;
        }
    }
}

// Lights created when the grid is already over do not linger: the manager is empty after a single
// step.
TEST_F(RacingInterfaceTest, StartLightsMadeOutsideTheGridGoAtTheirFirstStep)
{
    RaceSessionState::SetPhase(GameState::RaceSessionPhase::Racing);
    TestManager manager;
    manager.AddEntity(new StartProcedureLightsEntity());
    manager.OnSimulate();
    EXPECT_TRUE(manager.GetEntities().empty());
}

TEST_F(RacingInterfaceTest, StartLightsSitInTheMiddleOfTheScreen)
{
    // Held by no manager, the lights stay after the grid.
    RaceSessionState::SetPhase(GameState::RaceSessionPhase::Racing);
    // Held by no manager, nothing can remove the lights, so one Simulate is enough to turn them to
    // "GO!" and keep them.
    StartProcedureLightsEntity lights;
    lights.Simulate();
    const Grellwick::Graphics::Text& text = lights.GetText();
    ASSERT_EQ(text.GetText(), "GO!");
    // (128, 128) is the window's centre. With the origin at the text's own centre, the text stays
    // centred whatever its pixel width.
    EXPECT_EQ(text.GetPosition(), (Vector2{128, 128}));
    EXPECT_EQ(text.GetOrigin(), (Vector2{text.GetPixelWidth() / 2.0f, text.GetPixelHeight() / 2.0f}));
    EXPECT_EQ(text.GetScale(), (Vector2{kScale, kScale}));
    EXPECT_EQ(text.GetCharacterSize(), 130.0f);
}

TEST_F(RacingInterfaceTest, LapPopupShowsTheLapTimeAtTheTopForFourSeconds)
{
    TestManager manager;
    // The lap time is 65432 ms; the expected text is whatever TimeToString makes of it with its
    // second argument set to true.
    auto* popup = new LapTimePopupEntity(65432);
    manager.AddEntity(popup);
    manager.OnUpdate(0.016f);
    const Grellwick::Graphics::Text& text = popup->GetText();
    EXPECT_EQ(text.GetText(), Grellwick::Core::TimeToString(65432, true));
    EXPECT_EQ(text.GetCharacterSize(), 70.0f);
    // 50 * kScale is about 11.85 pixels below the top edge. The origin at the top middle of the
    // text hangs the text down from that point, centred on x 128.
    EXPECT_EQ(text.GetPosition(), (Vector2{128, 50 * kScale}));
    EXPECT_EQ(text.GetOrigin(), (Vector2{text.GetPixelWidth() / 2.0f, 0}));
    EXPECT_EQ(text.GetScale(), (Vector2{kScale, kScale}));

    // 400 steps of 10 ms; the kill behaviour acts in the step after.
    for (int step = 0; step < 400; ++step) {
        manager.OnSimulate();
    }
    EXPECT_TRUE(manager.Holds(popup));
    manager.OnSimulate();
    EXPECT_TRUE(manager.GetEntities().empty());
}

TEST_F(RacingInterfaceTest, StandingsReadPositionOverDrivenRacecars)
{
    // Timing gives the seated racecar its standing in the session's step.
    RaceSessionState::Simulate();
    PlayerStandingsEntity standings(kRacecar);
    standings.Simulate();
    standings.Update(0.016f);
    const Grellwick::Graphics::Text& text = standings.GetText();
    EXPECT_TRUE(text.IsVisible());
    EXPECT_EQ(text.GetText(), "1/1");
    EXPECT_EQ(text.GetCharacterSize(), 70.0f);
    // The text is placed about 244.15 pixels across (256 - 11.85) and 11.85 down. An origin at the
    // text's right end right-aligns it to that point.
    EXPECT_EQ(text.GetPosition(), (Vector2{256 - 50 * kScale, 50 * kScale}));
    EXPECT_EQ(text.GetOrigin(), (Vector2{static_cast<float>(text.GetPixelWidth()), 0}));
    EXPECT_EQ(text.GetScale(), (Vector2{kScale, kScale}));

    // With an invalid racecar index, the next Simulate hides the text.
    standings.SetRacecar(GameState::kInvalidRacecarIndex);
    standings.Simulate();
    EXPECT_FALSE(text.IsVisible());

    // An empty seat has no position.
    standings.SetRacecar(kRacecar);
    // The seat is emptied and the session stepped, so timing has run before the standings read
    // again.
    RaceSessionState::LeaveRacecar(mDriver, kRacecar);
    RaceSessionState::Simulate();
    standings.Simulate();
    EXPECT_FALSE(text.IsVisible());
}

TEST_F(RacingInterfaceTest, CursorHidesAfterTwoIdleSecondsAndShowsOnMovement)
{
    // SDL_QUERY reads the cursor's state without changing it.
    const auto cursorShown = [] { return SDL_ShowCursor(SDL_QUERY) == SDL_ENABLE; };
    TestManager manager;
    auto* hiding = new MouseHidingEntity(*mApplication);
    manager.AddEntity(hiding);
    // Adding the entity has already hidden the cursor, before any frame runs.
    EXPECT_FALSE(cursorShown());

    // Each call builds a check for RunFrames to run later. shown is captured by value because this
    // outer call returns long before the check runs; cursorShown is a local that outlives
    // RunFrames.
    const auto expectShown = [&](bool shown) { return [&, shown] { EXPECT_EQ(cursorShown(), shown); }; };
    // Half a second a frame.
    RunFrames([&] { manager.OnUpdate(0.5f); },
              {
                  {[] { MoveMouse(10, 10); }, expectShown(true)},
                  {[] {}, expectShown(true)},
                  {[] {}, expectShown(true)},
                  {[] {}, expectShown(true)},
                  // Two seconds after the movement.
                  {[] {}, expectShown(false)},
                  {[] {}, expectShown(false)},
                  {[] { MoveMouse(20, 10); }, expectShown(true)},
                  {[] {}, expectShown(true)},
                  {[] {}, expectShown(true)},
                  {[] {}, expectShown(true)},
                  // Removed while the cursor is hidden, it leaves it shown.
                  {[] {},
                   [&] {
                       // The removal happens while the cursor is hidden, and EXPECT_TRUE then
                       // shows that removing the entity brought the cursor back.
                       EXPECT_FALSE(cursorShown());
                       manager.RemoveEntity(hiding);
                       EXPECT_TRUE(cursorShown());
                   }},
              });
}

// The racing camera as the name tags see it: the racecar's tag point at the
// middle of the screen at a chosen clip depth.
class FixedRacingView : public RacingViewInterface {
public:
    GameState::RacecarIndex GetPlayerRacecarIndex() const override { return playerRacecar; }
    // The translation cancels the racecar's x and its y plus 1.5, so the tag point projects to the
    // clip origin, which is the screen middle. Element 14 supplies the chosen depth; zeroing
    // element 10 keeps the point's own z out of it.
    Grellwick::Math::Matrix4 GetCameraViewProjection() const override
    {
        const GameState::Matrix4d vehicleToWorld = Racecar().GetVehicleToWorld();
        Grellwick::Math::Matrix4 matrix;
        matrix[10] = 0.0f;
        matrix[12] = -static_cast<float>(vehicleToWorld[12]);
        matrix[13] = -(static_cast<float>(vehicleToWorld[13]) + 1.5f);
        matrix[14] = depth;
        return matrix;
    }

    // With no player racecar, the tagged racecar counts as another driver's, so its tag is allowed
    // to show.
    GameState::RacecarIndex playerRacecar = GameState::kInvalidRacecarIndex;
    float depth = 0.0f;

private:
    static GameState::RacecarState& Racecar() { return GameState::GetRacecar(kRacecar); }
};

TEST_F(RacingInterfaceTest, NameTagShrinksWithDepthAndShowsOnlyForOtherDrivers)
{
    FixedRacingView view;
    RacecarNameTag tag(kRacecar, view);
    const GrellwickExpress::Graphics::ShadowedText& text = tag.GetText();

    // The scale follows (30 - depth / 4) / 30. Depth 40 gives (30 - 10) / 30 = 20/30, and depth 99
    // gives (30 - 24.75) / 30 = 5.25/30. From depth 100, and for points behind the camera such as
    // -0.5, the text is hidden.
    const struct {
        float depth;
        bool textShown;
        float scale;
    } cases[] = {{0.0f, true, 1.0f}, {40.0f, true, 20.0f / 30.0f}, {99.0f, true, 5.25f / 30.0f},
                 {100.0f, false, 0.0f}, {-0.5f, false, 0.0f}};
    for (const auto& test : cases) {
        view.depth = test.depth;
        tag.Update(0.016f);
        // The tag itself stays visible at every depth; only its text is hidden when the point is
        // too far away or behind the camera.
        EXPECT_TRUE(tag.IsVisible());
        EXPECT_EQ(text.IsVisible(), test.textShown) << test.depth;
        if (test.textShown) {
            EXPECT_EQ(text.GetText().GetText(), "0. Blue");
            EXPECT_EQ(text.GetText().GetCharacterSize(), 30.0f);
            EXPECT_EQ(Packed(text.GetColor()), 0xFFF8F8F8);
            EXPECT_NEAR(text.GetScale().x, test.scale, 1e-5f) << test.depth;
            EXPECT_EQ(text.GetPosition(), (Vector2{128, 128}));
            EXPECT_EQ(text.GetOrigin(), (Vector2{text.GetPixelWidth() / 2.0f, text.GetPixelHeight() / 2.0f}));
        }
    }

    // The player's own racecar and an empty seat have none.
    view.depth = 0.0f;
    // The tag's own visibility, not just its text's, goes off for the player's racecar and for an
    // empty seat.
    view.playerRacecar = kRacecar;
    tag.Update(0.016f);
    EXPECT_FALSE(tag.IsVisible());
    view.playerRacecar = GameState::kInvalidRacecarIndex;
    RaceSessionState::LeaveRacecar(mDriver, kRacecar);
    tag.Update(0.016f);
    EXPECT_FALSE(tag.IsVisible());
}

TEST_F(RacingInterfaceTest, TachometerSitsBottomLeftWithTheNeedleAtTheEngineSpeed)
{
    // Created with no racecar, the tachometer is hidden until SetRacecar gives it one.
    RacecarTachometer tachometer(GameState::kInvalidRacecarIndex);
    tachometer.Update(0.016f);
    EXPECT_FALSE(tachometer.IsVisible());

    tachometer.SetRacecar(kRacecar);
    tachometer.Update(0.016f);
    EXPECT_TRUE(tachometer.IsVisible());
    // The centre is about 59.26 pixels from the left edge and 196.7 pixels down (256 - 59.26). The
    // drawing test rounds this to (59, 197).
    const Vector2 dialCentre{250 * kScale, 256 - 250 * kScale};
    EXPECT_EQ(tachometer.GetDial().GetPosition(), dialCentre);
    // The dial is centred on (256, 256) of its texture and the needle pivots at (14.5, 225.5) of
    // its own. Placing both at dialCentre makes the needle turn about the dial's centre.
    EXPECT_EQ(tachometer.GetDial().GetOrigin(), (Vector2{256, 256}));
    EXPECT_EQ(tachometer.GetDial().GetScale(), (Vector2{0.75f * kScale, 0.75f * kScale}));
    EXPECT_EQ(tachometer.GetNeedle().GetPosition(), dialCentre);
    EXPECT_EQ(tachometer.GetNeedle().GetOrigin(), (Vector2{14.5f, 225.5f}));
    // The needle's angle is the one TachometerNeedleRotation gives for the racecar's current
    // engine speed.
    EXPECT_FLOAT_EQ(tachometer.GetNeedle().GetRotation(), TachometerNeedleRotation(Racecar().GetEngineSpeed()));
}

TEST_F(RacingInterfaceTest, SwarmBarCountsTheCreaturesAboard)
{
    SwarmHealthBar bar(GameState::kInvalidRacecarIndex);
    bar.Update(0.016f);
    EXPECT_FALSE(bar.IsVisible());

    bar.SetRacecar(kRacecar);
    bar.Update(0.016f);
    EXPECT_TRUE(bar.IsVisible());
    const GrellwickExpress::Counters::HealthBar& health = bar.GetBar();
    // With a full swarm, the total and the current health are both kSwarmSize.
    EXPECT_EQ(health.GetTotalHealth(), GameState::kSwarmSize);
    EXPECT_EQ(health.GetHealth(), GameState::kSwarmSize);
    EXPECT_EQ(Packed(health.GetFillBox().GetColor()), Packed(ColorPalette::Green));
    // The origin at x 400 is the middle of an 800-unit bar. Scaled by kScale, the bar spans 128
    // +/- 94.8, about x 33 to 223, as the drawing test checks.
    EXPECT_EQ(health.GetPosition(), (Vector2{128, 50 * kScale}));
    EXPECT_EQ(health.GetOrigin(), (Vector2{400, 0}));
    EXPECT_EQ(health.GetScale(), (Vector2{kScale, kScale}));

    // With every creature gone, the bar empties to 0 health and its fill turns from green to red.
    LoseEveryCreature();
    bar.Update(0.016f);
    EXPECT_EQ(health.GetHealth(), 0);
    EXPECT_EQ(Packed(health.GetFillBox().GetColor()), Packed(ColorPalette::Red));
}

TEST_F(RacingInterfaceTest, WinScreenAfterTheFinishGoesOnWithEnterOrNext)
{
    int nextRacetrack = 0;
    // The callback only counts how often Next or Enter asks for the next racetrack.
    WinLoseScreenGraphic screen(kRacecar, [&] { ++nextRacetrack; });
    screen.Update(0.016f);
    EXPECT_EQ(screen.GetState(), WinLoseState::None);
    EXPECT_FALSE(screen.IsVisible());

    Racecar().MarkRacecarFinished();
    // Judged in one frame, shown in the next.
    screen.Update(0.016f);
    // The first Update after the finish only judges the race as Won; the screen becomes visible on
    // the Update after it.
    EXPECT_EQ(screen.GetState(), WinLoseState::Won);
    screen.Update(0.016f);
    EXPECT_TRUE(screen.IsVisible());
    EXPECT_TRUE(screen.GetNextButton().IsVisible());
    EXPECT_TRUE(screen.GetRetryButton().IsVisible());
    EXPECT_EQ(screen.GetSubtitle().GetText().GetText(), "Flawless Victory! All Ants Survived.");
    EXPECT_EQ(Packed(screen.GetSubtitle().GetColor()), Packed(ColorPalette::Green));
    // The title sits 80 units (about 18.96 pixels) above the centre. The subtitle's position is 50
    // units (about 11.85 pixels) above the title's bottom centre, since y grows downward.
    EXPECT_EQ(screen.GetWonTitle().GetPosition(), (Vector2{128, 128 - 80 * kScale}));
    const Vector2 titleBottom = UserInterface::AnchorTo(screen.GetWonTitle(), AnchorLocation::BottomCenter, {});
    EXPECT_EQ(screen.GetSubtitle().GetPosition(), (titleBottom + Vector2{0, -50 * kScale}));
    // Next left of the centre, Retry right of it.
    EXPECT_EQ(UserInterface::AnchorTo(screen.GetNextButton(), AnchorLocation::CenterRight, {}),
              (Vector2{128 - 20 * kScale, 128}));
    EXPECT_EQ(UserInterface::AnchorTo(screen.GetRetryButton(), AnchorLocation::CenterLeft, {}),
              (Vector2{128 + 20 * kScale, 128}));
    EXPECT_EQ(nextRacetrack, 0);

    const Vector2 next = UserInterface::AnchorTo(screen.GetNextButton(), AnchorLocation::Center, {});
    // A key acts on the frame it goes down: Return counts once and its release adds nothing, then
    // keypad Enter counts once more. A left press over Next's centre makes the third call; only
    // moving the mouse there makes none.
    RunFrames([&] { screen.Update(kFrameTime); },
              {
                  {[] { Key(SDLK_RETURN, true); }, [&] { EXPECT_EQ(nextRacetrack, 1); }},
                  {[] { Key(SDLK_RETURN, false); }, [&] { EXPECT_EQ(nextRacetrack, 1); }},
                  {[] { Key(SDLK_KP_ENTER, true); }, [&] { EXPECT_EQ(nextRacetrack, 2); }},
                  {[&] {
                       Key(SDLK_KP_ENTER, false);
                       // The casts truncate the centre to whole pixels, which still lands inside
                       // the button.
                       MoveMouse(static_cast<int>(next.x), static_cast<int>(next.y));
                   },
                   [&] { EXPECT_EQ(nextRacetrack, 2); }},
                  {[] { LeftButton(true); }, [&] { EXPECT_EQ(nextRacetrack, 3); }},
              });
}

// A finished racecar is judged Won even with no creature left. The subtitle then reports the whole
// swarm as crashed, in red.
TEST_F(RacingInterfaceTest, WinSubtitleCountsTheLostCreaturesInRed)
{
    WinLoseScreenGraphic screen(kRacecar, {});
    // Finished and empty: a win all the same.
    LoseEveryCreature();
    Racecar().MarkRacecarFinished();
    screen.Update(0.016f);
    screen.Update(0.016f);
    EXPECT_EQ(screen.GetState(), WinLoseState::Won);
    EXPECT_EQ(screen.GetSubtitle().GetText().GetText(),
              "But at what cost? " + std::to_string(GameState::kSwarmSize) + " crashed.");
    EXPECT_EQ(Packed(screen.GetSubtitle().GetColor()), Packed(ColorPalette::Red));
}

TEST_F(RacingInterfaceTest, LoseScreenOffersRetryWhichPutsTheRacecarBackOnTheGrid)
{
    WinLoseScreenGraphic screen(kRacecar, {});
    // A screen for no racecar stays hidden even while racecar 0 has lost its creatures.
    WinLoseScreenGraphic noRacecar(GameState::kInvalidRacecarIndex, {});
    LoseEveryCreature();
    noRacecar.Update(0.016f);
    EXPECT_FALSE(noRacecar.IsVisible());
    screen.Update(0.016f);
    // Losing every creature without finishing is judged Lost. The screen shows Retry but not Next,
    // with the lost title 50 units (about 11.85 pixels) above the centre.
    EXPECT_EQ(screen.GetState(), WinLoseState::Lost);
    screen.Update(0.016f);
    EXPECT_TRUE(screen.IsVisible());
    EXPECT_TRUE(screen.GetRetryButton().IsVisible());
    EXPECT_FALSE(screen.GetNextButton().IsVisible());
    EXPECT_EQ(screen.GetLostTitle().GetPosition(), (Vector2{128, 128 - 50 * kScale}));

    const Vector2 retry = UserInterface::AnchorTo(screen.GetRetryButton(), AnchorLocation::Center, {});
    // Hovering over Retry changes nothing. The press resets the racecar, which clears the state in
    // that same frame, and the screen is hidden by the next frame.
    RunFrames([&] { screen.Update(kFrameTime); },
              {
                  {[&] { MoveMouse(static_cast<int>(retry.x), static_cast<int>(retry.y)); },
                   [&] { EXPECT_EQ(screen.GetState(), WinLoseState::Lost); }},
                  // The reset refills the swarm, which takes the screen away in the same frame.
                  {[] { LeftButton(true); }, [&] { EXPECT_EQ(screen.GetState(), WinLoseState::None); }},
                  {[] { LeftButton(false); }, [&] { EXPECT_FALSE(screen.IsVisible()); }},
              });
    const GameState::Matrix4d grid =
        GameState::RacetrackState::GetGridSpotToWorld(RaceSessionState::GetGridIndex(kRacecar));
    EXPECT_EQ(RaceTest::PositionOf(Racecar().GetVehicleToWorld()), RaceTest::PositionOf(grid));
    // The retry also refills the swarm to kSwarmSize creatures.
    EXPECT_EQ(Racecar().GetCreatureCount(), GameState::kSwarmSize);
}

// Unpacks 0xAARRGGBB into the red, green, blue, alpha order ReadPixel uses. It allows up to 3 per
// channel of difference before calling the pixel different.
bool IsNear(const Pixel& pixel, uint32 argb)
{
    const Pixel expected{static_cast<int>((argb >> 16) & 0xFF), static_cast<int>((argb >> 8) & 0xFF),
                         static_cast<int>(argb & 0xFF), static_cast<int>(argb >> 24)};
    for (size_t channel = 0; channel < 4; ++channel) {
        if (std::abs(pixel[channel] - expected[channel]) > 3) {
            return false;
        }
    }
    return true;
}

TEST_F(RacingInterfaceTest, HeadsUpGraphicsAreDrawnWhereTheyBelong)
{
    // In the Racing phase the lights read "GO!" after their first Simulate, and the session step
    // gives the standings their "1/1".
    RaceSessionState::SetPhase(GameState::RaceSessionPhase::Racing);
    SwarmHealthBar bar(kRacecar);
    RacecarTachometer tachometer(kRacecar);
    PlayerStandingsEntity standings(kRacecar);
    StartProcedureLightsEntity lights;
    RaceSessionState::Simulate();
    standings.Simulate();
    lights.Simulate();
    // Each graphic is updated through its Graphic base pointer, so the layout comes from the same
    // Update the scene would call.
    for (Grellwick::Graphics::Graphic* graphic :
         std::initializer_list<Grellwick::Graphics::Graphic*>{&bar, &tachometer, &standings, &lights}) {
        graphic->Update(kFrameTime);
    }

    BeginFrame();
    bar.Render();
    tachometer.Render();
    standings.Render();
    lights.Render();
    // The bar spans x 33 to 223 and y 12 to 31; a full swarm fills it green.
    EXPECT_TRUE(IsNear(ReadPixel(128, 21), Packed(ColorPalette::Green)));
    // x 60 is near the bar's left end at 33, so the bar is filled along its length, not just at
    // the centre.
    EXPECT_TRUE(IsNear(ReadPixel(60, 21), Packed(ColorPalette::Green)));
    // The dial's light face left of its centre (59, 197).
    EXPECT_TRUE(HasLightPixel(30, 194, 36, 200));
    // "1/1" right of the bar's end, "GO!" in the middle.
    EXPECT_TRUE(HasLightPixel(224, 12, 244, 32));
    EXPECT_TRUE(HasLightPixel(108, 118, 148, 138));
    // Nothing between them.
    EXPECT_EQ(ReadPixel(128, 80)[3], 0);
    EXPECT_EQ(ReadPixel(200, 200)[3], 0);
    EndFrame();
}

TEST_F(RacingInterfaceTest, WinScreenIsDrawnAroundTheMiddle)
{
    // Two Updates: one to judge the race, one to show the screen.
    WinLoseScreenGraphic screen(kRacecar, {});
    Racecar().MarkRacecarFinished();
    screen.Update(kFrameTime);
    screen.Update(kFrameTime);

    BeginFrame();
    screen.Render();
    // The buttons (83 x 14 each) either side of the centre, in style 1's colour at rest.
    EXPECT_TRUE(IsNear(ReadPixel(50, 128), 0xFF2E9FFF));
    EXPECT_TRUE(IsNear(ReadPixel(205, 128), 0xFF2E9FFF));
    EXPECT_EQ(ReadPixel(128, 128)[3], 0);
    // "You Won!" above them, the green subtitle below it.
    EXPECT_TRUE(HasLightPixel(90, 85, 166, 108));
    EXPECT_EQ(ReadPixel(128, 220)[3], 0);
    EndFrame();
}

} // namespace
