/*
 * Each frame OnUpdate watches one racecar and moves a small state machine: from None it switches
 * to Won once the racecar has finished, or to Lost once its creature count reaches zero. Won or
 * Lost lasts until the racecar is neither finished nor empty again. ShowWon and ShowLost place the
 * titles and show and update the buttons for their state, and OnRender draws only what the current
 * state needs. The buttons and the Enter keys lead either to the racecar's reset or to the
 * goToNextRacetrack callback.
 */
#include "source/game_client/entities_2d/win_lose_screen_graphic.h"

#include "grellwick/system/gw_input_state.h"
#include "source/game_client/client_constants.h"
#include "source/game_client/user_interface/interface_placement.h"
#include "source/game_state/racecar_state.h"

namespace Vellmara::GameClient {

namespace {

using Grellwick::Graphics::AnchorLocation;
using Grellwick::Graphics::Color;
using Grellwick::Graphics::ColorPalette;

constexpr float kTitleCharacterSize = 120.0f;
constexpr float kSubtitleCharacterSize = 60.0f;
constexpr int kButtonStyle = 1;
// Interface pixels: each button's inner edge from the centre of the screen,
// and the titles' bottoms above it.
constexpr float kButtonGap = 20.0f;
constexpr float kWonTitleRise = 80.0f;
constexpr float kLostTitleRise = 50.0f;
// Interface pixels from the bottom of "You Won!" to the top of the subtitle.
constexpr float kSubtitleOffset = -50.0f;

// The character size is used as given; it is not multiplied by the interface scale, as the health
// bar's corner texts are.
GrellwickExpress::Graphics::ShadowedText MakeShadowedText(const std::string& text, float characterSize)
{
    return {text, characterSize, Grellwick::Graphics::Text::BuiltInFontName, kTextShadowColor};
}

} // namespace

// For example, 17 of 20 creatures left gives "But at what cost? 3 crashed."
std::string WinSubtitle(uint32 creatureCount, uint32 swarmSize)
{
    if (creatureCount == swarmSize) {
        return "Flawless Victory! All Ants Survived.";
    }
    return "But at what cost? " + std::to_string(swarmSize - creatureCount) + " crashed.";
}

WinLoseScreenGraphic::WinLoseScreenGraphic(GameState::RacecarIndex racecarIndex, Callback goToNextRacetrack)
    : mRacecarIndex(racecarIndex), mGoToNextRacetrack(std::move(goToNextRacetrack)),
      mWonTitle(MakeShadowedText("You Won!", kTitleCharacterSize)),
      mSubtitle(MakeShadowedText("but at what cost?", kSubtitleCharacterSize)),
      mLostTitle(MakeShadowedText("You Lost!", kTitleCharacterSize)), mRetryButton("Retry (space)", kButtonStyle),
      mNextButton("Next (enter)", kButtonStyle)
{
    // The callback only resets the racecar; the screen is taken away by the check at the end of
    // OnUpdate.
    mRetryButton.SetCallback([this] {
        if (GameState::IsValidRacecarIndex(mRacecarIndex)) {
            GameState::GetRacecar(mRacecarIndex).ResetToGrid();
        }
    });
    mNextButton.SetCallback([this] { GoToNextRacetrack(); });
}

void WinLoseScreenGraphic::OnUpdate(float deltaTime)
{
    if (!GameState::IsValidRacecarIndex(mRacecarIndex)) {
        SetVisible(false);
        return;
    }
    // The buttons are laid out every frame, even while hidden, so their places are current by the
    // time they are shown.
    LayOutButtons();

    const GameState::RacecarState& racecar = GameState::GetRacecar(mRacecarIndex);
    switch (mState) {
    case WinLoseState::None:
        // The None case only hides everything and picks the next state; ShowWon or ShowLost first
        // runs on the following update.
        SetVisible(false);
        mRetryButton.SetVisible(false);
        mNextButton.SetVisible(false);
        // Finishing is checked first, so a racecar that finishes with no creatures left counts as
        // won.
        if (racecar.IsFinished()) {
            mState = WinLoseState::Won;
        }
        else if (racecar.GetCreatureCount() == 0) {
            mState = WinLoseState::Lost;
        }
        break;
    case WinLoseState::Won:
        ShowWon(racecar.GetCreatureCount(), deltaTime);
        break;
    case WinLoseState::Lost:
        ShowLost(deltaTime);
        break;
    }

    // A reset racecar (by Retry, Space or a new race) takes the screen away at once.
    if (!racecar.IsFinished() && racecar.GetCreatureCount() > 0) {
        mState = WinLoseState::None;
    }
}

void WinLoseScreenGraphic::LayOutButtons()
{
    // Next to the left of the centre, Retry to the right.
    UserInterface::PlaceOnScreen(mNextButton, AnchorLocation::CenterRight, AnchorLocation::Center, -kButtonGap, 0.0f);
    UserInterface::PlaceOnScreen(mRetryButton, AnchorLocation::CenterLeft, AnchorLocation::Center, kButtonGap, 0.0f);
}

void WinLoseScreenGraphic::ShowWon(uint32 creatureCount, float deltaTime)
{
    SetVisible(true);
    mRetryButton.SetVisible(true);
    mNextButton.SetVisible(true);
    mRetryButton.Update(deltaTime);
    mNextButton.Update(deltaTime);

    UserInterface::PlaceOnScreen(mWonTitle, AnchorLocation::BottomCenter, AnchorLocation::Center, 0.0f, -kWonTitleRise);
    // The subtitle is green only for a flawless win, the same case in which WinSubtitle reports no
    // crashes.
    mSubtitle.SetText(WinSubtitle(creatureCount, GameState::kSwarmSize));
    mSubtitle.SetColor(creatureCount == GameState::kSwarmSize ? ColorPalette::Green : ColorPalette::Red);
    // Hung from the title rather than from the screen.
    const float scale = UserInterface::GetInterfaceScale();
    // The origin is set before the position, so that the point from AnchorTo places the subtitle's
    // top centre. The offset and the scale are applied by hand because PlaceOnScreen is not used
    // for the subtitle.
    mSubtitle.SetOrigin(AnchorLocation::TopCenter, {});
    mSubtitle.SetPosition(
        UserInterface::AnchorTo(mWonTitle, AnchorLocation::BottomCenter, {0.0f, kSubtitleOffset * scale}));
    mSubtitle.SetScale(scale);

    using Grellwick::Input::Key;
    // Either Enter key goes on like the Next button; only a win reaches this check.
    if (Grellwick::Input::InputState::IsKeyPressed(Key::Enter) ||
        Grellwick::Input::InputState::IsKeyPressed(Key::NumpadEnter)) {
        GoToNextRacetrack();
    }
}

void WinLoseScreenGraphic::GoToNextRacetrack() const
{
    // An empty std::function throws std::bad_function_call when called, so a missing callback is
    // skipped.
    if (mGoToNextRacetrack) {
        mGoToNextRacetrack();
    }
}

void WinLoseScreenGraphic::ShowLost(float deltaTime)
{
    SetVisible(true);
    mRetryButton.SetVisible(true);
    mRetryButton.Update(deltaTime);
    // After a loss only Retry is offered; Next is hidden and not updated.
    mNextButton.SetVisible(false);
    UserInterface::PlaceOnScreen(mLostTitle, AnchorLocation::BottomCenter, AnchorLocation::Center, 0.0f,
                                 -kLostTitleRise);
}

void WinLoseScreenGraphic::OnRender()
{
    switch (mState) {
    case WinLoseState::None:
        // Returning here skips the buttons too, so nothing is drawn in the None state.
        return;
    case WinLoseState::Won:
        mWonTitle.Render();
        mSubtitle.Render();
        break;
    case WinLoseState::Lost:
        mLostTitle.Render();
        break;
    }
    mNextButton.Render();
    mRetryButton.Render();
}

} // namespace Vellmara::GameClient
