/*
 * Shows or hides the application's cursor from the frame loop. Adding the entity hides it and
 * removing it shows it. Each update either brings the cursor back when the mouse moves or counts
 * the idle seconds down until it hides again.
 */
#include "source/game_client/entities_2d/mouse_hiding_entity.h"

#include "grellwick/system/gw_input_state.h"

namespace Vellmara::GameClient {

namespace {

constexpr float kIdleTime = 2.0f; // seconds

} // namespace

MouseHidingEntity::MouseHidingEntity(Grellwick::Application::RealtimeApplication& application)
    : Entity("MouseHidingEntity"), mApplication(application), mIdleCountdown(kIdleTime)
{
}

void MouseHidingEntity::OnAdd() { mApplication.ShowMouseCursor(false); }

void MouseHidingEntity::OnRemove() { mApplication.ShowMouseCursor(true); }

void MouseHidingEntity::OnUpdate(float deltaTime)
{
    Entity::OnUpdate(deltaTime);
    int dx = 0;
    int dy = 0;
    if (Grellwick::Input::InputState::HasMouseMoved(dx, dy)) {
        mApplication.ShowMouseCursor(true);
        mIdleCountdown = kIdleTime;
    }
    // Once negative the countdown stays so until the mouse moves again.
    if (mIdleCountdown >= 0.0f) {
        // With deltaTime 0.5 the countdown runs 2.0, 1.5, 1.0, 0.5, 0.0, -0.5. The hide call
        // happens only on the frame that crosses below zero, so once per idle spell.
        mIdleCountdown -= deltaTime;
        if (mIdleCountdown < 0.0f) {
            mApplication.ShowMouseCursor(false);
        }
    }
}

} // namespace Vellmara::GameClient
