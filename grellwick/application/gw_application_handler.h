#pragma once
// The window layer's hooks into the program. The program's handler decides
// what a frame is; the base versions do nothing unless noted.

#include "grellwick/application/gw_window_properties.h"

#include <string>
#include <vector>

namespace Grellwick::Application {

class RealtimeApplication;

class ApplicationHandlerInterface {
public:
    virtual ~ApplicationHandlerInterface() = 0;

    // At the end of opening, after the graphics context exists.
    virtual void OnWindowOpen() {}
    // While the window is being destroyed, before the main loop is told to end.
    virtual void OnWindowClose() {}
    // The user asked to close the window; false keeps it open.
    virtual bool OnWindowCloseRequest() { return true; }
    virtual bool IsWindowResizable() { return true; }
    // The client area changed size; the handler may change the values, and
    // the window is then resized to them. The base stores them as the screen
    // size of the 2D graphics and sets the viewport when a context is current.
    virtual void OnWindowResize(uint16& width, uint16& height);
    virtual void OnWindowActivated() {}
    virtual void OnWindowDeactivated() {}
    // Once per main-loop iteration: the whole frame runs here.
    virtual void OnRealtimeUpdate() {}
    virtual void ReservedHookA() {}
    virtual void ReservedHookB() {}
    // Never raised: the window does not accept dropped files.
    virtual void OnFilesDropped(const std::vector<std::string>& files) {}
    // Called with the defaults when the window opens.
    virtual void GetWindowProperties(WindowProperties& properties) {}
    // After the OpenGL context and the renderer exist (at opening and after
    // every re-creation): GPU objects are (re)built here.
    virtual void CreateGraphicsContext() {}
    // Before the OpenGL context is destroyed, while it is still current.
    virtual void DestroyGraphicsContext() {}
    // The application that took this handler, or null when it went away.
    virtual void OnApplicationChanged(RealtimeApplication* application) {}
};

} // namespace Grellwick::Application
