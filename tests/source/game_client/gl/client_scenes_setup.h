#pragma once
// The client's scenes as a test starts and ends them in a window that is
// already open: the default settings with the effects that the software
// renderer draws slowly switched off, the interface sprite sheets, local
// practice on the racetrack "default", no keys down, and the scene manager;
// at the end everything that outlives a scene (the manager, the session's
// phase and next racetrack, the switches, keys and settings) back as it was.
// And the tap of a key as the player gives it.

#include "grellwick/game/gw_game_scene.h"
#include "grellwick/graphics/gw_sprite_manager.h"
#include "grellwick/system/gw_input_state.h"
#include "source/core/command_line.h"
#include "source/core/game_settings.h"
#include "source/game_client/scenes/base_3d_scene.h"
#include "source/game_client/scenes/scene_manager.h"
#include "source/game_state/race_session_state.h"

#include <gtest/gtest.h>

#include <functional>
#include <utility>

namespace VellmaraTest {

// Reads the sprite sheets from "data/interface/" of the working folder.
inline void StartClientScenes()
{
    namespace InputState = Grellwick::Input::InputState;
    Vellmara::GetSettings() = Vellmara::GameSettings();
    Vellmara::GetSettings().SetDefaults();
    for (const char* effect : {"show_shadows", "show_bloom", "show_ao"}) {
        Vellmara::GetSettings().SetBoolean(effect, false);
    }
    Vellmara::GetSettings().SetInteger("super_sampling", 1);
    for (const auto& [sheet, file] : {std::pair{"interface_sheet", "data/interface/interface_sheet.json"},
                                      std::pair{"hud_sheet", "data/interface/heads_up_display.json"}}) {
        if (Grellwick::Graphics::SpriteManager::GetSpriteSheet(sheet) == nullptr) {
            ASSERT_TRUE(Grellwick::Graphics::SpriteManager::LoadSpriteSheetFromFile(sheet, file));
        }
    }
    Vellmara::GameState::RaceSessionState::SetRacetrackName("default");
    Vellmara::GameClient::SetClientMode(0);
    Vellmara::SetCommandLineTrack("");
    InputState::ClearAllKeys();
    InputState::Refresh();
    Vellmara::GameClient::SceneManager::Create();
}

inline void EndClientScenes()
{
    namespace InputState = Grellwick::Input::InputState;
    namespace SceneManager = Vellmara::GameClient::SceneManager;
    namespace RaceSessionState = Vellmara::GameState::RaceSessionState;
    Grellwick::Game::GameScene* current = Grellwick::Game::GameScene::GetCurrentScene();
    if (current != nullptr) {
        current->OnClose();
    }
    if (SceneManager::IsCreated()) {
        SceneManager::Destroy();
    }
    Vellmara::GameClient::ResetDevelopmentSwitches();
    RaceSessionState::SetPhase(Vellmara::GameState::RaceSessionPhase::Waiting);
    RaceSessionState::SetNextRacetrackName("");
    Vellmara::GameClient::SetClientMode(0);
    InputState::ClearAllKeys();
    InputState::Refresh();
    Vellmara::GetSettings() = Vellmara::GameSettings();
}

// The key goes down for one frame and comes up in the next.
inline void TapKey(Grellwick::Input::Key key, const std::function<void()>& frame)
{
    namespace InputState = Grellwick::Input::InputState;
    InputState::Refresh();
    InputState::SetKeyDown(key);
    frame();
    InputState::Refresh();
    InputState::SetKeyUp(key);
    frame();
    InputState::Refresh();
}

} // namespace VellmaraTest
