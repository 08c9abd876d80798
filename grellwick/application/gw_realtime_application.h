#pragma once
// The front of the window layer: one window with an OpenGL context and the
// main loop. Only one application window can exist at a time; the window
// state is process-wide.

#include "grellwick/application/gw_application_handler.h"
#include "grellwick/application/gw_window_properties.h"
#include "grellwick/core/gw_defines.h"

#include <string>

namespace Grellwick {

// "Grellwick v" and the framework's version, built once.
const std::string& GetVersionBanner();

namespace Application {

class RealtimeApplication : public Core::Noncopyable {
public:
    // Tells the handler about the new application; opens nothing.
    explicit RealtimeApplication(ApplicationHandlerInterface* handler);
    virtual ~RealtimeApplication();

    void OpenWindow();
    // The main loop; returns when the window was closed.
    void RunWindow();
    void CloseWindow();

    // What the window was last opened, moved or resized to, or set.
    WindowProperties GetWindowProperties() const;
    // Re-creates the window state and the graphics context with the new
    // properties; every GPU object is rebuilt through the handler.
    void SetWindowProperties(const WindowProperties& properties);
    void SetWindowTitle(const std::string& title);
    void ShowMouseCursor(bool visible);
    // A modal message box with an OK button; true when it was closed with OK.
    bool ShowMessageBox(const std::string& title, const std::string& message);

private:
    ApplicationHandlerInterface* mHandler;
};

} // namespace Application
} // namespace Grellwick
