#pragma once
// The client's scenes, made once at start and kept until shutdown, named by
// their SceneId (the index in the manager's list): the manager hands them out,
// changes the running scene and asks the application to quit. The process-wide
// ClientMode tells the scenes whether the client races locally or takes part
// in a networked session. Misuse is reported through TriggerError (fatal in
// the client); a scene asked for after a report is null. Main thread only.

#include "grellwick/core/gw_error.h"
#include "source/game_client/scenes/base_3d_scene.h"

#include <memory>
#include <vector>

namespace Vellmara::GameClient {

// Scoped: the names are those of the scene classes too.
enum class SceneId : int { TitleScene = 0, RacingScene = 1, NextLevelScene = 2 };

// 0 local practice, 1 client of a networked session, 2 hosting a session from
// a window.
void SetClientMode(int mode);
int GetClientMode();

// Opens the scene at the start of the next frame.
void ChangeToScene(const SceneId& sceneIdentifier);

namespace SceneManager {

// Owned scenes in SceneId order.
using SceneList = std::vector<std::unique_ptr<Base3dScene>>;

// Makes the title, racing and next-level scenes, after the window and the
// engine's resources exist.
void Create();
// Takes over the given scenes, in SceneId order, in their place.
void Create(SceneList scenes);
// Deletes the scenes from the last to the first.
void Destroy();
bool IsCreated();

// Null after a report.
Kelvane::Game::GameScene* GetScene(const SceneId& sceneIdentifier);
// The scene as the class T; null after a report, also when it is of another class.
template <typename T> T* GetScene(const SceneId& sceneIdentifier)
{
    Kelvane::Game::GameScene* scene = GetScene(sceneIdentifier);
    if (scene == nullptr) {
        return nullptr;
    }
    T* typed = dynamic_cast<T*>(scene);
    if (typed == nullptr) {
        Grellwick::Core::Error::TriggerError(__FILE__, __LINE__, "Expected the scene from identifier to match Type.");
    }
    return typed;
}

// The current scene closes at the end of the frame and the window after it.
void Quit();

} // namespace SceneManager

} // namespace Vellmara::GameClient
