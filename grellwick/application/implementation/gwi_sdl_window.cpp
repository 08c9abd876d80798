/*
 * Runs the single process-wide SDL window, whose data lives in one WindowState reached through
 * State(). Open starts video, creates a hidden window, applies the display mode, centres it when
 * asked and records its placement, then builds the GL context and renderer, tells the handler and
 * shows the window. Run loops over InputState::Refresh, drains events through HandleEvent, calls
 * the handler's update and swaps buffers. Window events update the stored properties and focus,
 * while key and mouse events feed InputState. An accepted close request tears everything down,
 * which ends the loop. Open must precede Run, Close and ApplyWindowProperties, each of which
 * expects the handler Open was given.
 */
#include "grellwick/application/implementation/gwi_sdl_window.h"

#include "grellwick/application/implementation/gwi_sdl_key_map.h"
#include "grellwick/application/implementation/gwi_sdl_opengl_context.h"
#include "grellwick/core/gw_error.h"
#include "grellwick/core/gw_logger.h"
#include "grellwick/graphics/gw_renderer.h"
#include "grellwick/graphics/gw_screen.h"
#include "grellwick/math/gw_ranged_cast.h"
#include "grellwick/system/gw_input_state.h"

#include <cmath>
#include <cstdlib>

namespace Grellwick::gwImplementation::Window {

namespace {

using Application::ApplicationHandlerInterface;
using Application::WindowMode;
using Application::WindowProperties;
using Input::Key;
namespace InputState = Input::InputState;

// openedProperties holds what the window was opened or last re-created with, while
// applicationProperties also follows move and size events. running is true only inside Run, and
// windowActive only while the window has input focus.
struct WindowState {
    SDL_Window* window = nullptr;
    SDL_GLContext context = nullptr;
    bool open = false;
    bool running = false;
    ApplicationHandlerInterface* handler = nullptr;
    bool windowActive = false;
    WindowProperties openedProperties;
    WindowProperties applicationProperties;
    bool cursorShown = true;
};

WindowState& State()
{
    // Constructed on first use, so the defaults above are the state before any Open.
    static WindowState state;
    return state;
}

void ReportMissingWindow()
{
    Core::Error::TriggerError(__FILE__, __LINE__, "gwInternalError, Expected window handle to be valid.");
}

struct DisplayResolution {
    int width = 0;
    int height = 0;
};

// The primary display's current mode; all fields 0 when it cannot be read.
DisplayResolution ReadPrimaryResolution()
{
    // Index 0 is the primary display. On a failed read the mode is zeroed again, so the log and
    // the result show 0 rather than partial values.
    SDL_DisplayMode mode{};
    if (SDL_GetCurrentDisplayMode(0, &mode) != 0) {
        mode = SDL_DisplayMode{};
    }
    float horizontalDpi = 0.0f;
    if (SDL_GetDisplayDPI(0, nullptr, &horizontalDpi, nullptr) != 0) {
        horizontalDpi = 0.0f;
    }
    // A zero format skips SDL_BITSPERPIXEL and logs 0 bits.
    const int bitsPerPixel = mode.format != 0 ? static_cast<int>(SDL_BITSPERPIXEL(mode.format)) : 0;
    Core::LogInternal(3, "Primary Resolution: %dx%d %dbpp %dhz logPx: %d\n", mode.w, mode.h, bitsPerPixel, mode.refresh_rate,
                      static_cast<int>(horizontalDpi));
    return {mode.w, mode.h};
}

void ResizeClientArea(int width, int height) { SDL_SetWindowSize(State().window, width, height); }

bool ApplyFullScreen(const WindowProperties& properties)
{
    SDL_Window* window = State().window;
    // SDL_WINDOW_FULLSCREEN_DESKTOP contains the SDL_WINDOW_FULLSCREEN bit, so this is also true
    // in desktop full screen.
    const bool isFullScreen = (SDL_GetWindowFlags(window) & SDL_WINDOW_FULLSCREEN) == SDL_WINDOW_FULLSCREEN;
    int result = 0;
    if (properties.mode == WindowMode::FullScreen) {
        // A refresh rate of 0 lets SDL pick any rate when it looks for the closest mode.
        SDL_DisplayMode wanted{SDL_PIXELFORMAT_RGB888, properties.width, properties.height, 0, nullptr};
        SDL_DisplayMode closest{};
        // Without a close match, the requested mode is passed on as it is.
        if (SDL_GetClosestDisplayMode(0, &wanted, &closest) == nullptr) {
            closest = wanted;
        }
        result = SDL_SetWindowDisplayMode(window, &closest);
        if (result == 0) {
            result = SDL_SetWindowFullscreen(window, SDL_WINDOW_FULLSCREEN);
        }
    }
    else if (isFullScreen) {
        // Leaving exclusive full screen gives the desktop back the resolution
        // it had before.
        result = SDL_SetWindowFullscreen(window, 0);
    }
    // A failure leaves border, size and visibility untouched, and the caller returns without
    // showing the window.
    if (result != 0) {
        Core::Error::TriggerError(__FILE__, __LINE__, "gwInternalError: The display settings did not change successfully. Error: %d",
                                  result);
        return false;
    }
    return true;
}

void ApplyDisplayMode(const WindowProperties& properties)
{
    WindowState& state = State();
    // Called only for its log line; the result is discarded.
    ReadPrimaryResolution();
    if (!ApplyFullScreen(properties)) {
        return;
    }
    if (properties.mode == WindowMode::Windowed) {
        SDL_SetWindowBordered(state.window, SDL_TRUE);
        // Resizability is asked of the handler each time, so a re-created window follows its
        // current answer.
        SDL_SetWindowResizable(state.window, state.handler->IsWindowResizable() ? SDL_TRUE : SDL_FALSE);
        ResizeClientArea(properties.width, properties.height);
    }
    else {
        SDL_SetWindowBordered(state.window, SDL_FALSE);
        SDL_SetWindowResizable(state.window, SDL_FALSE);
        // Borderless and full screen share this branch: no frame, no resizing, placed at 0,0.
        SDL_SetWindowPosition(state.window, 0, 0);
        ResizeClientArea(properties.width, properties.height);
    }
    // During Open, this is where the hidden window first becomes visible, after its size and
    // border are set.
    SDL_ShowWindow(state.window);
}

// Centres the whole window, frame included, on the primary display.
void CentreWindow()
{
    SDL_Window* window = State().window;
    SDL_Rect bounds{};
    if (SDL_GetDisplayBounds(0, &bounds) != 0) {
        return;
    }
    int width = 0;
    int height = 0;
    SDL_GetWindowSize(window, &width, &height);
    int top = 0;
    int left = 0;
    int bottom = 0;
    int right = 0;
    // Where the frame cannot be reported, zeroes are used, which centres the client area alone.
    if (SDL_GetWindowBordersSize(window, &top, &left, &bottom, &right) != 0) {
        top = left = bottom = right = 0;
    }
    // SDL positions the client area, so the frame is added to get the whole window's size and left
    // and top are added back. Example: on a 1920x1080 display at 0,0, a 1280x720 client with a
    // 30-pixel top border gives an outer size of 1280x750, x = 320 and y = 165 + 30 = 195.
    const int outerWidth = width + left + right;
    const int outerHeight = height + top + bottom;
    SDL_SetWindowPosition(window, bounds.x + (bounds.w - outerWidth) / 2 + left, bounds.y + (bounds.h - outerHeight) / 2 + top);
}

void OnMoved(int x, int y)
{
    WindowProperties& properties = State().applicationProperties;
    // Stored only; a move does not reach the handler or the renderer.
    properties.x = Math::RangedCast<int16>(x);
    properties.y = Math::RangedCast<int16>(y);
}

void OnSized(int width, int height)
{
    WindowState& state = State();
    state.applicationProperties.width = Math::RangedCast<uint16>(width);
    state.applicationProperties.height = Math::RangedCast<uint16>(height);
    uint16 newWidth = state.applicationProperties.width;
    uint16 newHeight = state.applicationProperties.height;
    // The handler receives the size by reference and may change it. The default handler records it
    // as the screen size and sets the viewport.
    state.handler->OnWindowResize(newWidth, newHeight);
    // If the handler or the conversion changed the size, the client area is resized to the new
    // values.
    if (newWidth != width || newHeight != height) {
        ResizeClientArea(newWidth, newHeight);
    }
}

// What the system reports synchronously on creation and resizing elsewhere;
// SDL delivers it later as events, which then change nothing.
void ReportCurrentPlacement()
{
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    SDL_GetWindowPosition(State().window, &x, &y);
    SDL_GetWindowSize(State().window, &width, &height);
    // Runs before CreateGraphics, so the handler's first resize call comes while no GL context is
    // current.
    OnMoved(x, y);
    OnSized(width, height);
}

void CreateGraphics(const WindowProperties& properties)
{
    WindowState& state = State();
    state.context = CreateOpenGLContext(state.window, properties);
    // Without a context, neither the renderer nor the handler's graphics are set up.
    if (state.context == nullptr) {
        return;
    }
    Renderer::Initialize();
    state.handler->CreateGraphicsContext();
}

void DestroyGraphics()
{
    WindowState& state = State();
    // Reverses CreateGraphics: the handler releases its GPU objects while the renderer and context
    // still exist.
    state.handler->DestroyGraphicsContext();
    Renderer::Cleanup();
    DestroyOpenGLContext(state.context);
    state.context = nullptr;
}

void TearDown()
{
    WindowState& state = State();
    DestroyGraphics();
    // Graphics go first, while the window still exists. The handler hears of the close before the
    // SDL window is destroyed.
    state.handler->OnWindowClose();
    SDL_DestroyWindow(state.window);
    state.window = nullptr;
    // Clearing running ends Run's loop after the current batch of events. Clearing handler makes
    // further close requests in that batch do nothing.
    state.running = false;
    state.open = false;
    state.handler = nullptr;
    state.windowActive = false;
    // Balances the SDL_InitSubSystem in Open.
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

void OnCloseRequest()
{
    WindowState& state = State();
    // The handler decides, and false keeps the window open. handler is null after teardown, so a
    // second request in the same batch is dropped.
    if (state.handler != nullptr && state.handler->OnWindowCloseRequest()) {
        TearDown();
    }
}

void OnWindowEvent(const SDL_WindowEvent& event)
{
    WindowState& state = State();
    // Events for another window, or arriving after teardown has cleared window, stop here.
    if (state.window == nullptr || event.windowID != SDL_GetWindowID(state.window)) {
        return;
    }
    switch (event.event) {
    case SDL_WINDOWEVENT_MOVED: OnMoved(event.data1, event.data2); break;
    case SDL_WINDOWEVENT_SIZE_CHANGED: OnSized(event.data1, event.data2); break;
    case SDL_WINDOWEVENT_FOCUS_GAINED:
        // A key held while switching back is not down until pressed again.
        InputState::ClearAllKeys();
        state.handler->OnWindowActivated();
        state.windowActive = true;
        break;
    case SDL_WINDOWEVENT_FOCUS_LOST:
        state.handler->OnWindowDeactivated();
        state.windowActive = false;
        break;
    case SDL_WINDOWEVENT_EXPOSED:
        if (Renderer::IsContextAvailable()) {
            // Swaps once so that an uncovered window shows a frame again.
            SDL_GL_SwapWindow(state.window);
        }
        break;
    case SDL_WINDOWEVENT_CLOSE: OnCloseRequest(); break;
    default: break;
    }
}

void SetKeyState(Key key, bool down)
{
    if (down) {
        InputState::SetKeyDown(key);
    }
    else {
        InputState::SetKeyUp(key);
    }
}

void RefreshDerivedKeys(Uint16 modifiers)
{
    // Lock states come from SDL's modifier mask because their keys toggle.
    SetKeyState(Key::CapsLockModifier, (modifiers & KMOD_CAPS) != 0);
    SetKeyState(Key::NumberLockModifier, (modifiers & KMOD_NUM) != 0);
    SetKeyState(Key::ScrollLockModifier, (modifiers & KMOD_SCROLL) != 0);
    // Shift, Control and Alt are down while either side is down. Example: releasing LeftShift with
    // RightShift still held keeps Shift down.
    SetKeyState(Key::Shift, InputState::IsKeyDown(Key::LeftShift) || InputState::IsKeyDown(Key::RightShift));
    SetKeyState(Key::Control, InputState::IsKeyDown(Key::LeftControl) || InputState::IsKeyDown(Key::RightControl));
    SetKeyState(Key::Alt, InputState::IsKeyDown(Key::LeftAlt) || InputState::IsKeyDown(Key::RightAlt));
}

// Key events change key states only while the window is active.
void OnKeyEvent(const SDL_KeyboardEvent& event)
{
    if (!State().windowActive) {
        return;
    }
    const Key key = KeyFromSDLKeycode(event.keysym.sym);
    if (key != Key::Invalid) {
        SetKeyState(key, event.type == SDL_KEYDOWN);
    }
    // Runs after every key event, even for an unknown key, so the modifier states stay current.
    RefreshDerivedKeys(event.keysym.mod);
}

Key MouseButtonKey(Uint8 button)
{
    switch (button) {
    case SDL_BUTTON_LEFT: return Key::LeftMouse;
    case SDL_BUTTON_RIGHT: return Key::RightMouse;
    case SDL_BUTTON_MIDDLE: return Key::Mouse3;
    // Other buttons, such as the side buttons, give Invalid and are ignored.
    default: return Key::Invalid;
    }
}

// Unlike key events, button events are recorded whether or not the window is active.
void OnMouseButtonEvent(const SDL_MouseButtonEvent& event)
{
    const Key key = MouseButtonKey(event.button);
    if (key == Key::Invalid) {
        return;
    }
    const bool down = event.type == SDL_MOUSEBUTTONDOWN;
    SetKeyState(key, down);
    // Capture keeps the release coming when it happens outside the window.
    SDL_CaptureMouse(down ? SDL_TRUE : SDL_FALSE);
}

void OnMouseWheelEvent(const SDL_MouseWheelEvent& event)
{
    // In the system's units of 120 per notch; a fine-grained wheel gives
    // fractions of a notch, which the input state carries over.
    const float notches = event.preciseY != 0.0f ? event.preciseY : static_cast<float>(event.y);
    // Example: preciseY 0.5 gives lround(60.0) = 60, and a plain notch down (y = -1) gives -120.
    int delta = static_cast<int>(std::lround(notches * InputState::kWheelDeltaPerNotch));
    // SDL reports flipped values under natural scrolling; negating them restores the physical
    // direction.
    if (event.direction == SDL_MOUSEWHEEL_FLIPPED) {
        delta = -delta;
    }
    InputState::AddMouseWheelDelta(delta);
}

} // namespace

void Open(ApplicationHandlerInterface* handler)
{
    WindowState& state = State();
    // A repeated Open is refused before any state changes.
    if (state.open) {
        // A second window would take over the state of the first one.
        Core::Error::TriggerError(__FILE__, __LINE__, "gwExternalError: Grellwick currently supports only a single application at a time.");
        return;
    }
    // These two checks only report inconsistent state; opening continues.
    if (state.handler != nullptr) {
        Core::Error::TriggerError(__FILE__, __LINE__, "gwInternalError: Expected application handler to be null at this moment.");
    }
    if (state.running) {
        Core::Error::TriggerError(__FILE__, __LINE__, "gwInternalError: Expected application not to be running at this moment.");
    }
    // Closing the window is a close request of its own, which the handler
    // may refuse; SDL is not to turn it into a second, quit request.
    SDL_SetHint(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, "0");
    // On failure open stays false, so Run refuses to start.
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        Core::Error::TriggerError(__FILE__, __LINE__, "gwInternalError: Could not start the video system: %s", SDL_GetError());
        return;
    }
    state.open = true;
    state.handler = handler;

    WindowProperties properties;
    // Starts from the struct's defaults, and the handler fills in what it wants.
    handler->GetWindowProperties(properties);
    // Example: Borderless at 0x0 on a 1920x1080 primary display becomes 1920x1080 at 0,0. When the
    // display cannot be read, the size stays 0x0.
    if (properties.mode != WindowMode::Windowed && properties.width == 0 && properties.height == 0) {
        const DisplayResolution primary = ReadPrimaryResolution();
        properties.width = static_cast<uint16>(primary.width);
        properties.height = static_cast<uint16>(primary.height);
        properties.x = 0;
        properties.y = 0;
    }
    state.openedProperties = properties;
    SetScreenSize(properties.width, properties.height);

    // Created hidden so that it appears only once size, border and mode are set.
    const Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN | (handler->IsWindowResizable() ? SDL_WINDOW_RESIZABLE : 0);
    // The title stays as given here until SetTitle is called. Coordinates of -1 are passed on and
    // then corrected by CentreWindow below.
    state.window = SDL_CreateWindow("Grellwick Project", properties.x, properties.y, properties.width, properties.height, flags);
    if (state.window == nullptr) {
        ReportMissingWindow();
        // Rolled back so that Open can be tried again.
        state.open = false;
        state.handler = nullptr;
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        return;
    }
    ApplyDisplayMode(properties);
    // Either coordinate at -1 centres the window on both axes.
    if (properties.x == -1 || properties.y == -1) {
        CentreWindow();
    }
    ReportCurrentPlacement();

    CreateGraphics(properties);
    handler->OnWindowOpen();
    // Also shows the window when ApplyDisplayMode returned early after a failed mode change.
    SDL_ShowWindow(state.window);
}

void Run(ApplicationHandlerInterface* handler)
{
    WindowState& state = State();
    // Only reported; the passed handler is the one called each frame.
    if (handler != state.handler) {
        Core::Error::TriggerError(__FILE__, __LINE__, "gwInternalError: applicationHandler changed from Open() to Run().");
    }
    if (!state.open) {
        Core::Error::TriggerError(__FILE__, __LINE__, "gwExternalError: Expected an open application window to run.");
        return;
    }
    state.running = true;
    while (state.running) {
        // Refresh runs before polling, so this frame's events land on a refreshed state.
        InputState::Refresh();
        SDL_Event event;
        while (SDL_PollEvent(&event) != 0) {
            HandleEvent(event);
        }
        // A close accepted during polling skips the update and the swap for the destroyed window.
        if (!state.running) {
            break;
        }
        handler->OnRealtimeUpdate();
        // Nothing stands in for waiting on the desktop compositor: the swap
        // interval already paces the loop.
        if (Renderer::IsContextAvailable() && state.window != nullptr) {
            // If Close is called from within the update, window becomes null, and this check
            // catches it.
            SDL_GL_SwapWindow(state.window);
        }
    }
}

void Close(ApplicationHandlerInterface* handler)
{
    WindowState& state = State();
    if (handler != state.handler) {
        Core::Error::TriggerError(__FILE__, __LINE__, "gwInternalError: applicationHandler changed from Open() to Close().");
    }
    // Closing an unopened or already closed window does nothing beyond the handler check.
    if (!state.open) {
        return;
    }
    TearDown();
}

void ApplyWindowProperties(const WindowProperties& properties)
{
    WindowState& state = State();
    if (state.handler == nullptr) {
        Core::Error::TriggerError(__FILE__, __LINE__, "gwInternalError: Expected to have a valid ApplicationHandler at this moment.");
        return;
    }
    if (state.window == nullptr) {
        ReportMissingWindow();
        return;
    }
    // The handler releases its GPU objects first, and CreateGraphics at the end builds them again
    // against the new context.
    DestroyGraphics();

    // Keep the window's centre where it was.
    int x = 0;
    int y = 0;
    SDL_GetWindowPosition(state.window, &x, &y);
    // Shifts by half the size change to keep the centre in place, using the size last recorded as
    // the screen size. Example: x = 100, screen width 1280 and new width 1920 give x = 100 - 320 =
    // -220.
    x -= (properties.width - Graphics::ScreenWidth()) / 2;
    y -= (properties.height - Graphics::ScreenHeight()) / 2;
    ResizeClientArea(properties.width, properties.height);
    SDL_SetWindowPosition(state.window, x, y);

    // For borderless and full screen, this puts the window back at 0,0.
    ApplyDisplayMode(properties);
    // Records the new size as the screen size once the display mode has changed.
    SetScreenSize(properties.width, properties.height);
    state.openedProperties = properties;
    ResizeClientArea(properties.width, properties.height);

    CreateGraphics(properties);
}

// Returns a reference into the shared state, which RealtimeApplication copies.
const WindowProperties& GetApplicationProperties() { return State().applicationProperties; }

// Later move and size events overwrite parts of it.
void SetApplicationProperties(const WindowProperties& properties) { State().applicationProperties = properties; }

void SetTitle(const std::string& title)
{
    // Without a window the title is dropped, not kept for the next Open.
    if (State().window != nullptr) {
        SDL_SetWindowTitle(State().window, title.c_str());
    }
}

void ShowCursor(bool visible)
{
    // Only a change is passed on, so repeated calls do not pile up.
    if (visible != State().cursorShown) {
        SDL_ShowCursor(visible ? SDL_ENABLE : SDL_DISABLE);
        State().cursorShown = visible;
    }
}

bool ShowMessageBox(const std::string& title, const std::string& message)
{
    // When the environment variable is set, the box is only logged and reported as closed with OK,
    // so runs without a user do not block.
    if (std::getenv("VELLMARA_NONINTERACTIVE") != nullptr) {
        Core::LogInternal(0, "gwInfo: Message box \"%s\": %s\n", title.c_str(), message.c_str());
        return true;
    }
    // The window, which may be null, becomes the box's parent. SDL returns 0 once the box is
    // dismissed.
    return SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_INFORMATION, title.c_str(), message.c_str(), State().window) == 0;
}

void HandleEvent(const SDL_Event& event)
{
    // Run calls this for each polled event.
    switch (event.type) {
    case SDL_WINDOWEVENT: OnWindowEvent(event.window); break;
    // A quit request from outside (the last window closing, an interrupt)
    // is a close request too, so the handler may still refuse it.
    case SDL_QUIT: OnCloseRequest(); break;
    case SDL_KEYDOWN:
    case SDL_KEYUP: OnKeyEvent(event.key); break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: OnMouseButtonEvent(event.button); break;
    case SDL_MOUSEWHEEL: OnMouseWheelEvent(event.wheel); break;
    // Coordinates are relative to the window's client area.
    case SDL_MOUSEMOTION: InputState::UpdateMousePosition(event.motion.x, event.motion.y); break;
    default: break;
    }
}

// Null while no window is open.
SDL_Window* GetSDLWindow() { return State().window; }

} // namespace Grellwick::gwImplementation::Window

namespace Grellwick::Input {

void SetMousePosition(int x, int y)
{
    SDL_Window* window = gwImplementation::Window::GetSDLWindow();
    if (window != nullptr) {
        // Moves the pointer in client-area coordinates; ignored when no window is open.
        SDL_WarpMouseInWindow(window, x, y);
    }
}

} // namespace Grellwick::Input
