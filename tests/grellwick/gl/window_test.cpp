// The window layer on a virtual display: opening and closing with the
// handler's hooks, placement, the context chain, the main loop and the
// translation of events into keyboard and mouse state.
#include "gl_window_fixture.h"

#include "grellwick/graphics/gw_renderer.h"
#include "grellwick/graphics/gw_screen.h"
#include "grellwick/system/gw_input_state.h"
#include "support/test_support.h"

#include <GL/glew.h>

using namespace Grellwick;
using Application::WindowMode;
using gwImplementation::ContextKind;
using Input::Key;
using VellmaraTest::ErrorRecorder;
using VellmaraTest::GlWindowTest;
using VellmaraTest::PushButton;
using VellmaraTest::PushKey;
using VellmaraTest::PushMotion;
using VellmaraTest::PushWheel;
using VellmaraTest::PushWindowEvent;
using VellmaraTest::WindowId;
namespace InputState = Input::InputState;
namespace Renderer = gwImplementation::Renderer;

TEST_F(GlWindowTest, OpenAndCloseRaiseTheHooksInOrder)
{
    ErrorRecorder errors;
    OpenWindow();
    EXPECT_TRUE(Renderer::IsContextAvailable());
    // With no first attempt set, the chain ends on the core context, which is neither legacy nor
    // embedded.
    EXPECT_EQ(gwImplementation::GetContextKind(), ContextKind::Core);
    EXPECT_FALSE(Renderer::IsLegacyOpenGL());
    EXPECT_FALSE(Renderer::IsEmbeddedProfile());
    // The window opens at the handler's default 256 x 256, and the screen and the properties both
    // report that size.
    EXPECT_EQ(Graphics::ScreenWidth(), 256);
    EXPECT_EQ(Graphics::ScreenHeight(), 256);
    EXPECT_EQ(mApplication->GetWindowProperties().width, 256);

    mApplication->CloseWindow();
    EXPECT_FALSE(Renderer::IsContextAvailable());
    EXPECT_EQ(gwImplementation::Window::GetSDLWindow(), nullptr);
    // Destroying the application adds the final "NoApplication" call.
    mApplication.reset();
    // Focus comes from the display whenever it likes.
    std::erase(mHandler.calls, "Activated");
    std::erase(mHandler.calls, "Deactivated");
    // Graphics are created before "Open" and destroyed before "Close", each time between the
    // properties request and the teardown.
    const std::vector<std::string> expected = {"Application", "Properties", "CreateGraphics", "Open",
                                               "DestroyGraphics", "Close", "NoApplication"};
    EXPECT_EQ(mHandler.calls, expected);
    EXPECT_TRUE(errors.Empty()) << errors.Messages().front();
}

TEST_F(GlWindowTest, ASecondWindowIsRefusedAndTheFirstStays)
{
    OpenWindow();
    SDL_Window* first = gwImplementation::Window::GetSDLWindow();
    ErrorRecorder errors;
    VellmaraTest::RecordingHandler otherHandler;
    // A second application while the first is open: the refusal is reported as an error, and the
    // first window stays.
    Application::RealtimeApplication other(&otherHandler);
    other.OpenWindow();
    EXPECT_TRUE(errors.Contains("gwExternalError: Grellwick currently supports only a single application at a time."));
    EXPECT_EQ(gwImplementation::Window::GetSDLWindow(), first);
}

TEST_F(GlWindowTest, PlacementFollowsTheProperties)
{
    struct Case {
        const char* name;
        Application::WindowProperties properties;
        // Properties below are given as width, height, x, y, mode and a final flag.
        int expectedX, expectedY, expectedWidth, expectedHeight;
    };
    // The virtual display is 1280 x 1024 and has no window frames.
    const Case cases[] = {
        {"borderless of size 0 takes the desktop", {0, 0, -1, -1, WindowMode::Borderless, false}, 0, 0, 1280, 1024},
        {"one coordinate -1 centres both axes", {256, 256, -1, 50, WindowMode::Windowed, false}, 512, 384, 256, 256},
        {"a given position is kept", {200, 100, 30, 40, WindowMode::Windowed, false}, 30, 40, 200, 100},
        // The virtual display offers one mode only, the closest to any request.
        {"exclusive full screen takes the display", {640, 480, -1, -1, WindowMode::FullScreen, true}, 0, 0, 1280, 1024},
    };
    for (const Case& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        // OpenWindow asks the handler for these properties.
        mHandler.properties = testCase.properties;
        OpenWindow();
        // Start values that no case expects, so a read that never succeeds cannot pass by chance.
        int x = -2;
        int y = -2;
        int width = 0;
        int height = 0;
        // The X server places and sizes windows asynchronously; give it a
        // bounded moment to settle before reading the placement back.
        for (int attempt = 0; attempt < 200; ++attempt) {
            SDL_PumpEvents();
            SDL_GetWindowPosition(gwImplementation::Window::GetSDLWindow(), &x, &y);
            SDL_GetWindowSize(gwImplementation::Window::GetSDLWindow(), &width, &height);
            // Stops at the first read that matches; otherwise the wait is bounded at 200 tries of
            // 10 ms, about two seconds.
            if (x == testCase.expectedX && y == testCase.expectedY && width == testCase.expectedWidth &&
                height == testCase.expectedHeight) {
                break;
            }
            SDL_Delay(10);
        }
        EXPECT_EQ(x, testCase.expectedX);
        EXPECT_EQ(y, testCase.expectedY);
        EXPECT_EQ(width, testCase.expectedWidth);
        EXPECT_EQ(height, testCase.expectedHeight);
        // The screen width and the stored x follow the window's real placement, not the request.
        EXPECT_EQ(Graphics::ScreenWidth(), testCase.expectedWidth);
        EXPECT_EQ(mApplication->GetWindowProperties().x, testCase.expectedX);
        // Closed at the end of each case, so the next one opens a fresh window.
        mApplication->CloseWindow();
    }
}

TEST_F(GlWindowTest, ANonResizableWindowHasNoResizableFrame)
{
    mHandler.resizable = false;
    OpenWindow();
    EXPECT_EQ(SDL_GetWindowFlags(gwImplementation::Window::GetSDLWindow()) & SDL_WINDOW_RESIZABLE, 0u);
}

TEST_F(GlWindowTest, EveryContextPathOfTheChainBuildsTheRenderer)
{
    struct Case {
        ContextKind kind;
        bool legacy;
        bool embedded;
    };
    // Only the embedded path reports the embedded profile, and only the legacy path reports
    // legacy.
    const Case cases[] = {{ContextKind::Core, false, false},
                          {ContextKind::Compatibility, false, false},
                          {ContextKind::Embedded, false, true},
                          {ContextKind::Legacy, true, false}};
    for (const Case& testCase : cases) {
        SCOPED_TRACE(static_cast<int>(testCase.kind));
        ErrorRecorder errors;
        // Must precede OpenWindow; the window is closed at the end of each case, so the next
        // attempt starts a new chain.
        gwImplementation::SetFirstContextAttempt(testCase.kind);
        OpenWindow();
        EXPECT_EQ(gwImplementation::GetContextKind(), testCase.kind);
        EXPECT_EQ(Renderer::IsLegacyOpenGL(), testCase.legacy);
        EXPECT_EQ(Renderer::IsEmbeddedProfile(), testCase.embedded);
        EXPECT_TRUE(Renderer::IsContextAvailable());
        GLint program = 0;
        glGetIntegerv(GL_CURRENT_PROGRAM, &program);
        // A shader program must be current on every path except legacy, where none is bound.
        EXPECT_EQ(program != 0, !testCase.legacy);
        mApplication->CloseWindow();
        EXPECT_TRUE(errors.Empty()) << errors.Messages().front();
    }
}

TEST_F(GlWindowTest, SettingPropertiesRebuildsTheGraphicsContext)
{
    OpenWindow();
    // Cleared so that only the calls made by the rebuild are compared.
    mHandler.calls.clear();
    Application::WindowProperties properties = mApplication->GetWindowProperties();
    properties.width = 320;
    properties.height = 200;
    mApplication->SetWindowProperties(properties);
    // The graphics are destroyed and created again, but there is no "Close" or "Open": the window
    // itself stays.
    const std::vector<std::string> expected = {"DestroyGraphics", "CreateGraphics"};
    EXPECT_EQ(mHandler.calls, expected);
    EXPECT_TRUE(Renderer::IsContextAvailable());
    EXPECT_EQ(Graphics::ScreenWidth(), 320);
    EXPECT_EQ(Graphics::ScreenHeight(), 200);
    int width = 0;
    int height = 0;
    SDL_GetWindowSize(gwImplementation::Window::GetSDLWindow(), &width, &height);
    EXPECT_EQ(width, 320);
    EXPECT_EQ(height, 200);
}

TEST_F(GlWindowTest, SizeAndMoveEventsReachThePropertiesAndTheHandler)
{
    OpenWindow();
    // The handler keeps the width a multiple of 100.
    mHandler.onResize = [](uint16& width, uint16&) { width = static_cast<uint16>(width / 100 * 100); };
    // Each step runs in one iteration of the main loop, and the events it pushes are handled
    // before the next step runs.
    RunSteps({
        [] {
            // One event is zero-initialised and reused: only the subtype and data change before
            // the second push.
            SDL_Event event{};
            event.type = SDL_WINDOWEVENT;
            event.window.windowID = WindowId();
            event.window.event = SDL_WINDOWEVENT_SIZE_CHANGED;
            event.window.data1 = 320;
            event.window.data2 = 200;
            SDL_PushEvent(&event);
            event.window.event = SDL_WINDOWEVENT_MOVED;
            event.window.data1 = 70;
            event.window.data2 = -20;
            SDL_PushEvent(&event);
        },
        [this] {
            const Application::WindowProperties properties = mApplication->GetWindowProperties();
            // The properties keep the 320 the event reported and the negative y, while the screen,
            // the viewport and the SDL window take the handler's 300.
            EXPECT_EQ(properties.width, 320);
            EXPECT_EQ(properties.height, 200);
            EXPECT_EQ(properties.x, 70);
            EXPECT_EQ(properties.y, -20);
            // The base stored the handler's answer and the window follows it.
            EXPECT_EQ(Graphics::ScreenWidth(), 300);
            EXPECT_EQ(Graphics::ScreenHeight(), 200);
            GLint viewport[4] = {};
            glGetIntegerv(GL_VIEWPORT, viewport);
            EXPECT_EQ(viewport[2], 300);
            int width = 0;
            int height = 0;
            SDL_GetWindowSize(gwImplementation::Window::GetSDLWindow(), &width, &height);
            EXPECT_EQ(width, 300);
        },
    });
}

TEST_F(GlWindowTest, KeysChangeOnlyWhileActiveAndPressLastsOneIteration)
{
    OpenWindow();
    mHandler.calls.clear();
    RunSteps({
        [] {
            // Focus is lost before the key arrives, so the key-down is ignored.
            PushWindowEvent(SDL_WINDOWEVENT_FOCUS_LOST);
            PushKey(SDLK_a, true);  // inactive: ignored
        },
        [] {
            EXPECT_FALSE(InputState::IsKeyDown(Key::A));
            PushWindowEvent(SDL_WINDOWEVENT_FOCUS_GAINED);
            // After focus returns, a key-down registers as pressed in the iteration that handles
            // it.
            PushKey(SDLK_a, true);
        },
        [] {
            EXPECT_TRUE(InputState::IsKeyPressed(Key::A));
            // A second key-down without a key-up keeps the key down but no longer pressed.
            PushKey(SDLK_a, true);  // key repeat
        },
        [] {
            EXPECT_TRUE(InputState::IsKeyDown(Key::A));
            EXPECT_FALSE(InputState::IsKeyPressed(Key::A));
            PushKey(SDLK_RSHIFT, true);
            PushKey(SDLK_RETURN, true);
            PushKey(SDLK_KP_ENTER, true, KMOD_CAPS);
        },
        [] {
            EXPECT_TRUE(InputState::IsKeyDown(Key::RightShift));
            // The right shift key also sets the generic Shift, but never LeftShift.
            EXPECT_TRUE(InputState::IsKeyDown(Key::Shift));
            EXPECT_FALSE(InputState::IsKeyDown(Key::LeftShift));
            EXPECT_TRUE(InputState::IsKeyDown(Key::Enter));
            // Keypad Enter sets both Enter and NumpadEnter, and the caps modifier of the event
            // sets CapsLockModifier.
            EXPECT_TRUE(InputState::IsKeyDown(Key::NumpadEnter));
            EXPECT_TRUE(InputState::IsKeyDown(Key::CapsLockModifier));
            PushKey(SDLK_RSHIFT, false);
            PushKey(SDLK_a, false);
        },
        [] {
            // Releasing the right shift clears the generic Shift, since no other shift key is
            // down.
            EXPECT_FALSE(InputState::IsKeyDown(Key::Shift));
            EXPECT_TRUE(InputState::IsKeyReleased(Key::A));
            EXPECT_FALSE(InputState::IsKeyDown(Key::CapsLockModifier));
            // Activation forgets keys held while the window was away.
            PushWindowEvent(SDL_WINDOWEVENT_FOCUS_LOST);
            PushKey(SDLK_b, true);
            PushWindowEvent(SDL_WINDOWEVENT_FOCUS_GAINED);
        },
        [] {
            EXPECT_FALSE(InputState::IsKeyDown(Key::B));
            // Enter was never released in this test; it is no longer down only because the
            // activation just above cleared all keys.
            EXPECT_FALSE(InputState::IsKeyDown(Key::Enter));
        },
    });
    // The calls were cleared after opening, so the first four are this test's focus changes; only
    // those four are compared, so any later entries cannot affect the check.
    const std::vector<std::string> activations(mHandler.calls.begin(), mHandler.calls.begin() + 4);
    EXPECT_EQ(activations, (std::vector<std::string>{"Deactivated", "Activated", "Deactivated", "Activated"}));
}

TEST_F(GlWindowTest, MouseButtonsWheelAndMotion)
{
    OpenWindow();
    RunSteps({
        [] {
            PushButton(SDL_BUTTON_LEFT, true);
            // The middle button is read as Mouse3.
            PushButton(SDL_BUTTON_MIDDLE, true);
            PushWheel(0.5f);
            PushMotion(10, 20);
        },
        [] {
            EXPECT_TRUE(InputState::IsKeyPressed(Key::LeftMouse));
            EXPECT_TRUE(InputState::IsKeyDown(Key::Mouse3));
            EXPECT_FALSE(InputState::IsKeyDown(Key::RightMouse));
            // Half a notch is not yet a whole notch, so the count stays 0.
            EXPECT_EQ(InputState::GetMouseWheelNotches(), 0);
            int x = 0;
            int y = 0;
            InputState::GetMousePosition(x, y);
            EXPECT_EQ(x, 10);
            EXPECT_EQ(y, 20);
            PushButton(SDL_BUTTON_LEFT, false);
            PushWheel(0.5f);
        },
        [] {
            EXPECT_TRUE(InputState::IsKeyReleased(Key::LeftMouse));
            // The second half notch completes a whole one: 0.5 + 0.5 gives 1 notch, while the
            // delta reports only this iteration's 0.5.
            EXPECT_EQ(InputState::GetMouseWheelNotches(), 1);
            EXPECT_FLOAT_EQ(InputState::GetMouseWheelDelta(), 0.5f);
            int dx = 0;
            int dy = 0;
            // No motion was pushed in the previous step, so no movement is reported.
            EXPECT_FALSE(InputState::HasMouseMoved(dx, dy));
            PushWheel(-1.0f);
            PushMotion(15, 12);
        },
        [] {
            int dx = 0;
            int dy = 0;
            EXPECT_TRUE(InputState::HasMouseMoved(dx, dy));
            // Deltas from the previous position: 15 - 10 = 5 and 12 - 20 = -8.
            EXPECT_EQ(dx, 5);
            EXPECT_EQ(dy, -8);
            // A delta of -1.0 right after the whole notch above gives exactly -1 notch.
            EXPECT_EQ(InputState::GetMouseWheelNotches(), -1);
            EXPECT_FLOAT_EQ(InputState::GetMouseWheelDelta(), -1.0f);
        },
    });
}

TEST_F(GlWindowTest, MovingTheCursorReportsItsNewPosition)
{
    OpenWindow();
    // Removes any installed event filter, here and after each SettleEvents, so nothing filters the
    // cursor move before it reaches the input state.
    SDL_SetEventFilter(nullptr, nullptr);
    Input::SetMousePosition(40, 50);
    int x = 0;
    int y = 0;
    // Up to 100 rounds of settling events until the position reads 40, 50.
    for (int attempt = 0; attempt < 100 && (x != 40 || y != 50); ++attempt) {
        SettleEvents();
        SDL_SetEventFilter(nullptr, nullptr);
        InputState::GetMousePosition(x, y);
    }
    EXPECT_EQ(x, 40);
    EXPECT_EQ(y, 50);
}

TEST_F(GlWindowTest, CloseRequestsCanBeRefusedAndOtherwiseEndTheLoop)
{
    OpenWindow();
    // The first close request is refused, so the loop must keep running.
    mHandler.allowClose = false;
    int iterations = 0;
    mHandler.onUpdate = [&] {
        ++iterations;
        if (iterations == 1) {
            PushWindowEvent(SDL_WINDOWEVENT_CLOSE);
        }
        else if (iterations == 2) {
            // Allowed from the second request on, which ends the loop; there is no third
            // iteration.
            mHandler.allowClose = true;
            PushWindowEvent(SDL_WINDOWEVENT_CLOSE);
        }
    };
    mApplication->RunWindow();
    EXPECT_EQ(iterations, 2);
    EXPECT_EQ(gwImplementation::Window::GetSDLWindow(), nullptr);
    // Both requests reach the handler, the refused one too, and the window is closed last.
    EXPECT_EQ(std::count(mHandler.calls.begin(), mHandler.calls.end(), "CloseRequest"), 2);
    EXPECT_EQ(mHandler.calls.back(), "Close");
}

TEST_F(GlWindowTest, CursorVisibilityDoesNotPileUp)
{
    OpenWindow();
    mApplication->ShowMouseCursor(false);
    mApplication->ShowMouseCursor(false);
    // Two hides in a row leave the cursor hidden, and a single show brings it back.
    EXPECT_EQ(SDL_ShowCursor(SDL_QUERY), SDL_DISABLE);
    mApplication->ShowMouseCursor(true);
    EXPECT_EQ(SDL_ShowCursor(SDL_QUERY), SDL_ENABLE);
}

TEST_F(GlWindowTest, MessageBoxIsLoggedWhenNoOneCanAnswer)
{
    // The test programs run with VELLMARA_NONINTERACTIVE set.
    OpenWindow();
    // With nobody to answer, the call must return true rather than wait.
    EXPECT_TRUE(mApplication->ShowMessageBox("Error Condition Triggered", "nobody is watching"));
}

