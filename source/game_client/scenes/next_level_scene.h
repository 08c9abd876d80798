#pragma once
// A one-frame transit between two races: opening it closes the racing scene
// (its session is torn down); its first update moves the race session on to
// the next racetrack and changes back to the racing scene, which builds a
// session there. Main thread only.

#include "source/game_client/scenes/base_3d_scene.h"

namespace Vellmara::GameClient {

class NextLevelScene : public Base3dScene {
public:
    void OnSimulate() override;
    void OnUpdate(float deltaTime) override;
    void OnPresent() override;
};

} // namespace Vellmara::GameClient
