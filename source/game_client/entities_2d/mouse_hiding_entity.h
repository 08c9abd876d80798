#pragma once
// Hides the mouse cursor while the mouse is idle: hidden when added, shown at
// once when the mouse moves and hidden again two seconds after the last
// movement; shown when the entity is removed from its manager.

#include "grellwick/application/gw_realtime_application.h"
#include "grellwick/game/gw_entity.h"

namespace Vellmara::GameClient {

class MouseHidingEntity : public Grellwick::Game::Entity {
public:
    // The cursor is the application window's; the application must outlive
    // the entity.
    explicit MouseHidingEntity(Grellwick::Application::RealtimeApplication& application);

    void OnAdd() override;
    void OnRemove() override;
    // Seconds since the previous frame.
    void OnUpdate(float deltaTime) override;

private:
    Grellwick::Application::RealtimeApplication& mApplication;
    // Seconds until the cursor hides; negative once it is hidden.
    float mIdleCountdown;
};

} // namespace Vellmara::GameClient
