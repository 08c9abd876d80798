#pragma once
// The splash: the framework logo on black with a jingle, shown for 2.5 s of
// simulated time before the game's first scene opens. It is also what runs
// while no scene is current. It never becomes the current scene, so it is
// never opened or closed.

#include "grellwick/game/gw_game_scene.h"
#include "grellwick/game/gw_game_timer.h"
#include "grellwick/graphics/gw_color.h"

namespace Grellwick::gwImplementation {

class DefaultScene : public Game::GameScene {
public:
    static constexpr uint32 sSplashMilliseconds = 2500;
    static constexpr uint32 sJingleDelayMilliseconds = 250;
    static constexpr uint32 sFadeMilliseconds = 350;

    static DefaultScene& Instance();

    // The scene to open when the splash is over; the countdown and the
    // jingle's delay start now.
    static void SetNextScene(Game::GameScene& scene);
    // The scene is going away; the splash no longer opens it.
    static void ForgetScene(const Game::GameScene& scene);

    // Its entities, if any, are never updated.
    void OnUpdate(float deltaTime) override {}
    // The logo at the screen centre in the fade colour.
    void OnRender() override;
    // The countdown, the fade and the jingle's delay.
    void OnSimulate() override;
    void OnOpen() override {}

    const Game::GameTimer& GetCountdown() const { return mCountdown; }
    const Game::GameTimer& GetJingleTimer() const { return mJingleTimer; }
    const Graphics::Color& GetFadeColor() const { return mFadeColor; }

private:
    DefaultScene();

    void CountDown();
    void PlayJingleWhenDue();

    Game::GameScene* mNextScene = nullptr;
    Game::GameTimer mCountdown;
    Game::GameTimer mJingleTimer;
    Graphics::Color mFadeColor;
};

} // namespace Grellwick::gwImplementation
