/*
 * Owns the client's scenes in a single process-wide list that Create fills and Destroy empties,
 * indexed by the integer value of SceneId. ChangeToScene, GetScene and Quit all go through
 * CheckCreated, and the first two also go through FindScene. When the list is missing or the
 * identifier is out of range, they report through TriggerError and do nothing. The client mode is
 * a separate plain integer that the scenes read.
 */
#include "source/game_client/scenes/scene_manager.h"

#include "grellwick/game/gw_game_application.h"
#include "source/game_client/scenes/next_level_scene.h"
#include "source/game_client/scenes/racing_scene.h"
#include "source/game_client/scenes/title_scene.h"

namespace Vellmara::GameClient {

namespace {

using Grellwick::Core::Error::TriggerError;

// Set by the title's Practice button before the racing scene opens; read through GetClientMode.
int sClientMode = 0;

// Null until Create and after Destroy. A plain pointer: the scenes go in
// Destroy, while the engine still exists, never with the static objects at exit.
SceneManager::SceneList* theSceneManager = nullptr;

// The file and line passed in are those of the function in this file that asked, so the report
// names that call site.
bool CheckCreated(const char* file, int line)
{
    if (theSceneManager == nullptr) {
        TriggerError(file, line, "Expected theSceneManager to be created and valid before ChangeToScene is called.");
        return false;
    }
    return true;
}

// The scene of a valid identifier, else null after a report.
Base3dScene* FindScene(const SceneId& sceneIdentifier, const char* file, int line)
{
    if (!CheckCreated(file, line)) {
        return nullptr;
    }
    // For example, SceneId::NextLevelScene is 2. With the default three scenes, 2 < 3 and the
    // scene is returned; after Create was given only two scenes, 2 >= 2 and the call reports and
    // returns null.
    const int index = static_cast<int>(sceneIdentifier);
    if (index < 0) {
        TriggerError(file, line, "Expected a valid sceneIdentifier, below zero is out of range.");
        return nullptr;
    }
    if (static_cast<size_t>(index) >= theSceneManager->size()) {
        TriggerError(file, line, "Expected a valid sceneIdentifier, out of range.  Was the scene added to manager?");
        return nullptr;
    }
    return (*theSceneManager)[static_cast<size_t>(index)].get();
}

} // namespace

void SetClientMode(int mode) { sClientMode = mode; }
int GetClientMode() { return sClientMode; }

void ChangeToScene(const SceneId& sceneIdentifier)
{
    if (Base3dScene* scene = FindScene(sceneIdentifier, __FILE__, __LINE__)) {
        Grellwick::Game::GameScene::ChangeToScene(*scene);
    }
}

namespace SceneManager {

void Create()
{
    // Pushed in SceneId order (0, 1, 2), because FindScene uses the identifier as the index.
    SceneList scenes;
    scenes.push_back(std::make_unique<GameClient::TitleScene>());
    scenes.push_back(std::make_unique<GameClient::RacingScene>());
    scenes.push_back(std::make_unique<GameClient::NextLevelScene>());
    Create(std::move(scenes));
}

void Create(SceneList scenes)
{
    // On a second call the given list is dropped with the parameter, so its scenes are destroyed
    // and the first list stays.
    if (theSceneManager != nullptr) {
        TriggerError(__FILE__, __LINE__,
                     "Expected theSceneManager to be null when calling create, seems create has been called twice.");
        return;
    }
    theSceneManager = new SceneList(std::move(scenes));
}

void Destroy()
{
    if (theSceneManager == nullptr) {
        TriggerError(__FILE__, __LINE__,
                     "Expected theSceneManager to be a valid pointer when calling destroy, seems destroy has been called "
                     "twice, or without create.");
        return;
    }
    // Popping one at a time fixes the order: the next-level scene goes first and the title scene
    // last.
    while (!theSceneManager->empty()) {
        theSceneManager->pop_back();
    }
    delete theSceneManager;
    theSceneManager = nullptr;
}

bool IsCreated() { return theSceneManager != nullptr; }

Kelvane::Game::GameScene* GetScene(const SceneId& sceneIdentifier)
{
    return FindScene(sceneIdentifier, __FILE__, __LINE__);
}

void Quit()
{
    // Without a manager, only the report happens and the application is not marked for close.
    if (CheckCreated(__FILE__, __LINE__)) {
        Grellwick::Game::GameApplication::MarkForClose();
    }
}

} // namespace SceneManager

} // namespace Vellmara::GameClient
