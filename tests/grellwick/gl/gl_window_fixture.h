#pragma once
// The shared fixture of the GL tests: a small window with an OpenGL context
// opened through the framework's own window layer, a handler that records
// its hooks, and helpers that feed SDL events through the main loop.

#include "grellwick/application/gw_realtime_application.h"
#include "grellwick/application/implementation/gwi_sdl_opengl_context.h"
#include "grellwick/application/implementation/gwi_sdl_window.h"

#include <gtest/gtest.h>
#include <SDL.h>
#include <dlfcn.h>
#include <link.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace VellmaraTest {

class RecordingHandler : public Grellwick::Application::ApplicationHandlerInterface {
public:
    Grellwick::Application::WindowProperties properties{256, 256, -1, -1, Grellwick::Application::WindowMode::Windowed, true};
    bool resizable = true;
    bool allowClose = true;
    std::vector<std::string> calls;
    std::function<void()> onCreateGraphics;
    std::function<void()> onDestroyGraphics;
    std::function<void()> onUpdate;
    // Applied to the size the window reports before the base stores it.
    std::function<void(uint16&, uint16&)> onResize;

    void OnWindowOpen() override { calls.push_back("Open"); }
    void OnWindowClose() override { calls.push_back("Close"); }
    bool OnWindowCloseRequest() override
    {
        calls.push_back("CloseRequest");
        return allowClose;
    }
    bool IsWindowResizable() override { return resizable; }
    void OnWindowResize(uint16& width, uint16& height) override
    {
        if (onResize) {
            onResize(width, height);
        }
        ApplicationHandlerInterface::OnWindowResize(width, height);
    }
    void OnWindowActivated() override { calls.push_back("Activated"); }
    void OnWindowDeactivated() override { calls.push_back("Deactivated"); }
    void OnRealtimeUpdate() override
    {
        if (onUpdate) {
            onUpdate();
        }
    }
    void GetWindowProperties(Grellwick::Application::WindowProperties& windowProperties) override
    {
        calls.push_back("Properties");
        windowProperties = properties;
    }
    void CreateGraphicsContext() override
    {
        calls.push_back("CreateGraphics");
        if (onCreateGraphics) {
            onCreateGraphics();
        }
    }
    void DestroyGraphicsContext() override
    {
        calls.push_back("DestroyGraphics");
        if (onDestroyGraphics) {
            onDestroyGraphics();
        }
    }
    void OnApplicationChanged(Grellwick::Application::RealtimeApplication* application) override
    {
        calls.push_back(application != nullptr ? "Application" : "NoApplication");
    }
};

// Marks the events a test feeds, so that the display's own focus and
// pointer events (other test programs share the display) can be held back.
constexpr Sint32 kTestEventMark = 0x7E57;

// Events fed to the window as the display would send them; they are drained
// at the next main-loop iteration.
inline Uint32 WindowId() { return SDL_GetWindowID(Grellwick::gwImplementation::Window::GetSDLWindow()); }

inline void PushWindowEvent(Uint8 kind)
{
    SDL_Event event{};
    event.type = SDL_WINDOWEVENT;
    event.window.windowID = WindowId();
    event.window.event = kind;
    event.window.data1 = kTestEventMark;
    SDL_PushEvent(&event);
}

inline void PushKey(SDL_Keycode keycode, bool down, Uint16 modifiers = 0)
{
    SDL_Event event{};
    event.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    event.key.windowID = WindowId();
    event.key.state = down ? SDL_PRESSED : SDL_RELEASED;
    event.key.keysym.sym = keycode;
    event.key.keysym.mod = modifiers;
    SDL_PushEvent(&event);
}

inline void PushWheel(float notches)
{
    SDL_Event event{};
    event.type = SDL_MOUSEWHEEL;
    event.wheel.windowID = WindowId();
    event.wheel.preciseY = notches;
    event.wheel.y = static_cast<Sint32>(notches);
    SDL_PushEvent(&event);
}

inline void PushButton(Uint8 button, bool down)
{
    SDL_Event event{};
    event.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
    event.button.windowID = WindowId();
    event.button.button = button;
    SDL_PushEvent(&event);
}

inline void PushMotion(int x, int y)
{
    SDL_Event event{};
    event.type = SDL_MOUSEMOTION;
    event.motion.windowID = WindowId();
    event.motion.which = static_cast<Uint32>(kTestEventMark);
    event.motion.x = x;
    event.motion.y = y;
    SDL_PushEvent(&event);
}

class GlWindowTest : public testing::Test {
protected:
    void TearDown() override
    {
        SDL_SetEventFilter(nullptr, nullptr);
        if (mApplication && Grellwick::gwImplementation::Window::GetSDLWindow() != nullptr) {
            mApplication->CloseWindow();
        }
        mApplication.reset();
        Grellwick::gwImplementation::SetFirstContextAttempt(Grellwick::gwImplementation::ContextKind::Core);
    }

    void OpenWindow()
    {
        mApplication = std::make_unique<Grellwick::Application::RealtimeApplication>(&mHandler);
        mApplication->OpenWindow();
        ASSERT_NE(Grellwick::gwImplementation::Window::GetSDLWindow(), nullptr);
        KeepDriverLoaded();
        SettleEvents();
    }

    // The software driver keeps a few allocations for the life of the
    // process. Kept loaded, they are reported under its own name, which the
    // leak check's suppressions then recognise.
    static void KeepDriverLoaded()
    {
        dl_iterate_phdr(
            [](dl_phdr_info* info, size_t, void*) {
                if (info->dlpi_name != nullptr && std::string(info->dlpi_name).find("_dri.so") != std::string::npos) {
                    dlopen(info->dlpi_name, RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
                }
                return 0;
            },
            nullptr);
    }

    // The display sends its own events after a window maps (focus, the
    // pointer's position); they are handled before a test feeds its own.
    static void SettleEvents()
    {
        const Uint32 start = SDL_GetTicks();
        Uint32 lastEvent = start;
        while (SDL_GetTicks() - lastEvent < 50 && SDL_GetTicks() - start < 500) {
            SDL_Event event;
            while (SDL_PollEvent(&event) != 0) {
                Grellwick::gwImplementation::Window::HandleEvent(event);
                lastEvent = SDL_GetTicks();
            }
            SDL_Delay(5);
        }
        SDL_SetEventFilter(&KeepOnlyTestFocusAndMotion, nullptr);
    }

    static int KeepOnlyTestFocusAndMotion(void*, SDL_Event* event)
    {
        if (event->type == SDL_MOUSEMOTION) {
            return event->motion.which == static_cast<Uint32>(kTestEventMark);
        }
        if (event->type == SDL_WINDOWEVENT &&
            (event->window.event == SDL_WINDOWEVENT_FOCUS_GAINED || event->window.event == SDL_WINDOWEVENT_FOCUS_LOST)) {
            return event->window.data1 == kTestEventMark;
        }
        return 1;
    }

    // Runs the main loop for one iteration per step; each step runs inside
    // the frame hook, so events it pushes are drained at the next iteration.
    // The window is closed after the last step.
    void RunSteps(const std::vector<std::function<void()>>& steps)
    {
        size_t iteration = 0;
        mHandler.onUpdate = [&] {
            if (iteration < steps.size()) {
                steps[iteration++]();
            }
            if (iteration == steps.size()) {
                mApplication->CloseWindow();
            }
        };
        mApplication->RunWindow();
        mHandler.onUpdate = nullptr;
    }

    RecordingHandler mHandler;
    std::unique_ptr<Grellwick::Application::RealtimeApplication> mApplication;
};

} // namespace VellmaraTest
