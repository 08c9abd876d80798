// SDL2, which only the client's window, input and message boxes use, is
// opened on the first call of one of these functions (see
// gwi_client_library.h). Every SDL function the program calls needs its line
// here: the program is not linked with the library.
#include "grellwick/system/implementation/gwi_client_library.h"

#include <SDL2/SDL.h>

// Every wrapper below passes this macro the library file name, the soname of the SDL2 runtime,
// together with the SDL function to fetch. The result is called with that function's own
// arguments.
#define GWI_SDL_FUNCTION(function) GWI_CLIENT_LIBRARY_FUNCTION("libSDL2-2.0.so.0", function)

extern "C" {

// Each definition keeps SDL's exact name and signature with C linkage, so the program's SDL calls
// bind to it. It forwards its arguments unchanged and returns what the library returns. Mouse
// capture lets the window keep receiving mouse events outside its bounds.
int SDL_CaptureMouse(SDL_bool enabled) { return GWI_SDL_FUNCTION(SDL_CaptureMouse)(enabled); }
SDL_Window* SDL_CreateWindow(const char* title, int x, int y, int w, int h, Uint32 flags)
{
    return GWI_SDL_FUNCTION(SDL_CreateWindow)(title, x, y, w, h, flags);
}
// Returning the result of a void call is valid C++, and it keeps every wrapper in the same shape.
void SDL_DestroyWindow(SDL_Window* window) { return GWI_SDL_FUNCTION(SDL_DestroyWindow)(window); }
SDL_GLContext SDL_GL_CreateContext(SDL_Window* window) { return GWI_SDL_FUNCTION(SDL_GL_CreateContext)(window); }
void SDL_GL_DeleteContext(SDL_GLContext context) { return GWI_SDL_FUNCTION(SDL_GL_DeleteContext)(context); }
// Null when no context is current. The application's default resize handler relies on this before
// the first context exists.
SDL_GLContext SDL_GL_GetCurrentContext() { return GWI_SDL_FUNCTION(SDL_GL_GetCurrentContext)(); }
int SDL_GL_MakeCurrent(SDL_Window* window, SDL_GLContext context)
{
    return GWI_SDL_FUNCTION(SDL_GL_MakeCurrent)(window, context);
}
// Sets every GL attribute back to SDL's defaults. The context code calls it before each creation
// attempt, so settings from a failed attempt do not carry into the next.
void SDL_GL_ResetAttributes() { return GWI_SDL_FUNCTION(SDL_GL_ResetAttributes)(); }
int SDL_GL_SetAttribute(SDL_GLattr attr, int value) { return GWI_SDL_FUNCTION(SDL_GL_SetAttribute)(attr, value); }
// Returns 0 on success. An interval the driver does not support gives a negative value.
int SDL_GL_SetSwapInterval(int interval) { return GWI_SDL_FUNCTION(SDL_GL_SetSwapInterval)(interval); }
void SDL_GL_SwapWindow(SDL_Window* window) { return GWI_SDL_FUNCTION(SDL_GL_SwapWindow)(window); }
void SDL_GameControllerClose(SDL_GameController* gamecontroller)
{
    return GWI_SDL_FUNCTION(SDL_GameControllerClose)(gamecontroller);
}
SDL_bool SDL_GameControllerGetAttached(SDL_GameController* gamecontroller)
{
    return GWI_SDL_FUNCTION(SDL_GameControllerGetAttached)(gamecontroller);
}
Sint16 SDL_GameControllerGetAxis(SDL_GameController* gamecontroller, SDL_GameControllerAxis axis)
{
    return GWI_SDL_FUNCTION(SDL_GameControllerGetAxis)(gamecontroller, axis);
}
Uint8 SDL_GameControllerGetButton(SDL_GameController* gamecontroller, SDL_GameControllerButton button)
{
    return GWI_SDL_FUNCTION(SDL_GameControllerGetButton)(gamecontroller, button);
}
SDL_GameController* SDL_GameControllerOpen(int joystick_index)
{
    return GWI_SDL_FUNCTION(SDL_GameControllerOpen)(joystick_index);
}
// SDL allocates the returned text, and it is released with SDL_free below, so both functions must
// come from the same library.
char* SDL_GetClipboardText() { return GWI_SDL_FUNCTION(SDL_GetClipboardText)(); }
// Null when no mode fits. The window code then keeps the mode it asked for.
SDL_DisplayMode* SDL_GetClosestDisplayMode(int displayIndex, const SDL_DisplayMode* mode, SDL_DisplayMode* closest)
{
    return GWI_SDL_FUNCTION(SDL_GetClosestDisplayMode)(displayIndex, mode, closest);
}
int SDL_GetCurrentDisplayMode(int displayIndex, SDL_DisplayMode* mode)
{
    return GWI_SDL_FUNCTION(SDL_GetCurrentDisplayMode)(displayIndex, mode);
}
int SDL_GetDisplayBounds(int displayIndex, SDL_Rect* rect)
{
    return GWI_SDL_FUNCTION(SDL_GetDisplayBounds)(displayIndex, rect);
}
int SDL_GetDisplayDPI(int displayIndex, float* ddpi, float* hdpi, float* vdpi)
{
    return GWI_SDL_FUNCTION(SDL_GetDisplayDPI)(displayIndex, ddpi, hdpi, vdpi);
}
// The message of the last SDL failure, which the window and context code print in their reports.
const char* SDL_GetError() { return GWI_SDL_FUNCTION(SDL_GetError)(); }
int SDL_GetWindowBordersSize(SDL_Window* window, int* top, int* left, int* bottom, int* right)
{
    return GWI_SDL_FUNCTION(SDL_GetWindowBordersSize)(window, top, left, bottom, right);
}
// The full-screen test masks these flags with SDL_WINDOW_FULLSCREEN.
Uint32 SDL_GetWindowFlags(SDL_Window* window) { return GWI_SDL_FUNCTION(SDL_GetWindowFlags)(window); }
Uint32 SDL_GetWindowID(SDL_Window* window) { return GWI_SDL_FUNCTION(SDL_GetWindowID)(window); }
void SDL_GetWindowPosition(SDL_Window* window, int* x, int* y)
{
    return GWI_SDL_FUNCTION(SDL_GetWindowPosition)(window, x, y);
}
void SDL_GetWindowSize(SDL_Window* window, int* w, int* h) { return GWI_SDL_FUNCTION(SDL_GetWindowSize)(window, w, h); }
// Paired with SDL_QuitSubSystem below. The window code starts video when it opens and quits it on
// teardown or after a failed creation.
int SDL_InitSubSystem(Uint32 flags) { return GWI_SDL_FUNCTION(SDL_InitSubSystem)(flags); }
SDL_bool SDL_IsGameController(int joystick_index) { return GWI_SDL_FUNCTION(SDL_IsGameController)(joystick_index); }
void SDL_JoystickClose(SDL_Joystick* joystick) { return GWI_SDL_FUNCTION(SDL_JoystickClose)(joystick); }
SDL_bool SDL_JoystickGetAttached(SDL_Joystick* joystick) { return GWI_SDL_FUNCTION(SDL_JoystickGetAttached)(joystick); }
Sint16 SDL_JoystickGetAxis(SDL_Joystick* joystick, int axis)
{
    return GWI_SDL_FUNCTION(SDL_JoystickGetAxis)(joystick, axis);
}
Uint8 SDL_JoystickGetButton(SDL_Joystick* joystick, int button)
{
    return GWI_SDL_FUNCTION(SDL_JoystickGetButton)(joystick, button);
}
SDL_JoystickID SDL_JoystickGetDeviceInstanceID(int device_index)
{
    return GWI_SDL_FUNCTION(SDL_JoystickGetDeviceInstanceID)(device_index);
}
SDL_JoystickGUID SDL_JoystickGetGUID(SDL_Joystick* joystick) { return GWI_SDL_FUNCTION(SDL_JoystickGetGUID)(joystick); }
// Writes a text form of the GUID into the caller's buffer of cbGUID bytes.
void SDL_JoystickGetGUIDString(SDL_JoystickGUID guid, char* pszGUID, int cbGUID)
{
    return GWI_SDL_FUNCTION(SDL_JoystickGetGUIDString)(guid, pszGUID, cbGUID);
}
SDL_bool SDL_JoystickHasRumble(SDL_Joystick* joystick) { return GWI_SDL_FUNCTION(SDL_JoystickHasRumble)(joystick); }
SDL_JoystickID SDL_JoystickInstanceID(SDL_Joystick* joystick)
{
    return GWI_SDL_FUNCTION(SDL_JoystickInstanceID)(joystick);
}
const char* SDL_JoystickName(SDL_Joystick* joystick) { return GWI_SDL_FUNCTION(SDL_JoystickName)(joystick); }
const char* SDL_JoystickNameForIndex(int device_index)
{
    return GWI_SDL_FUNCTION(SDL_JoystickNameForIndex)(device_index);
}
int SDL_JoystickNumAxes(SDL_Joystick* joystick) { return GWI_SDL_FUNCTION(SDL_JoystickNumAxes)(joystick); }
int SDL_JoystickNumButtons(SDL_Joystick* joystick) { return GWI_SDL_FUNCTION(SDL_JoystickNumButtons)(joystick); }
int SDL_JoystickNumHats(SDL_Joystick* joystick) { return GWI_SDL_FUNCTION(SDL_JoystickNumHats)(joystick); }
SDL_Joystick* SDL_JoystickOpen(int device_index) { return GWI_SDL_FUNCTION(SDL_JoystickOpen)(device_index); }
void SDL_JoystickUpdate() { return GWI_SDL_FUNCTION(SDL_JoystickUpdate)(); }
int SDL_NumJoysticks() { return GWI_SDL_FUNCTION(SDL_NumJoysticks)(); }
// Returns 1 and fills event while events are pending, and 0 when the queue is empty. The main loop
// drains the queue each frame.
int SDL_PollEvent(SDL_Event* event) { return GWI_SDL_FUNCTION(SDL_PollEvent)(event); }
void SDL_QuitSubSystem(Uint32 flags) { return GWI_SDL_FUNCTION(SDL_QuitSubSystem)(flags); }
int SDL_SetClipboardText(const char* text) { return GWI_SDL_FUNCTION(SDL_SetClipboardText)(text); }
// The window code sets its hint here before starting video.
SDL_bool SDL_SetHint(const char* name, const char* value) { return GWI_SDL_FUNCTION(SDL_SetHint)(name, value); }
void SDL_SetWindowBordered(SDL_Window* window, SDL_bool bordered)
{
    return GWI_SDL_FUNCTION(SDL_SetWindowBordered)(window, bordered);
}
// Chooses the mode used while the window is in exclusive full screen; it does not switch by
// itself.
int SDL_SetWindowDisplayMode(SDL_Window* window, const SDL_DisplayMode* mode)
{
    return GWI_SDL_FUNCTION(SDL_SetWindowDisplayMode)(window, mode);
}
// Takes SDL_WINDOW_FULLSCREEN, SDL_WINDOW_FULLSCREEN_DESKTOP or 0, and returns 0 on success.
int SDL_SetWindowFullscreen(SDL_Window* window, Uint32 flags)
{
    return GWI_SDL_FUNCTION(SDL_SetWindowFullscreen)(window, flags);
}
void SDL_SetWindowPosition(SDL_Window* window, int x, int y)
{
    return GWI_SDL_FUNCTION(SDL_SetWindowPosition)(window, x, y);
}
void SDL_SetWindowResizable(SDL_Window* window, SDL_bool resizable)
{
    return GWI_SDL_FUNCTION(SDL_SetWindowResizable)(window, resizable);
}
void SDL_SetWindowSize(SDL_Window* window, int w, int h) { return GWI_SDL_FUNCTION(SDL_SetWindowSize)(window, w, h); }
void SDL_SetWindowTitle(SDL_Window* window, const char* title)
{
    return GWI_SDL_FUNCTION(SDL_SetWindowTitle)(window, title);
}
// Takes SDL_ENABLE, SDL_DISABLE or SDL_QUERY and returns the resulting state, or a negative value
// on error.
int SDL_ShowCursor(int toggle) { return GWI_SDL_FUNCTION(SDL_ShowCursor)(toggle); }
// Returns 0 after the box is dismissed and a negative value when it could not be shown. window may
// be null for a box without a parent.
int SDL_ShowSimpleMessageBox(Uint32 flags, const char* title, const char* message, SDL_Window* window)
{
    return GWI_SDL_FUNCTION(SDL_ShowSimpleMessageBox)(flags, title, message, window);
}
void SDL_ShowWindow(SDL_Window* window) { return GWI_SDL_FUNCTION(SDL_ShowWindow)(window); }
// Coordinates are relative to the window's client area.
void SDL_WarpMouseInWindow(SDL_Window* window, int x, int y)
{
    return GWI_SDL_FUNCTION(SDL_WarpMouseInWindow)(window, x, y);
}
// Releases memory that SDL handed out, such as clipboard text.
void SDL_free(void* mem) { return GWI_SDL_FUNCTION(SDL_free)(mem); }

} // extern "C"
