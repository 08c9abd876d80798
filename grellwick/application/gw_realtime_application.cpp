/*
 * Builds the framework's version banner and implements RealtimeApplication as a thin front over
 * the process-wide window functions in gwImplementation::Window. Each open, run and close call
 * passes on the handler given at construction. The handler learns of the application at
 * construction and of its end at destruction, but the window itself opens only through OpenWindow.
 * ApplicationHandlerInterface's default resize reaction records the screen size and sets the GL
 * viewport.
 */
#include "grellwick/application/gw_realtime_application.h"

#include "grellwick/application/implementation/gwi_sdl_window.h"
#include "grellwick/graphics/gw_screen.h"

#include <GL/glew.h>
#include <SDL.h>

namespace Grellwick {

namespace {

constexpr int kVersionMajor = 0;
constexpr int kVersionMinor = 4;
constexpr int kVersionPatch = 2;
constexpr const char* kVersionSuffix = "";

} // namespace

const std::string& GetVersionBanner()
{
    // Built on the first call only. With the constants above, the text begins "Grellwick v0.4.2"
    // and the suffix is appended after it.
    static const std::string sVersionBanner = "Grellwick v" + std::to_string(kVersionMajor) + "." +
                                              std::to_string(kVersionMinor) + "." + std::to_string(kVersionPatch) +
                                              kVersionSuffix;
    return sVersionBanner;
}

namespace Application {

ApplicationHandlerInterface::~ApplicationHandlerInterface() = default;

void ApplicationHandlerInterface::OnWindowResize(uint16& width, uint16& height)
{
    gwImplementation::SetScreenSize(width, height);
    // The first resize is reported from the window's placement before any context exists.
    // glViewport needs a current context, so it is skipped then.
    if (SDL_GL_GetCurrentContext() != nullptr) {
        glViewport(0, 0, width, height);
    }
}

RealtimeApplication::RealtimeApplication(ApplicationHandlerInterface* handler) : mHandler(handler)
{
    // handler must be non-null, since it is dereferenced here and in the destructor.
    mHandler->OnApplicationChanged(this);
}

// Only the handler is told; an open window is not closed here.
RealtimeApplication::~RealtimeApplication() { mHandler->OnApplicationChanged(nullptr); }

void RealtimeApplication::OpenWindow() { gwImplementation::Window::Open(mHandler); }
void RealtimeApplication::RunWindow() { gwImplementation::Window::Run(mHandler); }
void RealtimeApplication::CloseWindow() { gwImplementation::Window::Close(mHandler); }

WindowProperties RealtimeApplication::GetWindowProperties() const { return gwImplementation::Window::GetApplicationProperties(); }

void RealtimeApplication::SetWindowProperties(const WindowProperties& properties)
{
    gwImplementation::Window::SetApplicationProperties(properties);
    // Stored first, so GetWindowProperties already returns the new values. The apply step then
    // destroys and re-creates the graphics context.
    gwImplementation::Window::ApplyWindowProperties(properties);
}

void RealtimeApplication::SetWindowTitle(const std::string& title) { gwImplementation::Window::SetTitle(title); }
void RealtimeApplication::ShowMouseCursor(bool visible) { gwImplementation::Window::ShowCursor(visible); }

bool RealtimeApplication::ShowMessageBox(const std::string& title, const std::string& message)
{
    return gwImplementation::Window::ShowMessageBox(title, message);
}

} // namespace Application
} // namespace Grellwick
