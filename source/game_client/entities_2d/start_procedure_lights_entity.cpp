/*
 * Shows the start countdown from the race session's phase timer on each fixed step. It removes the
 * entity once the session has left the grid phase and the linger timer has run out. The text, its
 * visibility and its centred placement are all set in OnSimulate.
 */
#include "source/game_client/entities_2d/start_procedure_lights_entity.h"

#include "grellwick/game/gw_entity_manager.h"
#include "source/game_client/user_interface/interface_placement.h"
#include "source/game_state/race_session_state.h"

namespace Vellmara::GameClient {

namespace {

using Grellwick::Graphics::AnchorLocation;

constexpr float kCharacterSize = 130.0f;
// Milliseconds of phase timer from which the countdown shows.
constexpr uint32 kCountdownStart = 3000;
constexpr uint32 kLingerTime = 1000; // ms

// Thresholds are in phase-timer milliseconds: 2500 gives "3", 1500 gives "2", 500 gives "1", and
// 50 or less gives "GO!".
const char* CountdownText(uint32 phaseTimer)
{
    if (phaseTimer > 2000) {
        return "3";
    }
    if (phaseTimer > 1000) {
        return "2";
    }
    if (phaseTimer > 50) {
        return "1";
    }
    return "GO!";
}

} // namespace

StartProcedureLightsEntity::StartProcedureLightsEntity()
    : Entity("StartProcedureLights"),
      mText(new Grellwick::Graphics::Text("", kCharacterSize, Grellwick::Graphics::Text::BuiltInFontName))
{
    AddManagedGraphic(mText);
}

void StartProcedureLightsEntity::OnSimulate()
{
    Entity::OnSimulate();
    // Because of the &&, the linger timer counts down only once the phase has left Grid; during
    // the grid phase it is never stepped.
    if (GameState::RaceSessionState::GetPhase() != GameState::RaceSessionPhase::Grid && mLingerTimer.DecrementStep()) {
        // Outside a manager's pass the removal is immediate and deletes this
        // entity, so nothing more may be done here.
        if (Grellwick::Game::EntityManager* manager = GetEntityManager()) {
            manager->RemoveEntity(this);
            return;
        }
    }

    const uint32 phaseTimer = GameState::RaceSessionState::GetPhaseTimer();
    // At 3000 ms or more the text stays hidden, although it is still set to "3".
    mText->SetVisible(phaseTimer < kCountdownStart);
    const std::string text = CountdownText(phaseTimer);
    mText->SetText(text);
    // The timer is armed when "GO!" first appears; a timer already running is not restarted.
    if (text == "GO!" && mLingerTimer.IsZero()) {
        mLingerTimer = Grellwick::Game::GameTimer(kLingerTime);
    }
    UserInterface::PlaceOnScreen(*mText, AnchorLocation::Center, AnchorLocation::Center, 0.0f, 0.0f);
}

} // namespace Vellmara::GameClient
