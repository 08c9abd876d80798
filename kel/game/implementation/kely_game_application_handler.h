#pragma once
// The 3D engine's hooks into the framework's window: the graphics-context
// order of every 3D module, and the other window events passed on to an
// inner handler. One process-wide instance that outlives applications.

#include "grellwick/application/gw_application_handler.h"

namespace Kelvane::kelImplementation {

class GameApplicationHandler : public Grellwick::Application::ApplicationHandlerInterface {
public:
    static GameApplicationHandler& Instance();

    void OnWindowOpen() override;
    void OnWindowClose() override;
    // The inner handler's answer, else true.
    bool OnWindowCloseRequest() override;
    // The 3D window can always be resized, whatever the inner handler says.
    bool IsWindowResizable() override { return true; }
    void OnWindowActivated() override;
    void OnWindowDeactivated() override;
    void OnRealtimeUpdate() override;
    void ReservedHookA() override;
    void ReservedHookB() override;
    void OnFilesDropped(const std::vector<std::string>& files) override;
    // The framework's properties stand.
    void GetWindowProperties(Grellwick::Application::WindowProperties& properties) override {}
    // Every 3D module's GPU objects, then the inner handler's.
    void CreateGraphicsContext() override;
    // The inner handler's first, then every 3D module's in the reverse order.
    void DestroyGraphicsContext() override;
    void OnApplicationChanged(Grellwick::Application::RealtimeApplication* application) override;

    // Not owned; may be null.
    void SetInnerHandler(Grellwick::Application::ApplicationHandlerInterface* handler) { mInnerHandler = handler; }
    Grellwick::Application::ApplicationHandlerInterface* GetInnerHandler() const { return mInnerHandler; }

private:
    GameApplicationHandler() = default;

    Grellwick::Application::ApplicationHandlerInterface* mInnerHandler = nullptr;
};

// The two orders on their own, without the inner handler.
void CreateEngineGraphicsContext();
void DestroyEngineGraphicsContext();

} // namespace Kelvane::kelImplementation
