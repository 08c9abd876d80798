/*
 * Each fixed step, writes one racecar's race position over the count of racecars with a driver
 * into a managed text. Each frame, places that text in the top right corner. Stepping and
 * placement run separately, so the frame shows the numbers from the last step.
 */
#include "source/game_client/entities_2d/player_standings_entity.h"

#include "source/game_client/user_interface/interface_placement.h"
#include "source/game_state/racecar_state.h"
#include "source/game_state/timing_and_scoring_state.h"

#include <algorithm>
#include <string>

namespace Vellmara::GameClient {

namespace {

using Grellwick::Graphics::AnchorLocation;

constexpr float kCharacterSize = 70.0f;
// Interface pixels in from the top right corner.
constexpr float kCornerMargin = 50.0f;

} // namespace

PlayerStandingsEntity::PlayerStandingsEntity(GameState::RacecarIndex racecarIndex)
    : Entity("PlayerStandings"),
      mText(new Grellwick::Graphics::Text("", kCharacterSize, Grellwick::Graphics::Text::BuiltInFontName)),
      mRacecarIndex(racecarIndex)
{
    AddManagedGraphic(mText);
}

void PlayerStandingsEntity::OnSimulate()
{
    Entity::OnSimulate();
    if (!GameState::IsValidRacecarIndex(mRacecarIndex)) {
        mText->SetVisible(false);
        return;
    }
    const auto& racecars = GameState::GetRacecarTable();
    // Every table entry with a driver counts, the shown racecar included; with three of eight
    // seats taken and position 2 the text reads "2/3".
    const auto driven = std::count_if(racecars.begin(), racecars.end(),
                                      [](const GameState::RacecarState& racecar) { return racecar.HasDriver(); });
    const uint32 position = GameState::TimingAndScoringState::GetRacecarPosition(mRacecarIndex);
    // Position 0 hides the text, yet the string is still set below, so it holds "0/n" while
    // hidden.
    mText->SetVisible(position != 0);
    mText->SetText(std::to_string(position) + "/" + std::to_string(driven));
}

void PlayerStandingsEntity::OnUpdate(float deltaTime)
{
    Entity::OnUpdate(deltaTime);
    // The x margin is negative so the text moves left from the right edge, while y moves down from
    // the top.
    UserInterface::PlaceOnScreen(*mText, AnchorLocation::TopRight, AnchorLocation::TopRight, -kCornerMargin,
                                 kCornerMargin);
}

} // namespace Vellmara::GameClient
