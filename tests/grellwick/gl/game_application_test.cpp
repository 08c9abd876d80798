// A game application on a virtual display with OpenAL's null device: the
// splash, the first scene, the window's close box ending the game after the
// frame, the fatal-error path, and the splash logo and collision shapes drawn.
#include "graphics_2d_fixture.h"

#include "grellwick/audio/gw_audio_manager.h"
#include "grellwick/core/gw_error.h"
#include "grellwick/core/gw_logger.h"
#include "grellwick/game/gw_entity.h"
#include "grellwick/game/gw_game_application.h"
#include "grellwick/game/gw_game_scene.h"
#include "grellwick/game/implementation/gwi_default_scene.h"
#include "grellwick/graphics/gw_renderer.h"
#include "support/test_support.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>

using namespace Grellwick;
using Application::WindowMode;
using Application::WindowProperties;
using Game::GameApplication;
using Game::GameScene;
using VellmaraTest::Gl2dTest;
using VellmaraTest::Pixel;
using VellmaraTest::RecordingHandler;

namespace {

const WindowProperties kSmallWindow{256, 256, -1, -1, WindowMode::Windowed, true};

void UseNullAudioAndSoftwareGl()
{
    setenv("ALSOFT_DRIVERS", "null", 0);
    setenv("LIBGL_ALWAYS_SOFTWARE", "1", 0);
    setenv("VELLMARA_NONINTERACTIVE", "1", 0);
}

void PushCloseBox()
{
    SDL_Event event{};
    event.type = SDL_WINDOWEVENT;
    event.window.windowID = SDL_GetWindowID(gwImplementation::Window::GetSDLWindow());
    event.window.event = SDL_WINDOWEVENT_CLOSE;
    SDL_PushEvent(&event);
}

// The first scene: once it has simulated three steps it presses the
// window's close box.
class FirstScene : public GameScene {
public:
    void OnOpen() override
    {
        GameScene::OnOpen();
        ++opened;
        audioAvailable = Audio::theAudioManager.IsAudioAvailable();
    }
    void OnClose() override
    {
        GameScene::OnClose();
        ++closed;
        windowOpenAtClose = gwImplementation::Window::GetSDLWindow() != nullptr;
        framesAtClose = frames;
    }
    void OnSimulate() override
    {
        ++steps;
        GameScene::OnSimulate();
    }
    void OnUpdate(float deltaTime) override
    {
        ++frames;
        if (steps >= 3 && framesAtCloseBox == 0) {
            PushCloseBox();
            framesAtCloseBox = frames;
        }
        GameScene::OnUpdate(deltaTime);
    }

    int opened = 0;
    int closed = 0;
    int steps = 0;
    int frames = 0;
    int framesAtCloseBox = 0;
    int framesAtClose = 0;
    bool windowOpenAtClose = false;
    bool audioAvailable = false;
};

} // namespace

// Only for keeping the software driver loaded, so that its allocations kept
// for the life of the process are recognised by the leak check.
class GameApplicationTest : public VellmaraTest::GlWindowTest {};

TEST_F(GameApplicationTest, SplashThenFirstSceneUntilTheCloseBoxEndsTheGame)
{
    UseNullAudioAndSoftwareGl();
    RecordingHandler secondary;
    FirstScene scene;
    {
        GameApplication application(kSmallWindow, false, &secondary);
        ASSERT_NE(gwImplementation::Window::GetSDLWindow(), nullptr);
        KeepDriverLoaded();
        EXPECT_TRUE(gwImplementation::Renderer::IsContextAvailable());
        application.RunGame(scene);
        EXPECT_EQ(gwImplementation::Window::GetSDLWindow(), nullptr);
    }
    EXPECT_EQ(scene.opened, 1);
    EXPECT_EQ(scene.closed, 1);
    EXPECT_TRUE(scene.audioAvailable);
    // The close box only marked the game: one more frame ran, then the scene
    // closed with the window still there.
    EXPECT_EQ(scene.framesAtClose, scene.framesAtCloseBox + 1);
    EXPECT_TRUE(scene.windowOpenAtClose);
    // Focus changes from the display may come in between; they are passed on
    // too, but not part of this story.
    std::erase(secondary.calls, "Activated");
    std::erase(secondary.calls, "Deactivated");
    EXPECT_EQ(secondary.calls, (std::vector<std::string>{"Application", "CreateGraphics", "Open", "CloseRequest", "DestroyGraphics",
                                                         "Close", "NoApplication"}));
    EXPECT_FALSE(Audio::theAudioManager.IsAudioAvailable());
}

TEST(GameApplicationDeathTest, AnErrorReportEndsTheProcessAfterTheMessageBox)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    UseNullAudioAndSoftwareGl();
    // The dying copy runs in a working folder of its own; it inherits the
    // folder of this one.
    setenv("VELLMARA_FATAL_FOLDER", std::filesystem::current_path().c_str(), 0);
    const std::filesystem::path folder = std::getenv("VELLMARA_FATAL_FOLDER");
    struct Case {
        const char* logName;
        std::function<void()> fail;
        const char* boxText;
    };
    const Case cases[] = {
        {"report.txt", [] { Core::Error::TriggerError("fatal.cpp", 42, "gwError: Fatal on purpose."); },
         "Message box \"Error Condition Triggered\": gwError: Fatal on purpose.\n\nfatal.cpp  LINE: 42"},
        {"second.txt", [] { GameApplication second(kSmallWindow, false, nullptr); },
         "Message box \"Error Condition Triggered\": gwInternalError: GameApplication has already been set."},
    };
    for (const Case& item : cases) {
        const std::string logPath = (folder / item.logName).string();
        EXPECT_EXIT(
            {
                Core::Logger::Instance().OpenLogFile(logPath);
                GameApplication application(kSmallWindow, false, nullptr);
                item.fail();
                std::exit(0);
            },
            testing::ExitedWithCode(1), "")
            << item.logName;
        // The box's text, logged in place of the box where no one watches.
        EXPECT_NE(VellmaraTest::ReadWholeFile(logPath).find(item.boxText), std::string::npos) << item.logName;
    }
}

class GameDrawingTest : public Gl2dTest {};

TEST_F(GameDrawingTest, SplashDrawsTheLogoAtTheScreenCentre)
{
    // A splash that ran to its end in an earlier test stays faded out: the
    // splash of a process of its own.
    VellmaraTest::FreshProcessForExitTests freshProcess;
    EXPECT_EXIT(
        {
            OpenWithTarget();
            BeginFrame();
            gwImplementation::DefaultScene::Instance().Render();
            EndFrame();
            const Pixel centre = ReadPixel(128, 128);
            const Pixel corner = ReadPixel(4, 4);
            std::fprintf(stderr, "centre %d %d %d %d, corner alpha %d\n", centre[0], centre[1], centre[2], centre[3],
                corner[3]);
            std::exit(centre[3] == 255 && centre[2] > centre[0] && corner == Pixel{0, 0, 0, 0} ? 0 : 1);
        },
        testing::ExitedWithCode(0), "");
}

TEST_F(GameDrawingTest, CollisionShapesAreRedWhenCollidableAndGreenOtherwise)
{
    class ShapedEntity : public Game::Entity {
    public:
        explicit ShapedEntity(bool collidable) : Entity("shaped")
        {
            mBoundingVolumes = {Game::BoundingVolume::Circle(20.0f, {60.0f, 60.0f}),
                                Game::BoundingVolume::Box(40.0f, 20.0f, {180.0f, 60.0f})};
            mCollidable = collidable;
        }
    };
    OpenWithTarget();
    for (const bool collidable : {true, false}) {
        ShapedEntity entity(collidable);
        BeginFrame();
        entity.DrawCollisionShapes();
        EndFrame();
        for (const Pixel& pixel : {ReadPixel(60, 60), ReadPixel(180, 60), ReadPixel(196, 66)}) {
            EXPECT_EQ(pixel[0] > 0, collidable);
            EXPECT_EQ(pixel[1] > 0, !collidable);
            EXPECT_EQ(pixel[2], 0);
            EXPECT_NEAR(pixel[3], 128, 1) << "half transparent";
        }
        EXPECT_EQ(ReadPixel(180, 90), (Pixel{0, 0, 0, 0}));
    }
}
