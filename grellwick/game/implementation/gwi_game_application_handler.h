#pragma once
// The window layer's handler behind every game application: it measures each
// frame, polls the controllers, performs scene changes and runs the current
// scene, and passes the window's hooks on to a secondary handler (the 3D
// engine's) when there is one. One process-wide instance.

#include "grellwick/application/gw_application_handler.h"
#include "grellwick/application/gw_window_properties.h"
#include "grellwick/system/gw_timer.h"

namespace Grellwick::Game {
class GameApplication;
}

namespace Grellwick::gwImplementation {

// Where the frame takes its elapsed time from: the process clock, unless a
// test puts a clock of its own in place to drive frames exactly.
class FrameClockInterface {
public:
    virtual ~FrameClockInterface() = 0;
    // Measuring starts over now.
    virtual void Reset() = 0;
    // Seconds since the previous call or Reset.
    virtual double MeasureFrame() = 0;
};

class GameApplicationHandler : public Application::ApplicationHandlerInterface {
public:
    // A frame counts as at most this many seconds, so a long stall does not
    // turn into a burst of catching up.
    static constexpr float sMaximumFrameTime = 0.1f;

    static GameApplicationHandler& Instance();

    void OnWindowOpen() override;
    void OnWindowClose() override;
    // Only marks the game for closing; the window closes after the frame.
    bool OnWindowCloseRequest() override;
    bool IsWindowResizable() override { return mResizable; }
    void OnWindowActivated() override;
    void OnWindowDeactivated() override;
    void OnRealtimeUpdate() override;
    void ReservedHookA() override;
    void ReservedHookB() override;
    void OnFilesDropped(const std::vector<std::string>& files) override;
    void GetWindowProperties(Application::WindowProperties& properties) override { properties = mWindowProperties; }
    void CreateGraphicsContext() override;
    void DestroyGraphicsContext() override;
    void OnApplicationChanged(Application::RealtimeApplication* application) override;

    // The frame without the application's part: measures and clamps the
    // elapsed time, polls the controllers, changes scenes and runs the
    // current scene.
    void PerformFrame();

    Game::GameApplication* GetApplication() const { return mApplication; }
    void SetApplication(Game::GameApplication* application) { mApplication = application; }
    void SetSecondaryHandler(Application::ApplicationHandlerInterface* handler) { mSecondaryHandler = handler; }
    void SetWindowProperties(const Application::WindowProperties& properties) { mWindowProperties = properties; }
    void SetResizable(bool resizable) { mResizable = resizable; }
    // Not owned; null puts the process clock back.
    void SetFrameClock(FrameClockInterface* clock);

private:
    class SystemFrameClock : public FrameClockInterface {
    public:
        void Reset() override { mTimer.Reset(); }
        double MeasureFrame() override;

    private:
        System::Timer mTimer;
    };

    GameApplicationHandler();

    Game::GameApplication* mApplication = nullptr;
    // Not owned.
    Application::ApplicationHandlerInterface* mSecondaryHandler = nullptr;
    SystemFrameClock mSystemClock;
    FrameClockInterface* mFrameClock;
    Application::WindowProperties mWindowProperties;
    bool mResizable = false;
};

} // namespace Grellwick::gwImplementation
