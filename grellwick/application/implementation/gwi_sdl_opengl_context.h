#pragma once
// Creation of the window's OpenGL context on SDL2: core 3.2, then
// compatibility 3.2, then ES 2.0, then whatever legacy context the driver
// gives. The renderer's legacy and embedded-profile flags follow the result.

#include "grellwick/application/gw_window_properties.h"

#include <SDL.h>

namespace Grellwick::gwImplementation {

enum class ContextKind { Core, Compatibility, Embedded, Legacy };

// Null after a report when not even a legacy context could be made, or when
// its OpenGL entry points could not be loaded.
SDL_GLContext CreateOpenGLContext(SDL_Window* window, const Application::WindowProperties& properties);
void DestroyOpenGLContext(SDL_GLContext context);

// The kind of the context made last.
ContextKind GetContextKind();

// Test seam: the chain starts at this kind, so that each later path can be
// exercised on a driver that offers every kind. Core unless a test changes it.
void SetFirstContextAttempt(ContextKind kind);

} // namespace Grellwick::gwImplementation
