/*
 * Connects the window layer's callbacks to the game. Each realtime update measures and clamps the
 * frame time from a replaceable clock, polls input devices and passes control to
 * GameScene::PerformSceneChanges. A close request only marks the game. The window is closed after
 * a frame in which the mark is seen. Window and graphics-context hooks are passed to an optional
 * secondary handler, brought up before it and torn down after it.
 */
#include "grellwick/game/implementation/gwi_game_application_handler.h"

#include "grellwick/audio/gw_audio_manager.h"
#include "grellwick/core/gw_error.h"
#include "grellwick/core/gw_logger.h"
#include "grellwick/game/gw_game_application.h"
#include "grellwick/game/gw_game_scene.h"
#include "grellwick/graphics/gw_render_target.h"
#include "grellwick/graphics/gw_text.h"
#include "grellwick/graphics/gw_texture_manager.h"
#include "grellwick/system/gw_input_device_manager.h"

#include <algorithm>

namespace Grellwick::gwImplementation {

FrameClockInterface::~FrameClockInterface() = default;

double GameApplicationHandler::SystemFrameClock::MeasureFrame()
{
    mTimer.Update();
    return mTimer.GetDeltaTime();
}

GameApplicationHandler& GameApplicationHandler::Instance()
{
    // A function-local static, built on first use.
    static GameApplicationHandler handler;
    return handler;
}

// The process clock is the default until SetFrameClock replaces it.
GameApplicationHandler::GameApplicationHandler() : mFrameClock(&mSystemClock) {}

void GameApplicationHandler::SetFrameClock(FrameClockInterface* clock) { mFrameClock = clock != nullptr ? clock : &mSystemClock; }

void GameApplicationHandler::OnWindowOpen()
{
    // A missing application is reported, but start-up carries on.
    if (mApplication == nullptr) {
        Core::Error::TriggerError(__FILE__, __LINE__, "gwInternalError: Game Application has not been set before OnWindowOpen().");
    }
    // The clocks are reset first, so the first frame measures from the window opening and not from
    // process start.
    System::ResetGlobalClock();
    mFrameClock->Reset();
    Audio::theAudioManager.StartAudioThread();
    System::InputDeviceManager::CreateDevices();
    if (mSecondaryHandler != nullptr) {
        mSecondaryHandler->OnWindowOpen();
    }
}

void GameApplicationHandler::OnWindowClose()
{
    // Teardown runs in the reverse order of OnWindowOpen: the secondary handler first, then input
    // devices, then audio.
    if (mSecondaryHandler != nullptr) {
        mSecondaryHandler->OnWindowClose();
    }
    System::InputDeviceManager::DestroyDevices();
    Audio::theAudioManager.StopAudioThread();
}

bool GameApplicationHandler::OnWindowCloseRequest()
{
    // A secondary handler can veto the close by returning false. Returning false here always keeps
    // the window open for now, and OnRealtimeUpdate closes it after the frame.
    if (mSecondaryHandler == nullptr || mSecondaryHandler->OnWindowCloseRequest()) {
        Game::GameApplication::MarkForClose();
    }
    return false;
}

void GameApplicationHandler::OnWindowActivated()
{
    if (mSecondaryHandler != nullptr) {
        mSecondaryHandler->OnWindowActivated();
    }
}

void GameApplicationHandler::OnWindowDeactivated()
{
    if (mSecondaryHandler != nullptr) {
        mSecondaryHandler->OnWindowDeactivated();
    }
}

void GameApplicationHandler::ReservedHookA()
{
    if (mSecondaryHandler != nullptr) {
        mSecondaryHandler->ReservedHookA();
    }
}

void GameApplicationHandler::ReservedHookB()
{
    if (mSecondaryHandler != nullptr) {
        mSecondaryHandler->ReservedHookB();
    }
}

void GameApplicationHandler::OnFilesDropped(const std::vector<std::string>& files)
{
    if (mSecondaryHandler != nullptr) {
        mSecondaryHandler->OnFilesDropped(files);
    }
}

void GameApplicationHandler::OnApplicationChanged(Application::RealtimeApplication* application)
{
    if (mSecondaryHandler != nullptr) {
        mSecondaryHandler->OnApplicationChanged(application);
    }
}

void GameApplicationHandler::OnRealtimeUpdate()
{
    if (mApplication == nullptr) {
        Core::Error::TriggerError(__FILE__, __LINE__, "gwInternalError: Game Application has not been set before OnRealtimeUpdate().");
    }
    // The secondary handler updates before the game frame.
    if (mSecondaryHandler != nullptr) {
        mSecondaryHandler->OnRealtimeUpdate();
    }
    PerformFrame();
    // The check is made after the frame, so the scene's own close in PerformFrame has already run.
    if (Game::GameApplication::IsMarkedForClose() && mApplication != nullptr) {
        Core::LogInternal(3, "gwInfo: GameApplication marked for close, closing application window.\n");
        mApplication->CloseWindow();
    }
}

void GameApplicationHandler::PerformFrame()
{
    // For example, a 0.35 s stall is counted as 0.1 s. With 0.01 s steps that allows 10 steps of
    // time, of which 5 run at once.
    const float deltaTime = std::min(static_cast<float>(mFrameClock->MeasureFrame()), sMaximumFrameTime);
    System::InputDeviceManager::UpdateDevices();
    Game::GameScene::PerformSceneChanges(deltaTime);
}

void GameApplicationHandler::CreateGraphicsContext()
{
    // Textures come first, then render targets and texts, which may draw with them. Destruction
    // reverses this order.
    Graphics::theTextureManager.CreateGraphicsContext();
    Graphics::RenderTarget::CreateAllGraphicsContexts();
    Graphics::Text::RecreateAllTexts();
    if (mSecondaryHandler != nullptr) {
        mSecondaryHandler->CreateGraphicsContext();
    }
}

void GameApplicationHandler::DestroyGraphicsContext()
{
    if (mSecondaryHandler != nullptr) {
        mSecondaryHandler->DestroyGraphicsContext();
    }
    Graphics::Text::ReleaseAllTexts();
    Graphics::RenderTarget::DestroyAllGraphicsContexts();
    Graphics::theTextureManager.DestroyGraphicsContext();
}

} // namespace Grellwick::gwImplementation
