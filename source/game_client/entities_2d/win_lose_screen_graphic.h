#pragma once
// The result screen of one racecar: "You Won!" once it has finished, with how
// many creatures it lost, or "You Lost!" once it has none left; with a Retry
// button (the racecar back to its grid place) and, after a win, a Next button
// (also Enter) that goes on to the next racetrack. A reset of the racecar
// hides the screen in the same frame. Updated once per frame.

#include "grellwick/express/graphics/gwx_shadowed_text.h"
#include "source/game_client/user_interface/sprite_button_graphic.h"
#include "source/game_state/racecar_index.h"

#include <functional>
#include <string>

namespace Vellmara::GameClient {

enum class WinLoseState : uint8 {
    None = 0,
    Won = 1,
    Lost = 2,
};

// The line under "You Won!" for creatureCount of swarmSize creatures still
// aboard: flawless when none was lost, else how many crashed.
std::string WinSubtitle(uint32 creatureCount, uint32 swarmSize);

class WinLoseScreenGraphic : public Grellwick::Graphics::Graphic {
public:
    using Callback = std::function<void()>;

    // goToNextRacetrack runs for the Next button and for Enter after a win.
    WinLoseScreenGraphic(GameState::RacecarIndex racecarIndex, Callback goToNextRacetrack);

    void OnUpdate(float deltaTime) override;
    void OnRender() override;

    WinLoseState GetState() const { return mState; }
    const GrellwickExpress::Graphics::ShadowedText& GetWonTitle() const { return mWonTitle; }
    const GrellwickExpress::Graphics::ShadowedText& GetSubtitle() const { return mSubtitle; }
    const GrellwickExpress::Graphics::ShadowedText& GetLostTitle() const { return mLostTitle; }
    const UserInterface::SpriteButtonGraphic& GetRetryButton() const { return mRetryButton; }
    const UserInterface::SpriteButtonGraphic& GetNextButton() const { return mNextButton; }

private:
    void LayOutButtons();
    void ShowWon(uint32 creatureCount, float deltaTime);
    void ShowLost(float deltaTime);
    // Nothing without a callback.
    void GoToNextRacetrack() const;

    GameState::RacecarIndex mRacecarIndex;
    Callback mGoToNextRacetrack;
    WinLoseState mState = WinLoseState::None;
    GrellwickExpress::Graphics::ShadowedText mWonTitle;
    GrellwickExpress::Graphics::ShadowedText mSubtitle;
    GrellwickExpress::Graphics::ShadowedText mLostTitle;
    UserInterface::SpriteButtonGraphic mRetryButton;
    UserInterface::SpriteButtonGraphic mNextButton;
};

} // namespace Vellmara::GameClient
