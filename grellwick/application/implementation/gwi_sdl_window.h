#pragma once
// The window layer on SDL2: one window, its OpenGL context, the main loop and
// the translation of SDL events into window hooks and keyboard and mouse
// state. All state is process-wide; main thread only.

#include "grellwick/application/gw_application_handler.h"
#include "grellwick/application/gw_window_properties.h"

#include <SDL.h>

#include <string>

namespace Grellwick::gwImplementation::Window {

void Open(Application::ApplicationHandlerInterface* handler);
void Run(Application::ApplicationHandlerInterface* handler);
void Close(Application::ApplicationHandlerInterface* handler);

// Destroys and rebuilds the graphics context around a change of size, mode or
// vertical sync; the window itself stays.
void ApplyWindowProperties(const Application::WindowProperties& properties);

const Application::WindowProperties& GetApplicationProperties();
void SetApplicationProperties(const Application::WindowProperties& properties);

void SetTitle(const std::string& title);
void ShowCursor(bool visible);
// With the environment variable VELLMARA_NONINTERACTIVE set there is no one
// to answer a box, so the message is logged instead and counts as answered.
bool ShowMessageBox(const std::string& title, const std::string& message);

// One event, handled as the main loop handles it.
void HandleEvent(const SDL_Event& event);

// Null while no window is open.
SDL_Window* GetSDLWindow();

} // namespace Grellwick::gwImplementation::Window
