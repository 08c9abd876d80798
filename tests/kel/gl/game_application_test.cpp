// The 3D game application on a virtual display: every 3D module's GPU
// objects exist before the game's inner handler builds its own and are still
// there when it releases its own, each time the context comes and goes; the
// window events the inner handler gets; and the engine's version text.
#include "grellwick/gl/gl_window_fixture.h"

#include "grellwick/graphics/gw_renderer.h"
#include "kel/game/implementation/kely_game_application_handler.h"
#include "kel/game/kel_game_application.h"
#include "kel/graphics/kel_internal_shaders.h"
#include "kel/graphics/kel_render_queue.h"
#include "support/test_support.h"

#include <algorithm>
#include <cstdlib>

namespace {

using Grellwick::Application::WindowMode;
using Grellwick::Application::WindowProperties;
using Kelvane::kelImplementation::GameApplicationHandler;
using VellmaraTest::RecordingHandler;

const WindowProperties kSmallWindow{256, 256, -1, -1, WindowMode::Windowed, true};

// The handler is process-wide and keeps its inner handler: each test gives
// it back empty.
class GameApplication3dTest : public VellmaraTest::GlWindowTest {
protected:
    void TearDown() override
    {
        GameApplicationHandler::Instance().SetInnerHandler(nullptr);
        GlWindowTest::TearDown();
    }
};

bool EngineObjectsExist()
{
    return Grellwick::gwImplementation::Renderer::IsContextAvailable() && Kelvane::Graphics::AreInternalShadersCreated() &&
        Kelvane::Graphics::TheRenderQueue().HasTransformBuffer();
}

TEST_F(GameApplication3dTest, TheInnerHandlerBuildsAfterTheEngineAndReleasesBeforeIt)
{
    setenv("ALSOFT_DRIVERS", "null", 0);
    VellmaraTest::ErrorRecorder errors;
    RecordingHandler inner;
    std::vector<bool> engineReadyAtCreation;
    std::vector<bool> engineReadyAtRelease;
    inner.onCreateGraphics = [&] { engineReadyAtCreation.push_back(EngineObjectsExist()); };
    inner.onDestroyGraphics = [&] { engineReadyAtRelease.push_back(EngineObjectsExist()); };
    {
        Kelvane::Game::GameApplication application(kSmallWindow, true, &inner);
        KeepDriverLoaded();
        EXPECT_TRUE(EngineObjectsExist());
        // The window and its first context came before the inner handler was taken.
        EXPECT_TRUE(inner.calls.empty());

        // A change of window mode takes the context away and brings it back.
        application.SetWindowProperties(application.GetWindowProperties());
        EXPECT_TRUE(EngineObjectsExist());
        application.CloseWindow();
    }
    EXPECT_FALSE(Kelvane::Graphics::TheRenderQueue().HasTransformBuffer());
    EXPECT_EQ(engineReadyAtCreation, std::vector<bool>{true});
    EXPECT_EQ(engineReadyAtRelease, (std::vector<bool>{true, true}));
    EXPECT_EQ(std::count(inner.calls.begin(), inner.calls.end(), "Close"), 1);
    // No particles were drawn, so the particles' texture was never looked
    // for (the test's folder has no data folder).
    EXPECT_FALSE(errors.Contains("smoke_particle.png"));
}

TEST_F(GameApplication3dTest, WindowEventsGoOnToTheInnerHandlerWhenThereIsOne)
{
    GameApplicationHandler& handler = GameApplicationHandler::Instance();
    handler.SetInnerHandler(nullptr);
    // Nothing to pass on to: closing is allowed and events are dropped.
    EXPECT_TRUE(handler.OnWindowCloseRequest());
    handler.OnWindowActivated();
    handler.OnRealtimeUpdate();

    RecordingHandler inner;
    inner.allowClose = false;
    inner.resizable = false;
    int updates = 0;
    inner.onUpdate = [&] { ++updates; };
    handler.SetInnerHandler(&inner);
    EXPECT_FALSE(handler.OnWindowCloseRequest());
    // The 3D window is resizable whatever the inner handler says.
    EXPECT_TRUE(handler.IsWindowResizable());
    handler.OnWindowActivated();
    handler.OnWindowDeactivated();
    handler.OnRealtimeUpdate();
    EXPECT_EQ(inner.calls, (std::vector<std::string>{"CloseRequest", "Activated", "Deactivated"}));
    EXPECT_EQ(updates, 1);
}

TEST(KelvaneVersion, NamesTheEngineAndItsRelease) { EXPECT_EQ(Kelvane::VersionString(), "Kelvane v0.3.3-release"); }

} // namespace
